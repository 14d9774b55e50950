// Packing a folder into a ".mix" archive, as the build does for the game's
// data and the "mix" tool's pack command: every regular file under
// root/folder becomes an entry, compressed when that makes it smaller or
// left on disk as an external entry by its suffix.
#pragma once

#include <string>
#include <vector>

#include "gamelib/files/MixWriter.h"

// Packing a folder: every regular file under root/folder becomes an entry
// named by its path relative to root with "\" separators (the path the game
// asks for), in sorted order.
struct SMixPackOptions {
  // Compress entries (LZW); entries that would not shrink are stored.
  bool m_bCompress = true;
  // Files whose relative path ends with one of these (case-insensitive)
  // become external entries: listed, their bytes left on disk.
  std::vector<std::string> m_aExternalSuffixes;
};
bool PackFolderToMix(const std::string& root, const std::string& folder, const std::string& archive,
                     const SMixPackOptions& options, std::vector<SMixWriterEntry>* packed, std::string* error);
