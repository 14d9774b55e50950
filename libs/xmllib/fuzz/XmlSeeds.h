// For the seed writers of fuzz targets that read XML data through its
// binary cache: the cache of a text, made by the XML layer's own converter
// (the xml2bml tool's), and the project's own data files as its sources.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/xmllib/XmlToBml.h"

namespace xmlseeds {

// The binary cache of the XML text; empty when it does not convert. It
// goes through a scratch file in the working folder.
inline std::vector<uint8_t> BmlOf(const std::string& xml) {
  {
    std::ofstream out("xmlseed.xml", std::ios::binary);
    out << xml;
  }
  std::vector<uint8_t> bml;
  if (XmlLib::ConvertXmlFileToBml("xmlseed.xml")) {
    std::ifstream in("xmlseed.bml", std::ios::binary);
    bml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove("xmlseed.xml");
  std::remove("xmlseed.bml");
  return bml;
}

// A file of the source tree ("data/Data/AIParams.xml"): below
// ORV_SOURCE_DIR when it is set (the tests and scripts/fuzz_seeds.sh set
// it), else found from where this header lies; empty when it cannot be
// read.
inline std::string SourceFile(const std::string& relative) {
  std::string root;
  if (const char* dir = std::getenv("ORV_SOURCE_DIR"); dir && *dir) {
    root = std::string(dir) + "/";
  } else {
    // The header is reached through the build's include links: its real
    // place is in the source tree.
    std::error_code ec;
    root = std::filesystem::canonical(__FILE__, ec).string();
    const std::string self = "libs/xmllib/fuzz/XmlSeeds.h";
    if (root.size() < self.size()) return {};
    root.resize(root.size() - self.size());
  }
  std::ifstream in(root + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace xmlseeds
