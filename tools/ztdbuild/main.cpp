// ztdbuild: compiles readable UTF-8 text sources into one text dictionary.
//
//   ztdbuild <out.ztd> <source.txt>...
//
// Each source line is "KEY: text", one column per line (see CZtdWriter);
// several sources build one dictionary, in the order given.
#include <iostream>

#include "libs/plyxplayer/ZtdWriter.h"
#include "tools/toolsupport/ToolIO.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: ztdbuild <out.ztd> <source.txt>...\n";
    return 2;
  }
  CZtdWriter writer;
  for (int i = 2; i < argc; ++i) {
    std::string text, error;
    if (!toolio::ReadSource(argv[i], &text, &error)) {
      std::cerr << "ztdbuild: " << error << "\n";
      return 1;
    }
    if (!writer.AddSource(text, &error)) {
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
  if (!toolio::WriteOutput(argv[1], bytes, &error)) {
    std::cerr << "ztdbuild: " << error << "\n";
    return 1;
  }
  return 0;
}
