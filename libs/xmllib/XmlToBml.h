// Converting XML text files to their binary caches (".bml", the file name
// with its last three characters replaced). Used by the xml2bml tool and by
// tests; the game itself only reads caches.
#pragma once

#include <string>
#include <vector>

namespace XmlLib {

// Parses xmlPath and writes its cache beside it. On failure answers false
// and, when error is given, a one-line reason.
bool ConvertXmlFileToBml(const char* xmlPath, std::string* error = nullptr);

struct BmlFolderResult {
  int converted = 0;
  int failed = 0;
  std::vector<std::string> errors;  // "path: reason"
};

// Converts every file whose name ends in ".xml" (any letter case) in the
// folder and all folders below it.
BmlFolderResult ConvertFolderToBml(const char* folder);

}  // namespace XmlLib
