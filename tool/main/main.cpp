#include <cstdio>

int main() {
  std::puts("archery-tool: no commands yet");
  return 0;
}
