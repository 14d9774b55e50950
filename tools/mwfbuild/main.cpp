// mwfbuild: compiles a readable menu movie source into a ".mwf".
//
//   mwfbuild <source.mws> <out.mwf>
//
// The statements of a source are listed in the README (building movies).
#include <iostream>
#include <sstream>


#include "libs/plyxplayer/MwfWriter.h"
#include "tools/toolsupport/ToolIO.h"
#include "MovieSource.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mwfbuild <source.mws> <out.mwf>\n";
    return 2;
  }
  std::string source, error;
  if (!toolio::ReadSource(argv[1], &source, &error)) {
    std::cerr << "mwfbuild: " << error << "\n";
    return 1;
  }
  std::istringstream in(source);
  std::vector<uint8_t> bytes;
  if (!mwfbuild::CompileMovieSource(in, bytes, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  if (!toolio::WriteOutput(argv[2], bytes, &error)) {
    std::cerr << "mwfbuild: " << error << "\n";
    return 1;
  }
  return 0;
}
