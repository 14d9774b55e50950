// ztdbuild: compiles readable UTF-8 text sources into one text dictionary.
//
//   ztdbuild <out.ztd> <source.txt>...
//
// Each source line is "KEY: text", one column per line (see CZtdWriter);
// several sources build one dictionary, in the order given.
#include <fstream>
#include <iostream>
#include <sstream>

#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/ZtdWriter.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: ztdbuild <out.ztd> <source.txt>...\n";
    return 2;
  }
  CZtdWriter writer;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "ztdbuild: cannot read " << argv[i] << "\n";
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!writer.AddSource(text.str(), &error)) {
      std::cerr << argv[i] << ": " << error << "\n";
      return 1;
    }
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!writer.Build(&bytes, &error)) {
    std::cerr << "ztdbuild: " << error << "\n";
    return 1;
  }
  if (!CMwfWriter::Save(argv[1], bytes)) {
    std::cerr << "ztdbuild: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
