// Process entry of Lintavel Desktop.
#include <cstdio>

int main() {
  std::puts("Lintavel 0.17.3");
  return 0;
}
