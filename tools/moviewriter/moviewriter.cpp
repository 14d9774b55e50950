// moviewriter DESCRIPTION.txt OUTPUT.wmv
//
// Encodes the movie a description sets out (see pl/video/video.h for its
// settings) with the platform's movie writer. A relative picture folder is
// taken from the description's own folder.
#include <cstdio>
#include <string>

#include "pl/video/video.h"
#include "tools/toolsupport/ToolIO.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: moviewriter DESCRIPTION.txt OUTPUT.wmv\n");
    return 2;
  }
  std::string text, error;
  if (!toolio::ReadSource(argv[1], &text, &error)) {
    std::fprintf(stderr, "moviewriter: %s\n", error.c_str());
    return 1;
  }
  std::string base(argv[1]);
  const size_t slash = base.find_last_of('/');
  base = slash == std::string::npos ? "." : base.substr(0, slash);
  pl::video::MovieDescription description;
  if (!pl::video::ParseMovieDescription(text, base, &description, &error)) {
    std::fprintf(stderr, "moviewriter: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!pl::video::WriteMovie(description, argv[2], &error)) {
    std::fprintf(stderr, "moviewriter: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
