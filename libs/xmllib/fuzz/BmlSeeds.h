// xmlfuzz::WriteBmlSeeds: seeds of the fuzz targets that read binary XML
// caches, made from XML texts with the project's converter and written as
// <stem>N.bml. The seed run's working directory is scratch (see
// scripts/fuzz_seeds.sh): the converter's files are made and removed there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "libs/xmllib/XmlToBml.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace xmlfuzz {

inline void WriteBmlSeeds(const char* dir, const char* stem, const std::vector<const char*>& texts) {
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
    fuzzseeds::Write(dir, stem + std::to_string(n++) + ".bml", bytes);
  }
  std::remove("seed.xml");
  std::remove("seed.bml");
}

}  // namespace xmlfuzz
