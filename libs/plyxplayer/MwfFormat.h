// The menu movie file (".mwf"): a 53-byte header followed by tagged records.
// Every number is little-endian and whole bytes; a record is a u16 tag, a
// u32 body length and the body; strings are an i16 length followed by that
// many bytes, the last of them a zero byte. The k-th ShowFrame record of a
// timeline carries the number k, so a timeline's frame counter is the
// number of frames it has run.
//
// Movies are outside input: the helpers below read from any offset through
// memcpy and never past the bytes they are given.
#pragma once

#include <cstdint>
#include <cstring>


// Header layout.
constexpr uint32_t kMwfHeaderSize = 53;
constexpr uint32_t kMwfOffVersion = 2;
constexpr uint32_t kMwfOffZero = 3;
constexpr uint32_t kMwfOffStageX = 9;
constexpr uint32_t kMwfOffStageY = 13;
constexpr uint32_t kMwfOffStageW = 17;
constexpr uint32_t kMwfOffStageH = 21;
constexpr uint32_t kMwfOffFrameCount = 29;
constexpr uint32_t kMwfOffValues = 31;  // 6 x u16, kept in reverse order of each three
constexpr uint32_t kMwfOffCharSlots = 43;
constexpr uint8_t kMwfVersion = 2;
constexpr uint32_t kMwfRecordHeader = 6;
// The closing frame that "FRM_MOVIE_END" jumps to: the last 16 bytes of the
// file, a ShowFrame record (10 bytes) and an end record (6 bytes).
constexpr uint32_t kMwfClosingFrameSize = 16;

enum eMwfTag : uint16_t {
  kTagEnd = 0,
  kTagShowFrame = 1,
  kTagDefineShape = 2,
  kTagPlaceObject = 4,
  kTagRemoveObject = 5,
  kTagDefineBits = 6,
  kTagDefineButton = 7,
  kTagSetBackgroundColor = 9,
  kTagDefineFont = 10,
  kTagDefineText = 11,
  kTagDoAction = 12,
  kTagDefineFontInfo = 13,
  kTagDefineSound = 14,
  kTagStartSound = 15,
  kTagDefineButtonSound = 17,
  kTagDefineShape2 = 22,
  kTagPlaceObject2 = 26,
  kTagRemoveObject2 = 28,
  kTagDefineShape3 = 32,
  kTagDefineText2 = 33,
  kTagDefineButton2 = 34,
  kTagDefineEditText = 37,
  kTagDefineSprite = 39,
  kTagFrameLabel = 43,
  kTagSoundStreamHead2 = 45,
  kTagDefineFont2 = 48,
  kTagExportAssets = 56,
};

// PlaceObject2 flags.
enum : uint8_t {
  kPlaceMove = 0x01,
  kPlaceCharacter = 0x02,
  kPlaceMatrix = 0x04,
  kPlaceColor = 0x08,
  kPlaceRatio = 0x10,
  kPlaceName = 0x20,
  kPlaceClipDepth = 0x40,
};

constexpr uint32_t kMwfMatrixSize = 24;
constexpr uint32_t kMwfColorTransformSize = 16;

inline uint16_t MwfU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t MwfI16(const uint8_t* p) { return static_cast<int16_t>(MwfU16(p)); }
inline uint32_t MwfU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t MwfI32(const uint8_t* p) { return static_cast<int32_t>(MwfU32(p)); }
inline float MwfF32(const uint8_t* p) {
  const uint32_t bits = MwfU32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A bounded cursor over one record body: every read checks what is left
// and, once one fails, the cursor stays failed.
class CMwfCursor {
 public:
  CMwfCursor(const uint8_t* data, uint32_t size) : m_p(data), m_uLeft(size), m_bOk(true) {}

  bool Ok() const { return m_bOk; }
  void Fail() { m_bOk = false; }
  uint32_t Left() const { return m_uLeft; }
  const uint8_t* Here() const { return m_p; }

  bool Take(uint32_t n, const uint8_t** out) {
    if (!m_bOk || n > m_uLeft) return m_bOk = false;
    *out = m_p;
    m_p += n;
    m_uLeft -= n;
    return true;
  }
  uint8_t U8() {
    const uint8_t* p;
    return Take(1, &p) ? p[0] : 0;
  }
  uint16_t U16() {
    const uint8_t* p;
    return Take(2, &p) ? MwfU16(p) : 0;
  }
  uint32_t U32() {
    const uint8_t* p;
    return Take(4, &p) ? MwfU32(p) : 0;
  }
  // A length-prefixed string read in place. A negative length, one that
  // passes the body, or bytes that do not end with a zero fail the cursor;
  // a length of 0 gives the empty string.
  const char* String() {
    const uint8_t* p;
    if (!Take(2, &p)) return nullptr;
    const int16_t length = MwfI16(p);
    if (length < 0) {
      m_bOk = false;
      return nullptr;
    }
    if (length == 0) return "";
    if (!Take(static_cast<uint32_t>(length), &p) || p[length - 1] != 0) {
      m_bOk = false;
      return nullptr;
    }
    return reinterpret_cast<const char*>(p);
  }

 private:
  const uint8_t* m_p;
  uint32_t m_uLeft;
  bool m_bOk;
};

