/*
 * Loads a struct-script file whole into memory and hands it out one structure at a time. Open
 * fills m_sText and sets m_uPos behind a text tag; Read then pulls trimmed lines through NextLine,
 * which moves m_uPos on, until a structure closes. That position is the only parse state, so
 * structures come in file order and starting over takes another Open.
 */
#include "libs/sound/CKD_StructText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libs/sound/SoundReport.h"
#include "orv/FileSystem.h"
#include "pl/file.h"

// Reading stops once the text passes limit, so the excess held is at most one 4096-byte chunk; a
// file of exactly limit bytes still passes.
bool CKD_StructText::ReadWholeFile(const char* path, std::string* out, size_t limit) {
  if (!path || !out) return false;
  out->clear();
  char chunk[4096];
  if (ORV::GetCurrentFileSystem()) {
    ORV::GFile* f = ORV::fopen(path, "rb");
    if (!f) return false;
    unsigned n;
    while ((n = ORV::fread(chunk, 1, sizeof chunk, f)) > 0 && out->size() <= limit) out->append(chunk, n);
    ORV::fclose(f);
  } else {
    FILE* f = pl::FileOpen(path, "rb");
    if (!f) return false;
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && out->size() <= limit) out->append(chunk, n);
    pl::FileClose(f);
  }
  return out->size() <= limit;
}

bool CKD_StructText::Open(const char* path) {
  Close();
  if (!ReadWholeFile(path, &m_sText, kMaxFileSize)) {
    m_sText.clear();
    return false;
  }
  if (m_sText.compare(0, 4, "BIN0") == 0 || m_sText.compare(0, 4, "BIN1") == 0) {
    SoundLib::Report("CKD_StructText::Open", "binary struct script %s not supported", path);
    m_sText.clear();
    return false;
  }
  if (m_sText.compare(0, 4, "TXT0") == 0 || m_sText.compare(0, 4, "TXT1") == 0) m_uPos = 4;
  return true;
}

bool CKD_StructText::NextLine(std::string* line) {
  if (m_uPos >= m_sText.size()) return false;
  size_t end = m_sText.find('\n', m_uPos);
  if (end == std::string::npos) end = m_sText.size();
  line->assign(m_sText, m_uPos, end - m_uPos);
  // After a last line without a newline this leaves m_uPos at size + 1, which the >= test above
  // also takes as the end.
  m_uPos = end + 1;
  while (!line->empty() && (line->back() == '\r' || line->back() == ' ' || line->back() == '\t')) line->pop_back();
  size_t lead = 0;
  while (lead < line->size() && ((*line)[lead] == ' ' || (*line)[lead] == '\t')) ++lead;
  line->erase(0, lead);
  return true;
}

bool CKD_StructText::Read(const KD_StructKey* keys, int count) {
  std::string line;
  bool any = false;
  while (NextLine(&line)) {
    if (line.empty() || line.compare(0, 2, "//") == 0 || line.compare(0, 2, "@@") == 0) continue;
    // A last structure without its EndStruct still counts: Read returns true at the end of the
    // file, and false on the next call.
    any = true;
    size_t cut = line.find_first_of(" \t");
    const std::string key = line.substr(0, cut);
    if (key == "EndStruct") return true;
    std::string value;
    if (cut != std::string::npos) {
      cut = line.find_first_not_of(" \t", cut);
      if (cut != std::string::npos) value = line.substr(cut);
    }
    for (int i = 0; i < count; ++i) {
      if (!SoundLib::SameName(keys[i].m_szName, key.c_str())) continue;
      switch (keys[i].m_eKind) {
        case KD_StructKey::INT:
          *static_cast<int32_t*>(keys[i].m_pDest) = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
          break;
        case KD_StructKey::FLOAT:
          *static_cast<float*>(keys[i].m_pDest) = std::strtof(value.c_str(), nullptr);
          break;
        case KD_StructKey::TEXT: {
          char* dst = static_cast<char*>(keys[i].m_pDest);
          // With a capacity of 8, a 10-character value is cut to 7 characters plus the terminator.
          // The capacity must be at least 1, since 0 - 1 would wrap.
          const size_t n = value.size() < keys[i].m_uCapacity ? value.size() : keys[i].m_uCapacity - 1;
          std::memcpy(dst, value.data(), n);
          dst[n] = 0;
          break;
        }
      }
      break;
    }
  }
  return any;
}
