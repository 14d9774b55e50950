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
// The table of the archive file at path, reading only its header and table
// (the table lies at the end of the file, after the entries' data). False
// with a message when path is not a regular file, cannot be read or holds a
// damaged table; the entries read before the damage are kept.
bool ReadMixTableFromFile(const std::string& path, std::vector<SMixTableEntry>* entries, std::string* error);
// The whole of the regular file at path (an archive to extract, a file to
// pack); false with a message when it is not a regular file or cannot be
// read.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);
// The contents of a stored or compressed entry of an archive image.
bool ExtractMixEntry(const std::vector<uint8_t>& image, const SEntryRecord& record, std::vector<uint8_t>* out,
                     std::string* error);

// The relative path ("/" separated) under which an entry name may be written
// when extracting; false when the name would leave the output folder
// (absolute, with a drive, or with a ".." component) or is empty.
bool MixNameToRelativePath(const std::string& name, std::string* relative);
