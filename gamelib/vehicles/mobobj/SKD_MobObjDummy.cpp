/*
 * Reads and writes the text list of a track's mobile objects. Reading goes word by word through
 * two small helpers that refuse anything cut off or malformed, and one bad field empties the whole
 * result. The writer puts out the same ten numbers in the same order, so a change to the line
 * layout must be made on both sides.
 */
#include "gamelib/vehicles/mobobj/SKD_MobObjDummy.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gamelib/files/EnFile.h"

namespace {

constexpr const char* kMobObjHeader = "MobileObjects";

// One whitespace-delimited word; false at the end or for a word that does
// not fit (the rest of it would be read as the next field).
bool MobObjWord(CEnFile& file, char* buffer, int32_t size) {
  buffer[0] = '\0';
  if (!file.ReadWord(buffer, size)) return false;
  const size_t n = std::strlen(buffer);
  // A word that fills the buffer may have been cut, so it is refused too: a 32-byte name buffer
  // takes at most 30 characters.
  return n > 0 && n + 1 < static_cast<size_t>(size);
}

bool MobObjNumber(CEnFile& file, float* out) {
  char word[48];
  if (!MobObjWord(file, word, sizeof word)) return false;
  const char* end = word + std::strlen(word);
  const auto r = std::from_chars(word, end, *out);
  // The whole word must be used up, so "1.5x" fails. The finite test is needed because from_chars
  // accepts "inf" and "nan".
  return r.ec == std::errc() && r.ptr == end && std::isfinite(*out);
}

}  // namespace

int MobObjKindOfName(const char* name) {
  if (!name) return -1;
  // Only the start of the name counts, and case matters: "MO_Cone_07" gives 0, while "mo_cone"
  // gives -1.
  if (std::strncmp(name, "MO_Cone", 7) == 0) return 0;
  if (std::strncmp(name, "MO_Box", 6) == 0 || std::strncmp(name, "MO_Barrier", 10) == 0) return 1;
  return -1;
}

bool ReadMobObjDummies(CEnFile& file, std::vector<SKD_MobObjDummy>* out) {
  if (!out) return false;
  out->clear();
  char word[SKD_MobObjDummy::kNameSize + 1];
  float count = 0.0f;
  if (!MobObjWord(file, word, sizeof word) || std::strcmp(word, kMobObjHeader) != 0 || !MobObjNumber(file, &count) ||
      count < 0.0f || count > static_cast<float>(SKD_MobObjDummy::kMaxDummies) || count != std::floor(count))
    return false;
  for (int i = 0; i < static_cast<int>(count); ++i) {
    SKD_MobObjDummy d;
    float v[10];
    bool ok = MobObjWord(file, d.m_szName, sizeof d.m_szName);
    for (float& f : v) ok = ok && MobObjNumber(file, &f);
    // Equal bounds pass, so a flat box is allowed.
    if (!ok || v[4] > v[7] || v[5] > v[8] || v[6] > v[9]) {
      out->clear();
      return false;
    }
    d.m_iKind = MobObjKindOfName(d.m_szName);
    // An unknown name is skipped only after its ten numbers are read, which leaves the file at the
    // start of the next entry.
    if (d.m_iKind < 0) continue;
    d.m_vPosition = ORV::GVector3(v[0], v[1], v[2]);
    d.m_fYaw = v[3];
    d.m_vBoxMin = ORV::GVector3(v[4], v[5], v[6]);
    d.m_vBoxMax = ORV::GVector3(v[7], v[8], v[9]);
    out->push_back(d);
  }
  return true;
}

bool LoadMobObjDummies(const char* path, std::vector<SKD_MobObjDummy>* out) {
  // The list is emptied before the path is checked, so a failed open leaves no old entries behind.
  if (out) out->clear();
  CEnFile file;
  if (!path || !*path || !file.Open(path, "rt")) return false;
  const bool ok = ReadMobObjDummies(file, out);
  file.Close();
  return ok;
}

std::string WriteMobObjDummies(const std::vector<SKD_MobObjDummy>& dummies) {
  std::string text = std::string(kMobObjHeader) + " " + std::to_string(dummies.size()) + "\n";
  for (const SKD_MobObjDummy& d : dummies) {
    // The reader keeps names of at most kNameSize - 2 characters.
    text.append(d.m_szName, strnlen(d.m_szName, SKD_MobObjDummy::kNameSize - 2));
    char number[32];
    for (float f : {d.m_vPosition.x, d.m_vPosition.y, d.m_vPosition.z, d.m_fYaw, d.m_vBoxMin.x, d.m_vBoxMin.y,
                    d.m_vBoxMin.z, d.m_vBoxMax.x, d.m_vBoxMax.y, d.m_vBoxMax.z}) {
      // to_chars writes the shortest text that reads back as the same float, and the size passed
      // leaves one byte for the terminator.
      const auto r = std::to_chars(number, number + sizeof number - 1, f);
      *r.ptr = '\0';
      text += ' ';
      text += number;
    }
    text += '\n';
  }
  return text;
}
