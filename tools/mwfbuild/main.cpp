// mwfbuild: compiles a readable menu movie source into a ".mwf".
//
//   mwfbuild <source.mws> <out.mwf>
//
// The statements of a source are listed in the README (building movies).
#include <fstream>
#include <iostream>

#include "libs/plyxplayer/MwfWriter.h"
#include "MovieSource.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mwfbuild <source.mws> <out.mwf>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "mwfbuild: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!mwfbuild::CompileMovieSource(in, bytes, error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  if (!CMwfWriter::Save(argv[2], bytes)) {
    std::cerr << "mwfbuild: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
