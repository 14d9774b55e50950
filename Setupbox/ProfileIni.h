// INI files with the semantics the settings have always had: section and key
// names compare case-insensitively, a missing file or key gives the caller's
// default, values are written as plain "key=value" lines.
#pragma once

#include <cstdint>
#include <string>

namespace sbx {

// Integer value of the key: the leading decimal number of its text (0 when
// the text does not start with one), or def when the file, section or key is
// missing.
int32_t IniGetInt(const std::string& file, const char* section, const char* key, int32_t def);
// Text of the key (surrounding quotes removed), or def.
std::string IniGetString(const std::string& file, const char* section, const char* key, const char* def);
// Sets the key, adding the section and key when missing. The file is
// rewritten whole through a temporary beside it; false when that fails.
bool IniSetString(const std::string& file, const char* section, const char* key, const std::string& value);
bool IniSetInt(const std::string& file, const char* section, const char* key, int32_t value);

}  // namespace sbx
