// Inspecting ".mix" archives (format in MixFormat.h): the table with its
// names (the game's reader keeps only hashes), the contents of an entry and
// the safe relative path to extract an entry to. The "mix" tool lists and
// extracts with these; fuzz targets and tests check archives with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/files/MixFormat.h"

struct SMixTableEntry {
  std::string m_sName;
  SEntryRecord m_oRecord;
};

// Reads the table of an archive image with its names (the game's reader
// keeps only hashes). False with a message on a damaged table.
bool ReadMixTable(const std::vector<uint8_t>& image, std::vector<SMixTableEntry>* entries, std::string* error);
// The contents of a stored or compressed entry of an archive image.
bool ExtractMixEntry(const std::vector<uint8_t>& image, const SEntryRecord& record, std::vector<uint8_t>* out,
                     std::string* error);

// The relative path ("/" separated) under which an entry name may be written
// when extracting; false when the name would leave the output folder
// (absolute, with a drive, or with a ".." component) or is empty.
bool MixNameToRelativePath(const std::string& name, std::string* relative);
