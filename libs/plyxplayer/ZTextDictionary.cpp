/*
 * Loads a text dictionary into one memory block and looks strings up by key and column. The file
 * and memory loaders both end in Parse, which checks the offsets once so that later lookups need
 * no tests against the block size. Lookups use a binary search, and a movie's dictionary passes
 * keys it lacks to the global set. Strings found here point into memory the dictionary owns, so
 * they must not be used after it is gone.
 */
#include "libs/plyxplayer/ZTextDictionary.h"

#include <cstring>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

// Given in place of a missing string, so a failed lookup still yields a valid pointer.
const char16_t kZtdUndefined[] = u"#UNDEF#";
// Far above any dictionary the game ships; a larger size is a damaged file.
constexpr int64_t kZtdMaxFileSize = 64 * 1024 * 1024;

char* ZtdCopyName(const char* name) {
  const size_t n = std::strlen(name) + 1;
  char* copy = static_cast<char*>(ORV::GMemAlloc(n));
  if (copy) std::memcpy(copy, name, n);
  return copy;
}

}  // namespace

const char16_t* CKD_ZTextDictionary::Undefined() { return kZtdUndefined; }

CKD_ZTextDictionary::~CKD_ZTextDictionary() {
  // The name and the block come from different allocators, and each needs its own matching free
  // call.
  if (m_pszName) ORV::GMemFree(m_pszName);
  if (m_pBlock) ORV::GMemAlignedFree(m_pBlock);
}

void CKD_ZTextDictionary::Free() { delete this; }

CKD_ZTextDictionary* CKD_ZTextDictionary::Load(CKD_ZTextDictionarySet* globals, const char* name) {
  if (!name) return nullptr;
  const size_t length = std::strlen(name);
  if (length > kMaxPath) {
    ORV::Report("CKD_ZTextDictionary::Load: File name too long!");
    return nullptr;
  }
  char path[kMaxPath + 1 + 4];
  std::memcpy(path, name, length + 1);
  // Searches backwards and ends one past the last '.'. For "a.txt", dot goes from 5 down to 2,
  // becomes 1 after the decrement, and the result is "a.ztd".
  size_t dot = length;
  while (dot > 1 && path[dot - 1] != '.') --dot;
  if (dot <= 1) return nullptr;  // no '.' after the first character
  --dot;
  if (dot + 4 > kMaxPath) {
    ORV::Report("CKD_ZTextDictionary::Load: File name too long!");
    return nullptr;
  }
  // Five bytes, because the closing zero is copied too.
  std::memcpy(path + dot, ".ztd", 5);
  return ReadFile(globals, nullptr, path, true);
}

// Puts the dictionary in a Text folder beside the movie: "Menu/Main.mwf" becomes
// "Menu/Text/Main.ztd". A name without an extension just gets ".ztd" added.
bool CKD_ZTextDictionary::MoviePath(const char* moviePath, char* out, size_t capacity) {
  if (!moviePath || capacity == 0) return false;
  const size_t length = std::strlen(moviePath);
  size_t nameStart = length;
  while (nameStart > 0 && moviePath[nameStart - 1] != '\\' && moviePath[nameStart - 1] != '/' &&
         moviePath[nameStart - 1] != ':')
    --nameStart;
  size_t nameEnd = length;
  // The search stops at the start of the file name, so a '.' in a folder name is not taken for the
  // extension.
  for (size_t i = length; i > nameStart; --i)
    if (moviePath[i - 1] == '.') {
      nameEnd = i - 1;
      break;
    }
  const char separator = (nameStart > 0 && moviePath[nameStart - 1] == '/') ? '/' : '\\';
  // Counts the folder part, "Text" with its separator, the bare name and the extension. For the
  // example above that is 5 + 5 + 4 + 4 = 18, and the closing zero needs one more. The test comes
  // before any write, so out is untouched on failure.
  const size_t total = nameStart + 5 + (nameEnd - nameStart) + 4;
  if (total > kMaxPath || total + 1 > capacity) return false;
  std::memcpy(out, moviePath, nameStart);
  std::memcpy(out + nameStart, "Text", 4);
  out[nameStart + 4] = separator;
  std::memcpy(out + nameStart + 5, moviePath + nameStart, nameEnd - nameStart);
  std::memcpy(out + nameStart + 5 + (nameEnd - nameStart), ".ztd", 5);
  return true;
}

CKD_ZTextDictionary* CKD_ZTextDictionary::LoadForMovie(CKD_ZTextDictionarySet* globals, CKD_ZFlashFile* movie,
                                                       const char* moviePath) {
  char path[kMaxPath + 1];
  if (!MoviePath(moviePath, path, sizeof path)) {
    ORV::Report("CKD_ZTextDictionary::LoadForMovie: File name too long!");
    return nullptr;
  }
  return ReadFile(globals, movie, path, false);
}

CKD_ZTextDictionary* CKD_ZTextDictionary::ReadFile(CKD_ZTextDictionarySet* globals, CKD_ZFlashFile* movie,
                                                   const char* path, bool keepName) {
  ORV::GFile* file = ORV::fopen(path, "rb");
  if (!file) {
    ORV::Report("CKD_ZTextDictionary: File not found: %s", path);
    return nullptr;
  }
  const int64_t size = ORV::fsize(file);
  if (size < 0 || size > kZtdMaxFileSize) {
    ORV::fclose(file);
    ORV::Report("CKD_ZTextDictionary: File not compliant: %s", path);
    return nullptr;
  }
  auto* d = new CKD_ZTextDictionary;
  d->m_poGlobals = globals;
  d->m_poMovie = movie;
  // keepName also tells the two kinds apart: a dictionary loaded without it belongs to a movie and
  // may fall back on the global set.
  d->m_bMovie = !keepName;
  d->m_uSize = static_cast<size_t>(size);
  // The extra byte keeps the request above zero for an empty file. The alignment lets strings at
  // even offsets be used in place.
  d->m_pBlock = static_cast<uint8_t*>(ORV::GMemAlignedAlloc(d->m_uSize + 1, 32));
  // The whole file is read as one element, so a short read does not return 1. An empty file skips
  // the read and is left to Parse.
  const bool read = d->m_pBlock && (size == 0 || ORV::fread(d->m_pBlock, static_cast<unsigned>(size), 1, file) == 1);
  ORV::fclose(file);
  if (!read || !d->Parse()) {
    ORV::Report("CKD_ZTextDictionary: File not compliant: %s", path);
    delete d;
    return nullptr;
  }
  if (keepName) d->m_pszName = ZtdCopyName(path);
  return d;
}

CKD_ZTextDictionary* CKD_ZTextDictionary::FromBytes(CKD_ZTextDictionarySet* globals, bool movieDictionary,
                                                    const char* name, const void* data, size_t size,
                                                    CKD_ZFlashFile* movie) {
  // Null data is accepted only with size zero. The bytes are copied below, so the caller keeps its
  // own buffer.
  if (size > static_cast<size_t>(kZtdMaxFileSize) || (!data && size)) return nullptr;
  auto* d = new CKD_ZTextDictionary;
  d->m_poGlobals = globals;
  d->m_poMovie = movie;
  d->m_bMovie = movieDictionary;
  d->m_uSize = size;
  d->m_pBlock = static_cast<uint8_t*>(ORV::GMemAlignedAlloc(size + 1, 32));
  if (!d->m_pBlock) {
    delete d;
    return nullptr;
  }
  if (size) std::memcpy(d->m_pBlock, data, size);
  if (!d->Parse()) {
    delete d;
    return nullptr;
  }
  if (name) d->m_pszName = ZtdCopyName(name);
  return d;
}

// With no entries, each lookup goes on to the global set, if there is one.
CKD_ZTextDictionary* CKD_ZTextDictionary::Empty(CKD_ZTextDictionarySet* globals, CKD_ZFlashFile* movie) {
  auto* d = new CKD_ZTextDictionary;
  d->m_poGlobals = globals;
  d->m_poMovie = movie;
  d->m_bMovie = true;
  return d;
}

bool CKD_ZTextDictionary::Parse() {
  const uint8_t* block = m_pBlock;
  const uint64_t size = m_uSize;
  if (size < kHeaderSize) return false;
  m_uCount = MwfU16(block + 12);
  // The sum is done in 64 bits, so a large count cannot wrap around and pass the test.
  if (kHeaderSize + static_cast<uint64_t>(kEntrySize) * m_uCount > size) return false;
  m_entries.reserve(m_uCount);
  for (uint32_t i = 0; i < m_uCount; ++i) {
    const uint64_t at = kHeaderSize + static_cast<uint64_t>(kEntrySize) * i;
    const uint8_t* e = block + at;
    // The entry keeps an index and not a pointer, because m_strings may move as it grows. It
    // starts with no strings and counts as unusable until its whole table has been checked.
    SEntry entry{MwfI32(e + 4), static_cast<uint32_t>(m_strings.size()), 0, false};
    // Binary search needs the order the file promises.
    if (i > 0 && entry.key <= m_entries.back().key) return false;
    const uint32_t count = MwfU32(e);
    // Offsets count from the start of the entry, not of the file: an entry at byte 100 with a
    // table offset of 40 has its table at 140. The string offsets in the table count from the same
    // place.
    const uint64_t table = at + MwfU32(e + 8);
    bool usable = table + static_cast<uint64_t>(count) * 4 <= size;
    for (uint32_t s = 0; usable && s < count; ++s) {
      const uint64_t start = at + MwfU32(block + table + 4ull * s);
      // The string must end (a zero character) inside the block.
      uint64_t p = start;
      // Steps one character at a time and stops on the zero character, leaving p at its first
      // byte.
      while (p + 2 <= size && (block[p] | block[p + 1]))
        p += 2;
      if (p + 2 > size) {
        usable = false;
        break;
      }
      // An even offset in the aligned block is a valid char16_t address. A string at an odd offset
      // is copied, with its closing zero, into memory of its own.
      if (start % 2 == 0) {
        m_strings.push_back(reinterpret_cast<const char16_t*>(block + start));
      } else {
        std::vector<char16_t> copy;
        for (uint64_t q = start; q <= p; q += 2) copy.push_back(static_cast<char16_t>(MwfU16(block + q)));
        m_unaligned.push_back(std::move(copy));
        m_strings.push_back(m_unaligned.back().data());
      }
    }
    if (usable) {
      entry.stringCount = count;
      entry.usable = true;
    } else {
      // Takes back the strings already added for this entry. The entry itself stays with a count
      // of zero, so one bad string does not reject the whole file.
      m_strings.resize(entry.firstString);
    }
    m_entries.push_back(entry);
  }
  return true;
}

int CKD_ZTextDictionary::FindEntry(uint32_t key) const {
  // Keys are stored and ordered as signed numbers, so 0xFFFFFFFF is searched as -1 and sorts
  // before 0.
  const int32_t wanted = static_cast<int32_t>(key);
  int lo = 0, hi = static_cast<int>(m_entries.size()) - 1;
  const SEntry* entries = m_entries.data();
  // An empty dictionary starts with hi at -1, skips the loop and returns -1.
  while (lo <= hi) {
    const int probe = lo + ((hi - lo) >> 1);
    const int32_t k = entries[probe].key;
    if (wanted > k)
      lo = probe + 1;
    else if (wanted < k)
      hi = probe - 1;
    else
      return probe;
  }
  return -1;
}

uint32_t CKD_ZTextDictionary::GetStringCount(int entry) const {
  // The -1 of a failed FindEntry is accepted and gives zero.
  return (entry >= 0 && entry < static_cast<int>(m_entries.size())) ? m_entries[entry].stringCount : 0;
}

const char16_t* CKD_ZTextDictionary::GetString(uint32_t key, unsigned column) const {
  const int found = FindEntry(key);
  if (found >= 0) {
    const SEntry& e = m_entries[found];
    // Unusable entries have a count of zero, so this test alone keeps the index inside m_strings.
    if (column < e.stringCount) return m_strings[e.firstString + column];
    if (e.usable) ORV::Report("CKD_ZTextDictionary::GetString: text not available(invalid text index)!");
    // A key present here hides the same key in the global set, even when the column is missing or
    // the entry is unusable.
    return kZtdUndefined;
  }
  if (m_bMovie && m_poGlobals) return m_poGlobals->GetText(key, column);
  return kZtdUndefined;
}

bool CKD_ZTextDictionary::HasString(uint32_t key, unsigned column) const {
  const int found = FindEntry(key);
  // Follows the same search order as GetString, but reports nothing when the column is missing.
  if (found >= 0) return column < m_entries[found].stringCount;
  if (m_bMovie && m_poGlobals) return m_poGlobals->HasText(key, column);
  return false;
}
