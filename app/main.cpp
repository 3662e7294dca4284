#include <cstdio>

int main() {
  std::puts("qurel_cmd: not built yet");
  return 1;
}
