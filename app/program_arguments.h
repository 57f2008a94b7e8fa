// The command line of the interactive program, answered before the terminal is touched.
//
//   archery              the program, on the club's files in the current directory
//   archery DIR          the same in the folder DIR (also: archery -C DIR)
//   archery --help | -h  the usage text on the standard output, exit 0
//   archery --version|-V "archery 1.01" on the standard output, exit 0 (2 when it
//                        cannot be written)
//
// Anything else (a second folder, an unknown option) is a usage error on the standard
// error, exit 2, and so is a folder that cannot be entered (with the system's reason):
// the program never starts in a folder the user did not mean. "--" ends the options.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace app {

// Nothing: start the program (in the folder named, which is then the current directory).
// Otherwise the exit code, with the text written.
std::optional<int> AnswerProgramArguments(std::span<const std::string> args, std::ostream& out, std::ostream& err);

std::string ProgramUsageText();

// The exit code once the answer has gone to the standard output (C's stdout, which
// std::cout writes through): code, or 2 with a message on err when the text could not be
// written (a full disk, a closed pipe's end).
int FinishStandardOutput(int code, std::ostream& err);

}  // namespace app
