// INI files with the semantics the settings have always had: section and key
// names compare case-insensitively, a missing file or key gives the caller's
// default, values are written as plain "key=value" lines.
//
// A file is read once and kept until it changes on disk (its size or its
// time of last write): a large Config.ini is not read again for each key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sbx {

// Integer value of the key: the leading decimal number of its text (0 when
// the text does not start with one), or def when the file, section or key is
// missing or the number does not fit 32 bits.
int32_t IniGetInt(const std::string& file, const char* section, const char* key, int32_t def);
// The same, telling a number beyond 32 bits apart from a missing key.
enum class IniInt { Missing, Read, Overflow };
IniInt IniReadInt(const std::string& file, const char* section, const char* key, int32_t* value);
// Text of the key (surrounding quotes removed), or def.
std::string IniGetString(const std::string& file, const char* section, const char* key, const char* def);
// Sets the key, adding the section and key when missing. The file is
// rewritten whole through a temporary beside it; false when that fails.
bool IniSetString(const std::string& file, const char* section, const char* key, const std::string& value);
bool IniSetInt(const std::string& file, const char* section, const char* key, int32_t value);

// Several keys set with one rewrite of the file.
struct IniValue {
  const char* section;
  const char* key;
  std::string value;
};
bool IniSetStrings(const std::string& file, const std::vector<IniValue>& values);

// How many times a file has been read from disk (for tests).
uint64_t IniFileReads();

}  // namespace sbx
