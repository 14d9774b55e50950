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
    // The first folder above the program that holds this header (the
    // build keeps the tree's own place out of __FILE__).
    std::error_code ec;
    for (std::filesystem::path dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
         !ec && dir.has_relative_path(); dir = dir.parent_path())
      if (std::filesystem::exists(dir / "libs/xmllib/fuzz/XmlSeeds.h", ec)) {
        root = dir.string() + "/";
        break;
      }
    if (root.empty()) return {};
  }
  std::ifstream in(root + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace xmlseeds
