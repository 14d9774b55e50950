/*
 * Collects texts under named keys and lays them out as one block of bytes. Add is the single way
 * in: AddSource checks and unescapes each line, then calls it. Build leaves the collected keys as
 * they are, sorts pointers to them and writes header, entries, string tables and strings in that
 * order. Offsets inside the block count from the start of the entry they belong to, not from the
 * start of the block.
 */
#include "libs/plyxplayer/ZtdWriter.h"

#include <algorithm>

#include "libs/plyxplayer/ZID.h"
#include "pl/utf16.h"

namespace {

// Writes the low byte first (0x1234 becomes 34 12) into space the caller has already sized.
void ZtdPut16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void ZtdPut32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string ZtdTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

}  // namespace

unsigned CZtdWriter::Add(const std::string& key, const std::u16string& text) {
  auto found = m_byName.find(key);
  if (found != m_byName.end()) {
    SKey& k = m_keys[found->second];
    // The answer is the new text's index: the third text of a key gives 2.
    k.strings.push_back(text);
    return static_cast<unsigned>(k.strings.size() - 1);
  }
  const uint32_t id = CKD_ZID::Compute(key.c_str());
  // Both maps store the index that the push_back below is about to fill, so they must be updated
  // before it.
  m_byName.emplace(key, m_keys.size());
  m_byId.emplace(id, m_keys.size());  // the first key of an identifier stays
  m_keys.push_back(SKey{key, id, {text}});
  return 0;
}

// Stops at the first bad line; the lines before it have already been added and stay.
bool CZtdWriter::AddSource(const std::string& source, std::string* error) {
  size_t start = 0;
  int lineNumber = 0;
  while (start <= source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string::npos) end = source.size();
    std::string line = source.substr(start, end - start);
    start = end + 1;
    // Blank and comment lines count too, so the number in a message matches the source text.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = ZtdTrim(line);
    if (trimmed.empty() || trimmed[0] == '#') {
      if (end == source.size()) break;
      continue;
    }
    // Only the first colon separates: "A: b: c" gives key A and text "b: c".
    const size_t colon = line.find(':');
    const std::string key = colon == std::string::npos ? std::string() : ZtdTrim(line.substr(0, colon));
    if (key.empty() || key.size() >= CKD_ZID::kMaxKeyLength || key.find(' ') != std::string::npos) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": expected KEY: text";
      return false;
    }
    // A known key skips these checks, since another column adds neither a key nor an identifier.
    if (m_byName.find(key) == m_byName.end()) {
      if (m_keys.size() >= kMaxKeys) {
        if (error) *error = "line " + std::to_string(lineNumber) + ": more than 65535 keys";
        return false;
      }
      auto other = m_byId.find(CKD_ZID::Compute(key.c_str()));
      if (other != m_byId.end()) {
        if (error)
          *error = "line " + std::to_string(lineNumber) + ": keys " + m_keys[other->second].name + " and " + key +
                   " share an identifier";
        return false;
      }
    }
    std::string raw = line.substr(colon + 1);
    // Only one space after the colon is dropped. Further leading spaces and those at the end
    // belong to the text.
    if (!raw.empty() && raw[0] == ' ') raw.erase(0, 1);
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
      // The pair is consumed together, so an escaped backslash followed by n stays a backslash and
      // an n. Any other backslash, including a last one, is kept as it is.
      if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'n' || raw[i + 1] == '\\')) {
        text += raw[i + 1] == 'n' ? '\n' : '\\';
        ++i;
      } else {
        text += raw[i];
      }
    }
    Add(key, pl::FromUtf8(text.c_str(), text.size()));
    if (end == source.size()) break;
  }
  return true;
}

bool CZtdWriter::Build(std::vector<uint8_t>* out, std::string* error) const {
  std::vector<const SKey*> keys;
  for (const SKey& k : m_keys) keys.push_back(&k);
  // Compared as signed numbers, so identifier 0xFFFFFFFF (-1) comes before 1.
  std::sort(keys.begin(), keys.end(),
            [](const SKey* a, const SKey* b) { return static_cast<int32_t>(a->id) < static_cast<int32_t>(b->id); });
  // Sorting puts equal identifiers side by side, so comparing neighbours finds the clashes that
  // Add lets through. The output is still untouched at this point.
  for (size_t i = 1; i < keys.size(); ++i)
    if (keys[i]->id == keys[i - 1]->id) {
      if (error) *error = "keys " + keys[i - 1]->name + " and " + keys[i]->name + " share an identifier";
      return false;
    }
  if (keys.size() > 0xFFFF) {
    if (error) *error = "more than 65535 keys";
    return false;
  }
  std::vector<uint8_t>& bytes = *out;
  // A 20-byte header and 12 bytes per key: with two keys the tables start at 44.
  bytes.assign(20 + 12 * keys.size(), 0);
  ZtdPut16(bytes, 12, static_cast<uint16_t>(keys.size()));
  // Every string table first, then the strings, in entry order.
  std::vector<size_t> tables(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const size_t entry = 20 + 12 * i;
    tables[i] = bytes.size();
    bytes.resize(tables[i] + 4 * keys[i]->strings.size(), 0);
    ZtdPut32(bytes, entry, static_cast<uint32_t>(keys[i]->strings.size()));
    ZtdPut32(bytes, entry + 4, keys[i]->id);
    // With two keys of one string each, the tables lie at 44 and 48 and the entries at 20 and 32,
    // so the stored offsets are 24 and 16.
    ZtdPut32(bytes, entry + 8, static_cast<uint32_t>(tables[i] - entry));
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    const size_t entry = 20 + 12 * i;
    for (size_t s = 0; s < keys[i]->strings.size(); ++s) {
      const size_t at = bytes.size();
      // Also counted from the entry: in that example the first string starts at 52 and is stored
      // as 32.
      ZtdPut32(bytes, tables[i] + 4 * s, static_cast<uint32_t>(at - entry));
      const std::u16string& text = keys[i]->strings[s];
      // The extra unit stays zero and ends the string, so "AB" takes 6 bytes. Even sizes
      // throughout keep each string at an even offset.
      bytes.resize(at + 2 * (text.size() + 1), 0);
      for (size_t c = 0; c < text.size(); ++c) ZtdPut16(bytes, at + 2 * c, text[c]);
    }
  }
  return true;
}
