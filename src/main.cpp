// Until the terminal application lands, the entry point only identifies itself.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-version") == 0 || std::strcmp(argv[1], "--version") == 0)) {
    std::puts("taldrun 0.1.0");
    return 0;
  }
  std::puts("taldrun: the libraries are built; the terminal application is not part of this build yet.");
  return 0;
}
