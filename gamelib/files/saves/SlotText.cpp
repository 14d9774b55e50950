/*
 * Holds one slot text as a key with a column, a database reference or a finished literal, with
 * m_eKind telling which. Each setter calls Clear first, so no field of an earlier kind remains.
 * FormatTime and FormatDate build their literal piece by piece through Append, in a fixed field
 * order chosen by flag bits.
 */
#include "gamelib/files/saves/SlotText.h"

#include <cstdio>
#include <cstring>

namespace {

// Appends narrow text to a literal, keeping it terminated.
void Append(char16_t* out, size_t capacity, const char* text) {
  // The capacity counts char16_t units including the terminator, and out must already be
  // terminated within it. Text that does not fit is cut.
  size_t n = 0;
  while (n < capacity && out[n]) ++n;
  for (; *text && n + 1 < capacity; ++text) out[n++] = static_cast<unsigned char>(*text);
  out[n] = 0;
}

}  // namespace

void CKD_SlotText::Clear() {
  m_eKind = KIND_NONE;
  std::memset(m_szKey, 0, sizeof m_szKey);
  m_iColumn = 0;
  m_uDbRow = 0;
  m_uDbKey = 0;
  std::memset(m_wszLiteral, 0, sizeof m_wszLiteral);
}

void CKD_SlotText::SetId(const char* key, int32_t column) {
  Clear();
  m_eKind = KIND_ID;
  // A null key becomes empty text, and a key too long for m_szKey is cut but stays terminated.
  std::snprintf(m_szKey, sizeof m_szKey, "%s", key ? key : "");
  m_iColumn = column;
}

void CKD_SlotText::SetDbText(uint16_t row, uint32_t key, int32_t column) {
  Clear();
  m_eKind = KIND_DB_TEXT;
  m_uDbRow = row;
  m_uDbKey = key;
  m_iColumn = column;
}

void CKD_SlotText::FormatTime(float seconds, uint32_t flags, const char* separators) {
  Clear();
  m_eKind = KIND_LITERAL;
  // Zero, negative and NaN times fail this test, as do times from about 100 hours up; their fields
  // show dashes.
  const bool valid = seconds > 0.0f && seconds < 359999.999f;
  // Adds half of the smallest unit shown, so the truncation below rounds and carries. With flags
  // 0x06, 59.6 becomes 60.1 and shows 01:00; with 0x0E, 83.456 becomes 83.461 and shows 01:23:46.
  float rounding = (flags & 0x08) ? 0.005f : ((flags & 0x10) ? 0.0005f : 0.5f);
  float t = seconds + rounding;
  unsigned whole = 0, hours = 0, minutes = 0, secs = 0, hundredths = 0, thousandths = 0;
  if (valid) {
    whole = static_cast<unsigned>(t);
    float fraction = t - static_cast<float>(whole);
    hours = whole / 3600;
    minutes = (whole % 3600) / 60;
    secs = whole % 60;
    hundredths = static_cast<unsigned>(fraction * 100.0f);
    thousandths = static_cast<unsigned>(fraction * 1000.0f);
  }

  // The separator pieces, taken in order as separators are written.
  char pieces[64] = {};
  std::snprintf(pieces, sizeof pieces, "%s", separators ? separators : "");
  char* next = separators ? pieces : nullptr;
  // Null separators give a colon each time. Otherwise space-separated pieces are used up in order,
  // so ": ." turns the second example into 01:23.46; once they run out, nothing is written.
  auto separator = [&]() {
    if (!separators) {
      Append(m_wszLiteral, 40, ":");
      return;
    }
    while (next && *next == ' ') ++next;
    if (!next || !*next) return;
    // The piece is terminated in place for Append, then the character is put back so the next call
    // can scan on from there.
    char* end = next;
    while (*end && *end != ' ') ++end;
    char keep = *end;
    *end = 0;
    Append(m_wszLiteral, 40, next);
    *end = keep;
    next = end;
  };
  auto field = [&](unsigned value, const char* format, const char* invalid) {
    char text[16];
    if (valid)
      std::snprintf(text, sizeof text, format, value);
    else
      std::snprintf(text, sizeof text, "%s", invalid);
    Append(m_wszLiteral, 40, text);
  };

  bool wroteHours = false, wroteMinutes = false, wroteSeconds = false;
  if (flags & 0x01) {
    field(hours, "%02u", "--");
    wroteHours = true;
  }
  if (flags & 0x02) {
    if (wroteHours) separator();
    field(minutes, "%02u", "--");
    wroteMinutes = true;
  }
  if (flags & 0x04) {
    if (wroteMinutes) separator();
    field(secs, "%02u", "--");
    wroteSeconds = true;
  }
  if (flags & 0x18) {
    if (wroteSeconds) separator();
    // Hundredths win when both fraction flags are set, matching the choice of rounding above.
    if (flags & 0x08)
      field(hundredths, "%02u", "--");
    else
      field(thousandths, "%03u", "---");
  }
}

// The order is day, month, year: 5, 3, 2024 with flags 0xE0 gives 05/03/2024, and 0x60 gives
// 03/2024.
void CKD_SlotText::FormatDate(uint32_t day, uint32_t month, uint32_t year, uint32_t flags) {
  Clear();
  m_eKind = KIND_LITERAL;
  char text[48] = {};
  size_t n = 0;
  bool wroteDay = false, wroteMonth = false;
  if (flags & 0x80) {
    n += std::snprintf(text + n, sizeof text - n, "%02u", day);
    wroteDay = true;
  }
  if (flags & 0x40) {
    n += std::snprintf(text + n, sizeof text - n, wroteDay ? "/%02u" : "%02u", month);
    wroteMonth = true;
  }
  if (flags & 0x20) std::snprintf(text + n, sizeof text - n, wroteMonth ? "/%02u" : "%02u", year);
  Append(m_wszLiteral, 40, text);
}

// Unlike in SetId, key must not be null here.
bool CKD_SlotText::IsId(const char* key, int32_t column) const {
  return m_eKind == KIND_ID && std::strcmp(m_szKey, key) == 0 && m_iColumn == column;
}

bool CKD_SlotText::IsLiteral(const char* text) const {
  if (m_eKind != KIND_LITERAL) return false;
  size_t i = 0;
  for (; text[i]; ++i)
    if (m_wszLiteral[i] != static_cast<unsigned char>(text[i])) return false;
  // The literal must end where text ends, so a mere prefix such as 01:2 does not match 01:23.
  return m_wszLiteral[i] == 0;
}
