// CKD_ZTextDictionary: one text dictionary (".ztd"), a table of keys sorted
// by their signed identifier, each with a list of UTF-16LE strings (one per
// column). A movie has its own dictionary beside it (Menu\Text\<movie>.ztd)
// and falls back to the player's global set for keys it lacks; a global
// dictionary answers "#UNDEF#" for them.
//
// Dictionaries are outside input. The file is read into one block that
// stays as read; every count and offset is checked against the block when
// it loads: entries out of order refuse the file, an entry whose table or
// strings do not lie (and end) inside the block is unusable and shows as a
// missing text. Offsets are resolved on access, never patched in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKD_ZFlashFile;
class CKD_ZTextDictionarySet;

class CKD_ZTextDictionary {
 public:
  static constexpr size_t kMaxPath = 127;
  static constexpr uint32_t kHeaderSize = 20;
  static constexpr uint32_t kEntrySize = 12;

  // A global dictionary: the name's extension becomes ".ztd". Null when the
  // name is too long, has no extension or the file does not load.
  static CKD_ZTextDictionary* Load(CKD_ZTextDictionarySet* globals, const char* name);
  // A movie's dictionary: <movie folder>Text\<movie name>.ztd.
  static CKD_ZTextDictionary* LoadForMovie(CKD_ZTextDictionarySet* globals, CKD_ZFlashFile* movie,
                                           const char* moviePath);
  // Over bytes in memory (copied); name may be null. A movie dictionary
  // (movieDictionary) falls back to the global set. Null when refused.
  static CKD_ZTextDictionary* FromBytes(CKD_ZTextDictionarySet* globals, bool movieDictionary, const char* name,
                                        const void* data, size_t size, CKD_ZFlashFile* movie = nullptr);
  // A dictionary without entries: a movie whose own file is missing gets
  // one, so its keyed texts come from the global set.
  static CKD_ZTextDictionary* Empty(CKD_ZTextDictionarySet* globals, CKD_ZFlashFile* movie);
  bool IsMovieDictionary() const { return m_bMovie; }
  // The movie dictionary's path in out (capacity bytes); false when it
  // does not fit in kMaxPath characters.
  static bool MoviePath(const char* moviePath, char* out, size_t capacity);
  // The one shared missing-text string; results are compared with it by address.
  static const char16_t* Undefined();

  void Free();

  int FindEntry(uint32_t key) const;
  const char16_t* GetString(uint32_t key, unsigned column) const;
  bool HasString(uint32_t key, unsigned column) const;

  const char* GetName() const { return m_pszName; }
  CKD_ZFlashFile* GetMovie() const { return m_poMovie; }
  CKD_ZTextDictionarySet* GetGlobals() const { return m_poGlobals; }
  uint16_t GetEntryCount() const { return m_uCount; }
  uint32_t GetStringCount(int entry) const;

 private:
  struct SEntry {
    int32_t key;
    uint32_t firstString;  // index into m_strings
    uint32_t stringCount;  // 0 for an unusable entry
    bool usable;
  };

  CKD_ZTextDictionary() = default;
  ~CKD_ZTextDictionary();
  CKD_ZTextDictionary(const CKD_ZTextDictionary&) = delete;
  CKD_ZTextDictionary& operator=(const CKD_ZTextDictionary&) = delete;
  static CKD_ZTextDictionary* ReadFile(CKD_ZTextDictionarySet* globals, CKD_ZFlashFile* movie, const char* path,
                                       bool keepName);
  bool Parse();

  char* m_pszName = nullptr;
  CKD_ZFlashFile* m_poMovie = nullptr;
  bool m_bMovie = false;
  CKD_ZTextDictionarySet* m_poGlobals = nullptr;
  uint8_t* m_pBlock = nullptr;
  size_t m_uSize = 0;
  uint16_t m_uCount = 0;
  std::vector<SEntry> m_entries;
  std::vector<const char16_t*> m_strings;
  // Strings stored at an odd offset, copied out once so that every string
  // handed out is an aligned char16_t array.
  std::vector<std::vector<char16_t>> m_unaligned;
};
