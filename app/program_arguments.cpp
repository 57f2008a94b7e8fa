/*
 * Handles the command line of the terminal program before and after its main work.
 * AnswerProgramArguments returns an exit code when the run should end at once, either 0 after
 * printing help or version, or 2 after an error message; an empty optional means the program goes
 * on, with the process already moved into the requested folder. FinishStandardOutput belongs at
 * the end of a run, since it turns the exit code into a failure if the output could not be
 * written.
 */
#include "app/program_arguments.h"

#include <unistd.h>

#include <archery_version.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace app {

std::string ProgramUsageText() {
  return "usage: archery [[-C] FOLDER]\n"
         "       archery --help | --version\n\n"
         "The archery club's scores database on an 80 x 25 terminal. It works in the\n"
         "folder it is started in, on the club's files there: Arch.DAT (the participants),\n"
         "Arch.IX (their five orders), Arch.DIA (the journal, in Save mode), Arch.SAV and\n"
         "Arch.MSG (left by a rebuild) and PRN (the printed lists). In a folder without\n"
         "them it offers to create them. To work on another club's files, start it in that\n"
         "club's folder or name the folder: archery ~/clubs/riverside\n\n"
         "The main screen lists the participants; the menu line shows the keys: F2 add,\n"
         "Enter change, F3 delete, F4 find, F5 next order, F6 filter, F8 print (the score\n"
         "lists, score sheet and labels to the file PRN, or R for the results page written\n"
         "as results.html), F9 counts, F10 rebuild, Esc quit. The entry form ends with\n"
         "Ctrl+Enter where the terminal tells it from Enter (xterm; tmux with 'set -s\n"
         "extended-keys on') and with Ctrl-J on every terminal; Esc leaves it without\n"
         "storing.\n\n"
         "At every start it asks whether to use Save mode. In Save mode every change is\n"
         "journaled in Arch.DIA before it is made, so a crash or a power cut mid-change\n"
         "is undone (or, once the changed record is on the disk, finished) at the next\n"
         "start and the files stay usable; it is slower. Without it\n"
         "a crash leaves the files marked unclean, and the program offers to rebuild them\n"
         "from the participant records at the next start.\n\n"
         "Long options may be shortened to any beginning that names one alone (--ver).\n"
         "archery-tool (see archery-tool --help) imports, exports and checks the same\n"
         "files from the command line.\n";
}

namespace {

// --NAME or a beginning of it ("--he"), as archery-tool takes its long options.
bool IsLongOption(std::string_view arg, std::string_view name) {
  // The size test keeps a bare "--" out: its empty remainder would be a beginning of every name.
  // "--ver" leaves "ver", which begins "version", while "--versions" is longer than the name and
  // fails.
  return arg.size() > 2 && arg.starts_with("--") && name.starts_with(arg.substr(2));
}

}  // namespace

std::optional<int> AnswerProgramArguments(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // Runs over all arguments before any is judged, so "archery --bogus --help" prints the help and
  // returns 0 instead of complaining about --bogus.
  for (const std::string& arg : args) {
    if (IsLongOption(arg, "help") || arg == "-h") {
      out << ProgramUsageText();
      return 0;
    }
    if (IsLongOption(arg, "version") || arg == "-V") {
      out << "archery " << kArcheryVersion << "\n";
      return 0;
    }
  }
  std::string folder;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    // Both "-Cclub" and "-C club" leave "club" in arg and fall through to the folder checks below;
    // the second form also steps i past the value.
    if (options && arg.starts_with("-C")) {
      if (arg.size() > 2) {
        arg = arg.substr(2);
      } else if (i + 1 < args.size()) {
        arg = args[++i];
      } else {
        err << "archery: -C needs a folder; see archery --help\n";
        return 2;
      }
    } else if (options && arg.starts_with("-") && arg != "-") {
      err << "archery: unknown option \"" << arg << "\"; see archery --help\n";
      return 2;
    }
    if (!folder.empty()) {
      err << "archery: unexpected argument \"" << arg << "\"; it works in one folder; see archery --help\n";
      return 2;
    }
    folder = arg;
    // An empty folder string means "none given yet", so an empty name must be refused here;
    // otherwise a second folder would be accepted and the chdir skipped.
    if (folder.empty()) {
      err << "archery: the folder name is empty; see archery --help\n";
      return 2;
    }
  }
  if (!folder.empty() && chdir(folder.c_str()) != 0) {
    err << "archery: cannot work in the folder \"" << folder << "\": " << std::strerror(errno) << "\n";
    return 2;
  }
  return std::nullopt;
}

int FinishStandardOutput(int code, std::ostream& err) {
  // Cleared so that a leftover errno from earlier work is not reported as the reason.
  errno = 0;
  std::cout.flush();
  // The stream states also reveal writes that failed earlier, even when this last flush succeeds;
  // errno may then be 0 and the message carries no reason.
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout;
  if (!failed) return code;
  const int reason = errno;
  err << "archery: writing the standard output failed" << (reason != 0 ? std::string(": ") + std::strerror(reason) : "")
      << "\n";
  // Codes 0 and 1 become 2, while a higher code such as 3 is kept.
  return code < 2 ? 2 : code;
}

}  // namespace app
