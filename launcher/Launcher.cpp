// The program the player starts.
#include <cstdio>

int main(int, char**) {
  std::fprintf(stderr,
               "Launcher: the engine cannot start the game yet; this build holds the engine core "
               "and the libraries that are finished so far.\n");
  return 0;
}
