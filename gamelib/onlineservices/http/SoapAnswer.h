// A SOAP answer read into a flat list of elements (local name, direct text,
// parent) with a cursor. Names are compared on their local part; reading a
// child goes on after the last child read, so repeated names come back in
// document order. The answer is outside input: the parser loads nothing
// from the network, expands no entity, refuses a DTD, and bounds the
// element count and depth.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace OnlineSvc {

class SoapAnswer {
 public:
  struct Element {
    std::string name;  // local part
    std::string text;  // the element's own text
    int parent = -1;
  };
  static constexpr size_t kMaxElements = 20000;
  static constexpr int kMaxDepth = 64;

  // Parses; *result gets 0, 7 (not well-formed, or past the bounds) or 1 (no
  // memory). Null unless 0.
  static SoapAnswer* Parse(const char* data, size_t length, int* result);

  void MoveToStart();
  // The next element with the name anywhere after the cursor, in document order.
  bool MoveToNext(const char* name);
  // A child of the current element with the name (after the last child read).
  bool MoveToChild(const char* name);
  int CountChildren(const char* name) const;

  // Reads of a child of the current element (after the last child read);
  // false when it is missing or its text is not of the kind.
  bool ReadString(const char* name, std::string* out, size_t maxLength);
  bool ReadInt(const char* name, int32_t* out);
  bool ReadInt64(const char* name, int64_t* out);
  bool ReadFloat(const char* name, float* out);
  bool ReadDateTime(const char* name, int64_t* seconds);
  // Exactly capacity bytes or fewer; false when the text is longer, odd or
  // holds a character that is not a hexadecimal digit.
  bool ReadHex(const char* name, uint8_t* out, size_t capacity, size_t* length);
  bool ReadBase64(const char* name, std::vector<uint8_t>* out, size_t maxLength);
  // A large integer as big-endian bytes (hex text; an odd digit count allowed).
  bool ReadLargeInt(const char* name, uint8_t* out, size_t capacity, size_t* length);

  const std::vector<Element>& Elements() const { return m_elements; }
  int Current() const { return m_current; }

 private:
  const Element* NextChild(const char* name);
  int FindChild(const char* name, int after) const;

  std::vector<Element> m_elements;
  int m_current = -1;
  int m_lastChild = -1;
};

}  // namespace OnlineSvc
