// CKD_StructText: reads struct-script text files (album files): one
// structure after another, each a series of lines holding a key and its
// value and closed by a line "EndStruct". Keys match without regard to
// case; lines starting with "//" or "@@" and unknown keys are skipped; a
// key missing from a structure leaves its destination unchanged. A leading
// form tag "TXT0"/"TXT1" is passed over; the binary forms are not read
// here. The file comes through the engine's file functions, so the game's
// file system (archives, RAM drive) serves it; it is read whole once,
// bounded in size, and every value is bounded by its destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct KD_StructKey {
  enum Kind { INT, FLOAT, TEXT };
  const char* m_szName;
  Kind m_eKind;
  void* m_pDest;
  size_t m_uCapacity;  // TEXT: bytes of the destination, terminator included
};

class CKD_StructText {
 public:
  static constexpr size_t kMaxFileSize = 1u << 20;

  // False when the file is missing, unreadable, binary or too large.
  bool Open(const char* path);
  // Reads the next structure; false when the file holds no more lines.
  bool Read(const KD_StructKey* keys, int count);
  void Close() { m_sText.clear(); m_uPos = 0; }

  // Reads a whole file through the engine's file functions (plain files
  // when no file system is installed); false when it cannot.
  static bool ReadWholeFile(const char* path, std::string* out, size_t limit);

 private:
  bool NextLine(std::string* line);

  std::string m_sText;
  size_t m_uPos = 0;
};
