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
#include <vector>

class CZtdWriter {
 public:
  // Adds the next column of key; answers its column.
  unsigned Add(const std::string& key, const std::u16string& text);
  // Parses a source text; false with a message naming the line on error.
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
};
