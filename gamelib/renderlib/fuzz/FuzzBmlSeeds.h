// Seeds of the pipeline and environment fuzz targets: XML texts turned
// into binary caches with the project's converter (the seed run's working
// directory is scratch).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "libs/xmllib/XmlToBml.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace renderlibfuzz {

inline void WriteBmlSeeds(const char* dir, const std::vector<const char*>& texts) {
  int n = 0;
  for (const char* text : texts) {
    FILE* f = std::fopen("seed.xml", "wb");
    if (!f || std::fputs(text, f) < 0 || std::fclose(f) != 0) std::exit(1);
    std::string error;
    if (!XmlLib::ConvertXmlFileToBml("seed.xml", &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    std::vector<uint8_t> bytes;
    if (FILE* b = std::fopen("seed.bml", "rb")) {
      int c;
      while ((c = std::fgetc(b)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(b);
    }
    fuzzseeds::Write(dir, "seed" + std::to_string(n++) + ".bml", bytes);
  }
  std::remove("seed.xml");
  std::remove("seed.bml");
}

}  // namespace renderlibfuzz
