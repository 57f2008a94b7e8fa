// The command line of the interactive program: it takes none, but answers --help and
// --version as every program does, before the terminal is touched.
//
//   archery              the program, on the club's files in the current directory
//   archery --help | -h  the usage text on the standard output, exit 0
//   archery --version|-V "archery 1.01" on the standard output, exit 0
//
// Anything else (a word, an unknown option) is a usage error on the standard error,
// exit 2: the program does not start in a directory the user did not mean. "--" alone is
// accepted and ends nothing.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace app {

// Nothing: start the program. Otherwise the exit code, with the text written.
std::optional<int> AnswerProgramArguments(std::span<const std::string> args, std::ostream& out, std::ostream& err);

std::string ProgramUsageText();

}  // namespace app
