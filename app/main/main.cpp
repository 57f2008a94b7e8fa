// The interactive program. The main screen arrives with the Browser and the
// application's commands; until then it says so and ends.
#include <cstdio>

int main() {
  std::puts("archery: the main screen is not built yet.");
  std::puts("The record store, console and entry screens exist; use archery-tool for the files.");
  return 0;
}
