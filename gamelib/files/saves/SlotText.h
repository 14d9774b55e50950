// Display texts of slot headers: what a save or load screen shows for a
// slot without loading it. A text is a dictionary key with a column, a
// database text with a column, or a literal (times and dates formatted
// here); the menus turn it into their own text values.
#pragma once

#include <cstdint>

class CKD_SlotText {
 public:
  enum EKind : uint8_t { KIND_NONE, KIND_ID, KIND_DB_TEXT, KIND_LITERAL };

  CKD_SlotText() { Clear(); }
  void Clear();
  // A dictionary text: key and column.
  void SetId(const char* key, int32_t column);
  // A database text (row and entry key of the text reference) and column.
  void SetDbText(uint16_t row, uint32_t key, int32_t column);
  // Seconds as literal text. Flags: 0x01 hours, 0x02 minutes, 0x04 seconds
  // (each "%02u"), 0x08 hundredths ("%02u") or else 0x10 thousandths
  // ("%03u"). Valid times are 0 < t < 359999.999; others show "--" per
  // field ("---" for thousandths). Separators go before minutes, seconds
  // and the fraction when the field before them was written: ":" without a
  // separator text, else the text's blank-separated pieces in order (none
  // once they run out).
  void FormatTime(float seconds, uint32_t flags, const char* separators);
  // Day (0x80), month (0x40) and year (0x20) as "%02u" fields; a "/" goes
  // before the month when the day was written and before the year when
  // the month was.
  void FormatDate(uint32_t day, uint32_t month, uint32_t year, uint32_t flags);

  EKind GetKind() const { return m_eKind; }
  const char* GetKey() const { return m_szKey; }
  int32_t GetColumn() const { return m_iColumn; }
  uint16_t GetDbRow() const { return m_uDbRow; }
  uint32_t GetDbKey() const { return m_uDbKey; }
  const char16_t* GetLiteral() const { return m_wszLiteral; }
  // Convenience for tests and logs: the key or the literal, narrowed.
  bool IsId(const char* key, int32_t column) const;
  bool IsLiteral(const char* text) const;

 private:
  EKind m_eKind;
  char m_szKey[32];
  int32_t m_iColumn;
  uint16_t m_uDbRow;
  uint32_t m_uDbKey;
  char16_t m_wszLiteral[40];
};
