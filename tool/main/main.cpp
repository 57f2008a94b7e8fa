// archery-tool: the command-line companion of the club program.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tool/commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  tool::Streams io{std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1};
  const int code = tool::RunTool(args, io);
  std::cout.flush();
  return code;
}
