#include "libs/plyxplayer/ZTextEntry.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "libs/genericlib/KDWideFormat.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "orv/Memory.h"

namespace {

constexpr unsigned kZteMaxCapacity = 0xFFFF;

size_t ZteLength(const char16_t* s) { return s ? GenericLib::KDwcslen(s) : 0; }

unsigned ZteDecimalDigits(int32_t value) {
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  unsigned n = 1;
  while (v >= 10) v /= 10, ++n;
  return n;
}

// Room for a value's text: 16 for 0 (any 32-bit value with sign and '%').
unsigned ZteDigitCount(int32_t value, uint32_t flags) {
  if (value == 0) return 16;
  return ZteDecimalDigits(value) + ((flags & CKD_ZTextEntry::kSign) || value < 0 ? 1 : 0) +
         ((flags & CKD_ZTextEntry::kPercent) ? 1 : 0);
}

// Appends text at out[*used], bounded by capacity (terminator included).
void ZteAppend(char16_t* out, size_t capacity, size_t* used, const char16_t* text) {
  if (!out || capacity == 0) return;
  while (text && *text && *used + 1 < capacity) out[(*used)++] = *text++;
  out[*used] = 0;
}

void ZteAppendFormat(char16_t* out, size_t capacity, size_t* used, const char16_t* format, unsigned value) {
  char16_t piece[24];
  GenericLib::KD_swprintf(piece, 24, format, value);
  ZteAppend(out, capacity, used, piece);
}

}  // namespace

CKD_ZTextEntry::CKD_ZTextEntry(const CKD_ZTextEntry& other)
    : m_uKey(other.m_uKey), m_uColumn(other.m_uColumn), m_bLiteral(other.m_bLiteral), m_bChanged(other.m_bChanged) {
  if (other.m_bLiteral && other.m_pText) {
    const size_t length = ZteLength(other.m_pText);
    Reserve(static_cast<unsigned>(length + 1));
    if (m_uCapacity) {
      const size_t n = length < m_uCapacity ? length : m_uCapacity - 1u;
      std::memcpy(Buffer(), other.m_pText, n * 2);
      Buffer()[n] = 0;
    }
  }
}

CKD_ZTextEntry::~CKD_ZTextEntry() { FreeOwned(); }

void CKD_ZTextEntry::FreeOwned() {
  if (m_uCapacity) ORV::GMemAlignedFree(const_cast<char16_t*>(m_pText));
  if (m_uCapacity) m_pText = nullptr;
  m_uCapacity = 0;
}

void CKD_ZTextEntry::Reserve(unsigned characters) {
  if (characters > kZteMaxCapacity) characters = kZteMaxCapacity;
  if (m_uCapacity >= characters) return;
  FreeOwned();
  auto* buffer = static_cast<char16_t*>(ORV::GMemAlignedAlloc(characters * 2u, 32));
  if (!buffer) return;
  buffer[0] = 0;
  m_pText = buffer;
  m_uCapacity = static_cast<uint16_t>(characters);
}

void CKD_ZTextEntry::Need(unsigned characters) {
  if (!m_uCapacity || m_uCapacity < characters) Reserve(characters);
}

void CKD_ZTextEntry::KeyValue(uint32_t key, uint16_t column) {
  m_bChanged = (m_bChanged || m_bLiteral || key != m_uKey || column != m_uColumn) ? 1 : 0;
  m_bLiteral = 0;
  m_uKey = key;
  m_uColumn = column;
}

void CKD_ZTextEntry::SetId(const char* keyName, uint16_t column) { KeyValue(CKD_ZID::Compute(keyName), column); }
void CKD_ZTextEntry::SetKey(uint32_t key, uint16_t column) { KeyValue(key, column); }

bool CKD_ZTextEntry::SetDbText(const SKD_ZDbText& text, uint16_t column) {
  KeyValue(text.key, column);
  return m_bChanged != 0;
}

bool CKD_ZTextEntry::SetDatabaseText(const SKD_ZDbText& text) { return SetDbText(text, text.column); }

bool CKD_ZTextEntry::IsEmpty() const { return m_uKey == 0 && !(m_bLiteral && m_pText); }

void CKD_ZTextEntry::SetString(const char16_t* text, bool copy) {
  if (m_bLiteral && m_pText == text) return;
  if (!m_bLiteral) m_bChanged = 1;
  if (copy && text) {
    m_bChanged = 1;
    size_t length = ZteLength(text);
    if (length + 1 > kZteMaxCapacity) length = kZteMaxCapacity - 1;
    if (m_uCapacity < length + 1) {
      // The text may lie in the buffer about to go.
      char16_t* buffer = static_cast<char16_t*>(ORV::GMemAlignedAlloc((length + 1) * 2, 32));
      if (!buffer) return;
      std::memcpy(buffer, text, length * 2);
      buffer[length] = 0;
      FreeOwned();
      m_pText = buffer;
      m_uCapacity = static_cast<uint16_t>(length + 1);
    } else {
      std::memmove(Buffer(), text, length * 2);
      Buffer()[length] = 0;
    }
  } else {
    if (m_pText != text || m_uCapacity) m_bChanged = 1;
    FreeOwned();
    m_pText = text;
  }
  m_bLiteral = 1;
}

void CKD_ZTextEntry::SetStringChanged(const char16_t* text, bool copy) {
  SetString(text, copy);
  m_bChanged = 1;
}

void CKD_ZTextEntry::SetNumber(int32_t value, uint32_t flags, int32_t widest) {
  char16_t text[24];
  size_t used = 0;
  text[0] = 0;
  if ((flags & kSign) && value > 0) ZteAppend(text, 24, &used, u"+");
  char16_t number[16];
  GenericLib::KD_swprintf(number, 16, u"%d", value);
  ZteAppend(text, 24, &used, number);
  if (flags & kPercent) ZteAppend(text, 24, &used, u"%");
  unsigned needed = ZteDigitCount(widest, flags) + 1;
  if (needed < used + 1) needed = static_cast<unsigned>(used + 1);
  Need(needed);
  m_bLiteral = 1;
  m_bChanged = 1;
  if (m_uCapacity) {
    size_t n = 0;
    ZteAppend(Buffer(), m_uCapacity, &n, text);
  }
}

void CKD_ZTextEntry::SetPaddedNumber(int32_t value, uint32_t flags, unsigned digits) {
  if (digits > 64) digits = 64;
  const unsigned needed = digits + 1 + ((flags & kSign) ? 1 : 0) + ((flags & kPercent) ? 1 : 0);
  Need(needed);
  char16_t text[72];
  size_t used = 0;
  text[0] = 0;
  if (flags & kSign) ZteAppend(text, 72, &used, value > 0 ? u"+" : u"-");
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  for (unsigned i = 0; i < digits; ++i) {
    text[used + digits - 1 - i] = static_cast<char16_t>(u'0' + v % 10);
    v /= 10;
  }
  used += digits;
  text[used] = 0;
  if (flags & kPercent) ZteAppend(text, 72, &used, u"%");
  m_bLiteral = 1;
  m_bChanged = 1;
  if (m_uCapacity) {
    size_t n = 0;
    ZteAppend(Buffer(), m_uCapacity, &n, text);
  }
}

void CKD_ZTextEntry::SetAlignedNumber(int32_t value, unsigned width) {
  if (width == 0) return SetNumber(value, 0, 0);
  if (width > 64) width = 64;
  char16_t number[16];
  GenericLib::KD_swprintf(number, 16, u"%d", value);
  const size_t length = ZteLength(number);
  const unsigned digits = ZteDecimalDigits(value);
  // The blanks count only the digits, so a negative value's text is one
  // longer than the field: the room is for blanks and text together.
  const unsigned blanks = digits < width ? width - digits : 0;
  Need(static_cast<unsigned>(blanks + length + 1));
  m_bLiteral = 1;
  m_bChanged = 1;
  if (!m_uCapacity) return;
  size_t n = 0;
  Buffer()[0] = 0;
  for (unsigned i = 0; i < blanks; ++i) ZteAppend(Buffer(), m_uCapacity, &n, u" ");
  ZteAppend(Buffer(), m_uCapacity, &n, number);
}

void CKD_ZTextEntry::SetGear(int gear) {
  if (gear == 0)
    SetString(u"N", true);
  else if (gear < 0)
    SetString(u"R", true);
  else
    SetNumber(gear, 0, 9);
}

void CKD_ZTextEntry::FormatTime(float t, uint32_t flags, const char16_t* separators) {
  const size_t separatorLength = ZteLength(separators);
  Need(separators ? static_cast<unsigned>(separatorLength + 11) : 16u);
  m_bLiteral = 1;
  m_bChanged = 1;
  if (!m_uCapacity) return;
  char16_t* out = Buffer();
  const size_t capacity = m_uCapacity;
  size_t used = 0;
  out[0] = 0;

  const bool valid = t > 0.0f && t < 359999.999f;
  const float rounding = (flags & kHundredths) ? 0.005f : (flags & kThousandths) ? 0.0005f : 0.5f;
  const float rounded = t + rounding;
  unsigned fields[5] = {0, 0, 0, 0, 0};
  if (valid) {
    const unsigned whole = static_cast<unsigned>(rounded);
    const float fraction = rounded - static_cast<float>(whole);
    fields[0] = whole / 3600;
    fields[1] = (whole % 3600) / 60;
    fields[2] = whole % 60;
    fields[3] = static_cast<unsigned>(fraction * 100.0f);
    fields[4] = static_cast<unsigned>(fraction * 1000.0f);
  }

  // Separator pieces, cut at blanks, used in order.
  const char16_t* nextPiece = separators;
  auto separator = [&]() {
    if (!separators) return ZteAppend(out, capacity, &used, u":");
    while (*nextPiece == u' ') ++nextPiece;
    if (!*nextPiece) return;
    for (; *nextPiece && *nextPiece != u' '; ++nextPiece) {
      const char16_t one[2] = {*nextPiece, 0};
      ZteAppend(out, capacity, &used, one);
    }
  };

  bool previous = false;
  const uint32_t order[3] = {kHours, kMinutes, kSeconds};
  for (int i = 0; i < 3; ++i) {
    const bool written = (flags & order[i]) != 0;
    if (written) {
      if (previous) separator();
      if (valid)
        ZteAppendFormat(out, capacity, &used, u"%02u", fields[i]);
      else
        ZteAppend(out, capacity, &used, u"--");
    }
    previous = written;
  }
  if (flags & (kHundredths | kThousandths)) {
    if (flags & kSeconds) separator();
    const bool hundredths = (flags & kHundredths) != 0;
    if (valid)
      ZteAppendFormat(out, capacity, &used, hundredths ? u"%02u" : u"%03u", fields[hundredths ? 3 : 4]);
    else
      ZteAppend(out, capacity, &used, hundredths ? u"--" : u"---");
  }
}

namespace {

void ZteDateFields(char16_t* out, size_t capacity, size_t* used, unsigned day, unsigned month, unsigned year,
                   uint32_t flags) {
  if (flags & CKD_ZTextEntry::kDay) ZteAppendFormat(out, capacity, used, u"%02u", day);
  if (flags & CKD_ZTextEntry::kMonth) {
    if (flags & CKD_ZTextEntry::kDay) ZteAppend(out, capacity, used, u"/");
    ZteAppendFormat(out, capacity, used, u"%02u", month);
  }
  if (flags & CKD_ZTextEntry::kYear) {
    if (flags & CKD_ZTextEntry::kMonth) ZteAppend(out, capacity, used, u"/");
    ZteAppendFormat(out, capacity, used, u"%02u", year);
  }
}

}  // namespace

void CKD_ZTextEntry::FormatDate(unsigned day, unsigned month, unsigned year, uint32_t flags) {
  Need(12);
  m_bLiteral = 1;
  m_bChanged = 1;
  if (!m_uCapacity) return;
  size_t used = 0;
  Buffer()[0] = 0;
  ZteDateFields(Buffer(), m_uCapacity, &used, day, month, year, flags);
}

void CKD_ZTextEntry::FormatWeekdayDate(unsigned weekday, unsigned day, unsigned month, unsigned year,
                                       uint32_t flags) {
  if (!(flags & (kDay | kMonth | kYear))) return SetId("DAY_OF_THE_WEEK", static_cast<uint16_t>(weekday));
  Need(256);
  m_bLiteral = 1;
  m_bChanged = 1;
  if (!m_uCapacity) return;
  size_t used = 0;
  Buffer()[0] = 0;
  static const uint32_t kWeekdays = CKD_ZID::Compute("DAY_OF_THE_WEEK");
  ZteAppend(Buffer(), m_uCapacity, &used, CKD_ZTextDictionarySet::CurrentText(kWeekdays, weekday));
  ZteAppend(Buffer(), m_uCapacity, &used, u" ");
  ZteDateFields(Buffer(), m_uCapacity, &used, day, month, year, flags);
}

void CKD_ZTextEntry::SetTemperature(float celsius, int unitMode) {
  Need(16);
  m_bLiteral = 1;
  m_bChanged = 1;
  if (!m_uCapacity) return;
  const double value = unitMode == 1 ? celsius * 1.8 + 32.0 : celsius;
  char16_t number[48];
  GenericLib::KD_swprintf(number, 48, u"%.0f", value);
  size_t used = 0;
  Buffer()[0] = 0;
  ZteAppend(Buffer(), m_uCapacity, &used, number);
  static const uint32_t kUnits = CKD_ZID::Compute("MEASURE_UNITS");
  ZteAppend(Buffer(), m_uCapacity, &used, CKD_ZTextDictionarySet::CurrentText(kUnits, unitMode == 1 ? 7 : 6));
}

void CKD_ZTextEntry::SetCompound(const CKD_ZTextEntry& a, int32_t number, const CKD_ZTextEntry& b) {
  // A or B may be this entry: their texts are taken before the buffer changes.
  CKD_ZTextEntry first(a), second(b);
  Need(256);
  m_bLiteral = 1;
  m_bChanged = 1;
  if (!m_uCapacity) return;
  CKD_ZTextDictionarySet* globals = CKD_ZTextDictionarySet::Current();
  GenericLib::KD_swprintf(Buffer(), m_uCapacity, u"%s %d%s", first.GetString(globals), number,
                          second.GetString(globals));
}

void CKD_ZTextEntry::Assign(const CKD_ZTextEntry& other) {
  if (&other == this) return;
  bool changed = m_bChanged || other.m_bChanged || m_bLiteral != other.m_bLiteral ||
                 (!m_bLiteral && !other.m_bLiteral && (m_uKey != other.m_uKey || m_uColumn != other.m_uColumn));
  m_uKey = other.m_uKey;
  m_uColumn = other.m_uColumn;
  m_bLiteral = other.m_bLiteral;
  if (other.m_bLiteral) {
    if (other.m_uCapacity) {
      if (m_uCapacity < other.m_uCapacity) {
        Reserve(other.m_uCapacity);
        changed = true;
      } else if (m_uCapacity != other.m_uCapacity ||
                 GenericLib::KDwcscmp(m_pText ? m_pText : u"", other.m_pText) != 0) {
        changed = true;
      }
      if (m_uCapacity) {
        size_t n = 0;
        Buffer()[0] = 0;
        ZteAppend(Buffer(), m_uCapacity, &n, other.m_pText);
      }
    } else {
      FreeOwned();
      m_pText = other.m_pText;
      changed = true;
    }
  }
  m_bChanged = changed ? 1 : 0;
}

void CKD_ZTextEntry::Clear() {
  FreeOwned();
  m_uKey = 0;
  m_uColumn = 0;
  m_pText = nullptr;
  m_bLiteral = 0;
  m_bChanged = 1;
}

const char16_t* CKD_ZTextEntry::GetString(const CKD_ZTextDictionarySet* globals) const {
  if (m_bLiteral) return m_pText ? m_pText : u"";
  return globals ? globals->GetText(m_uKey, m_uColumn) : CKD_ZTextDictionary::Undefined();
}

const char16_t* CKD_ZTextEntry::GetString(CKD_ZPlayer* player) const {
  return GetString(player ? &player->GetTexts() : nullptr);
}

const char16_t* CKD_ZTextEntry::GetStringFrom(const CKD_ZTextDictionary* dictionary) const {
  if (m_bLiteral) return m_pText ? m_pText : u"";
  return dictionary ? dictionary->GetString(m_uKey, m_uColumn) : CKD_ZTextDictionary::Undefined();
}
