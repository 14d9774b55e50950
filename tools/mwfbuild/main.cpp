// mwfbuild: compiles readable menu movie sources into ".mwf" files.
//
//   mwfbuild <source.mws> <out.mwf> [<source.mws> <out.mwf>]...
//
// Each pair is compiled and written on its own: one bad source is reported
// by name and leaves its old output as it was, the others are still
// written, and the exit code is 1. A folder of pages is built in one run,
// so the build pays the program's start-up once per folder.
// The statements of a source are listed in the README (building movies).
#include <iostream>
#include <sstream>


#include "libs/plyxplayer/MwfWriter.h"
#include "tools/toolsupport/ToolIO.h"
#include "MovieSource.h"

namespace {

bool BuildOne(const char* sourcePath, const char* outPath) {
  std::string source, error;
  if (!toolio::ReadSource(sourcePath, &source, &error)) {
    std::cerr << "mwfbuild: " << error << "\n";
    return false;
  }
  std::istringstream in(source);
  std::vector<uint8_t> bytes;
  if (!mwfbuild::CompileMovieSource(in, bytes, error)) {
    std::cerr << sourcePath << ": " << error << "\n";
    return false;
  }
  if (!toolio::WriteOutput(outPath, bytes, &error)) {
    std::cerr << "mwfbuild: " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::cerr << "usage: mwfbuild <source.mws> <out.mwf> [<source.mws> <out.mwf>]...\n";
    return 2;
  }
  int result = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!BuildOne(argv[i], argv[i + 1])) result = 1;
  }
  return result;
}
