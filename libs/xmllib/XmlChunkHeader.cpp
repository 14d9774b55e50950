/*
 * Turns the offsets in a chunk header into pointers straight into the image; only GetTagName
 * copies. Offset 0 means absent, and string pointers skip the 4-byte size word. Nothing is
 * bounds-checked here: CKD_XmlDoc checks each chunk of a loaded image before an element points at
 * it. The pointers last only as long as the image buffer.
 */
#include "libs/xmllib/XmlChunkHeader.h"

#include <cstring>

#include "libs/xmllib/XmlStrings.h"

using namespace XmlLib;

namespace {
const char16_t kEmptyW[1] = {0};
}  // namespace

const char16_t* CKD_XmlChunkHeader::GetTag() const {
  if (!m_uTagOffset) return kEmptyW;
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const unsigned char*>(this) + m_uTagOffset + 4);
}

const char16_t* CKD_XmlChunkHeader::GetText() const {
  if (!m_uTextOffset) return nullptr;
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const unsigned char*>(this) + m_uTextOffset + 4);
}

const char16_t* CKD_XmlChunkHeader::FindAttribute(const char16_t* name) const {
  if (!m_uAttrCount || !m_uAttrOffset || !name) return nullptr;
  const unsigned char* rec = reinterpret_cast<const unsigned char*>(this) + m_uAttrOffset;
  for (uint32_t i = 0; i < m_uAttrCount; ++i) {
    uint32_t recSize;
    memcpy(&recSize, rec, 4);
    // Two words precede the name record, and the value record follows it. For "id" the name area
    // is 6 bytes padded to 8, so the value's characters start at nameRec + 4 + 8 + 4.
    const unsigned char* nameRec = rec + 8;
    uint32_t nameSize;
    memcpy(&nameSize, nameRec, 4);
    const char16_t* attrName = reinterpret_cast<const char16_t*>(nameRec + 4);
    if (U16Cmp(attrName, name) == 0) return reinterpret_cast<const char16_t*>(nameRec + 4 + nameSize + 4);
    rec += recSize;
  }
  return nullptr;
}

const CKD_XmlChunkHeader* CKD_XmlChunkHeader::GetFirstChild() const {
  if (!m_uChildCount || !m_uFirstChildOffset) return nullptr;
  return reinterpret_cast<const CKD_XmlChunkHeader*>(reinterpret_cast<const unsigned char*>(this) +
                                                     m_uFirstChildOffset);
}

// Cannot tell the last sibling; the caller must stop by the parent's child count.
const CKD_XmlChunkHeader* CKD_XmlChunkHeader::GetNextSibling() const {
  return reinterpret_cast<const CKD_XmlChunkHeader*>(reinterpret_cast<const unsigned char*>(this) + m_uSize);
}

bool CKD_XmlChunkHeader::GetTagName(char16_t* out, uint32_t capacityBytes) const {
  if (!out || capacityBytes < 2) return false;
  uint32_t size = 4;  // an absent tag copies as the empty string with its padding
  const unsigned char* area = reinterpret_cast<const unsigned char*>(kEmptyW);
  static const uint32_t kEmptyArea[1] = {0};
  if (m_uTagOffset) {
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(this) + m_uTagOffset;
    memcpy(&size, rec, 4);
    area = rec + 4;
  } else {
    area = reinterpret_cast<const unsigned char*>(kEmptyArea);
  }
  // A cut length is rounded down to whole units: 12 bytes into a capacity of 7 copies 6, then
  // out[2] becomes the terminator, leaving two characters.
  uint32_t n = size <= capacityBytes ? size : (capacityBytes & ~1u);
  memcpy(out, area, n);
  if (size > capacityBytes) {
    out[n / 2 - 1] = 0;
    return false;
  }
  return true;
}
