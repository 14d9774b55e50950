// Builds binary XML images byte by byte, for cases the converter never
// produces (duplicate attribute names) and for damaging images on purpose.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace xmltest {

// Describes a node tree and serializes it into a cache image without the project's writer, so
// tests can compare the two or build odd images. Image writes a three-word header and then the
// root's chunk; Chunk recurses, and its body holds the tag, attributes, text and children in that
// order. Offsets inside a chunk count from its own start and so include its 36-byte header.
struct BmlNode {
  uint32_t type = 1;
  std::u16string tag;
  std::vector<std::pair<std::u16string, std::u16string>> attrs;
  bool hasText = false;
  std::u16string text;
  std::vector<BmlNode> children;
};

inline void PutWord(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

inline void PutString(std::string& out, const std::u16string& s) {
  uint32_t size = static_cast<uint32_t>(2 * s.size() + 2);
  // Records stay 4-byte aligned: "abc" needs 8 bytes with its terminator, while "text" needs 10
  // and is padded to 12.
  bool pad = size % 4 != 0;
  if (pad) size += 2;
  PutWord(out, size);
  out.append(reinterpret_cast<const char*>(s.data()), 2 * s.size());
  out.append(pad ? 4 : 2, '\0');
}

inline uint32_t CountNodes(const BmlNode& n) {
  uint32_t c = 1;
  for (const auto& k : n.children) c += CountNodes(k);
  return c;
}

inline std::string Chunk(const BmlNode& n) {
  std::string body;
  uint32_t header[9] = {};
  header[1] = 36;
  PutString(body, n.tag);
  // Taken before the attributes are appended, so it points at the first one; a tag "r" gives 36 +
  // 8 = 44.
  header[6] = n.attrs.empty() ? 0 : 36 + static_cast<uint32_t>(body.size());
  for (const auto& a : n.attrs) {
    std::string rec;
    PutString(rec, a.first);
    PutString(rec, a.second);
    // The length covers its own two words: a="1" gives 8 + 8 + 8 = 24.
    PutWord(body, static_cast<uint32_t>(rec.size() + 8));
    PutWord(body, 0);
    body += rec;
  }
  header[5] = static_cast<uint32_t>(n.attrs.size());
  header[3] = n.type;
  if (n.hasText) {
    header[4] = 36 + static_cast<uint32_t>(body.size());
    PutString(body, n.text);
  }
  header[7] = static_cast<uint32_t>(n.children.size());
  header[8] = n.children.empty() ? 0 : 36 + static_cast<uint32_t>(body.size());
  for (const auto& c : n.children) body += Chunk(c);
  // Children are included, so adding this size to a chunk's start reaches its next sibling.
  header[2] = 36 + static_cast<uint32_t>(body.size());
  std::string out(reinterpret_cast<const char*>(header), sizeof header);
  return out + body;
}

inline std::string Image(const BmlNode& root) {
  std::string out;
  PutWord(out, 0);
  PutWord(out, 12);
  PutWord(out, CountNodes(root));
  return out + Chunk(root);
}

inline BmlNode Text(const std::u16string& s) {
  BmlNode t;
  t.type = 3;
  t.tag = u"text";
  t.hasText = true;
  t.text = s;
  return t;
}

inline BmlNode Elem(const std::u16string& tag, std::vector<BmlNode> children = {}) {
  BmlNode e;
  e.tag = tag;
  e.children = std::move(children);
  return e;
}

}  // namespace xmltest
