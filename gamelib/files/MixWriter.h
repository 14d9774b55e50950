// Writing and inspecting ".mix" archives (format in MixFormat.h): used by
// the "mix" packer tool and by tests to build their fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/files/MixFormat.h"

enum class EMixEntryKind { Stored, Compressed, External };

struct SMixWriterEntry {
  std::string m_sName;  // path as callers request it, "\" between folders
  EMixEntryKind m_eKind = EMixEntryKind::Stored;
  std::vector<uint8_t> m_aData;  // contents (for external entries only their size counts)
};

// Writes the archive: header, the entries' data in order, then the table.
// False with a message when a name does not fit or the file cannot be
// written.
bool WriteMixArchive(const std::string& path, const std::vector<SMixWriterEntry>& entries, std::string* error);
// The same into memory.
bool BuildMixArchive(const std::vector<SMixWriterEntry>& entries, std::vector<uint8_t>* out, std::string* error);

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

// The relative path ("/" separated) under which an entry name may be written
// when extracting; false when the name would leave the output folder
// (absolute, with a drive, or with a ".." component) or is empty.
bool MixNameToRelativePath(const std::string& name, std::string* relative);
