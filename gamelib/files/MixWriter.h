// Writing ".mix" archives (format in MixFormat.h): the entries' data in
// order, stored or LZW-compressed, then the table of scrambled names. Used
// by the "mix" packer tool, the folder packer and by tests to build their
// fixtures; MixInspector.h reads the table back.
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
