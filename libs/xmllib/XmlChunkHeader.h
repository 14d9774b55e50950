// CKD_XmlChunkHeader: the header of one element's chunk inside a binary
// cache image ("bml"). All offsets count from the first byte of the chunk;
// strings are records of a size word and zero-terminated UTF-16 units
// padded to 4 bytes. Readers walk an image through these headers in place.
#pragma once

#include <cstdint>

struct CKD_XmlChunkHeader {
  uint32_t m_uReserved;
  uint32_t m_uTagOffset;
  uint32_t m_uSize;
  uint32_t m_uNodeType;
  uint32_t m_uTextOffset;
  uint32_t m_uAttrCount;
  uint32_t m_uAttrOffset;
  uint32_t m_uChildCount;
  uint32_t m_uFirstChildOffset;

  static constexpr uint32_t kHeaderSize = 36;

  const char16_t* GetTag() const;    // the empty string when there is none
  const char16_t* GetText() const;   // null when the chunk has no text
  // The value of the first attribute named exactly `name`, or null.
  const char16_t* FindAttribute(const char16_t* name) const;
  const CKD_XmlChunkHeader* GetFirstChild() const;
  const CKD_XmlChunkHeader* GetNextSibling() const;
  // Copies the tag's character area (terminator and padding included) cut
  // to capacity bytes; a cut copy is still terminated. False when cut.
  bool GetTagName(char16_t* out, uint32_t capacityBytes) const;

  // Writes one string record at `address`, at most `capacity` bytes, and
  // answers its length in bytes, or 0 when it does not fit (nothing is
  // then written). fourByte stores 32-bit characters.
  static uint32_t WriteString(const char16_t* string, void* address, uint32_t capacity, bool fourByte);
};
