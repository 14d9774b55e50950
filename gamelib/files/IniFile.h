// Ini files: sections ("[Name]" on a line of its own) and keys ("key = value"
// lines) read into memory once and answered by typed queries. "//" starts a
// comment; whitespace around lines is ignored; section and key names compare
// without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>

class CEnFile;

class CKD_IniFile {
 public:
  CKD_IniFile() = default;
  virtual ~CKD_IniFile();
  CKD_IniFile(const CKD_IniFile&) = delete;
  CKD_IniFile& operator=(const CKD_IniFile&) = delete;

  // Replaces the contents with the file's; false for a missing or empty file.
  // The file is a game file (CEnFile in text mode, default source).
  bool Load(const char* path);
  // The same from text held in memory.
  bool LoadFromMemory(const void* data, size_t size);

  // Each query answers false when the section, the key or (where the value
  // is needed) a non-empty value is missing, and then leaves its output
  // untouched. Numbers follow the C library's conversions in the "C" locale.
  bool GetBool(const char* section, const char* key, bool* out);
  bool GetString(const char* section, const char* key, char* buffer, int n);
  bool GetFloat(const char* section, const char* key, float* out);
  bool GetUInt(const char* section, const char* key, unsigned* out);
  bool GetVector4(const char* section, const char* key, float* out4);
  bool GetIntArray(const char* section, const char* key, int* out, int n);
  bool GetFloatArray(const char* section, const char* key, float* out, int n);

 private:
  void Free();
  bool LoadLines(CEnFile& file);
  const char* FindSection(const char* name);
  const char* FindKey(const char* section, const char* key);
  const char* Value(const char* section, const char* key, bool needValue);

  char* m_pLines = nullptr;    // zero-terminated lines, ended by an empty line
  uint32_t m_uFileSize = 0;
  const char* m_pLastSection = nullptr;
  bool m_bLastSectionValid = false;
};
