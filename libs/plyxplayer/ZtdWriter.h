// CZtdWriter: builds text dictionaries (".ztd") beside their reader, for
// the dictionary builder tool and the tests. Keys are sorted by their
// signed identifier; each entry's string table and strings follow the
// entry table, strings as UTF-16LE at even offsets; reserved header fields
// are zero.
//
// The readable source the tool compiles is UTF-8, one column per line:
//   KEY_NAME: text of the next column of KEY_NAME
// Lines of one key add its columns in order (a key may appear again later).
// "\n" in a text is a line feed, "\\" a backslash; blank lines and lines
// starting with '#' are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CZtdWriter {
 public:
  // A dictionary's key count is 16-bit.
  static constexpr size_t kMaxKeys = 0xFFFF;

  // Adds the next column of key; answers its column.
  unsigned Add(const std::string& key, const std::u16string& text);
  // Parses a source text; false with a message naming the line on error
  // (a line that does not read "KEY: text", the key past the 65,535th, or a
  // key whose identifier another key has).
  bool AddSource(const std::string& source, std::string* error);
  // The file's bytes; false with a message when two keys share an identifier.
  bool Build(std::vector<uint8_t>* out, std::string* error) const;

 private:
  struct SKey {
    std::string name;
    uint32_t id;
    std::vector<std::u16string> strings;
  };
  std::vector<SKey> m_keys;
  // Keys by name and by identifier (indexes into m_keys), so that adding
  // stays constant-time however many keys a dictionary holds.
  std::unordered_map<std::string, size_t> m_byName;
  std::unordered_map<uint32_t, size_t> m_byId;
};
