// CKD_ZTextEntry: the value of one menu or HUD text: either a key of the
// text dictionaries with a column, resolved when the text is drawn (so a
// change of language only reloads the dictionaries), or a literal UTF-16
// string the code made (a number, a time, a name), owned or borrowed.
// Every operation that may change what the entry shows sets its changed
// flag; the text objects drawing the entry clear it once they have rebuilt
// their glyphs.
//
// Numbers, times and dates are formatted through the game's wide formatter
// (GenericLib::KD_swprintf) into the entry's own buffer, which comes from
// the engine allocator and never overflows: a text longer than the buffer
// is cut.
#pragma once

#include <cstdint>

class CKD_ZPlayer;
class CKD_ZTextDictionary;
class CKD_ZTextDictionarySet;

// A text of the game database: its key identifier and its own column.
struct SKD_ZDbText {
  uint32_t key = 0;
  uint16_t column = 0;
};

class CKD_ZTextEntry {
 public:
  enum : uint32_t { kSign = 0x100, kPercent = 0x200 };
  enum : uint32_t { kHours = 0x01, kMinutes = 0x02, kSeconds = 0x04, kHundredths = 0x08, kThousandths = 0x10 };
  enum : uint32_t { kYear = 0x20, kMonth = 0x40, kDay = 0x80 };

  CKD_ZTextEntry() = default;
  CKD_ZTextEntry(const CKD_ZTextEntry& other);
  CKD_ZTextEntry& operator=(const CKD_ZTextEntry& other) {
    Assign(other);
    return *this;
  }
  ~CKD_ZTextEntry();

  void SetId(const char* keyName, uint16_t column);
  void SetKey(uint32_t key, uint16_t column);
  bool SetDbText(const SKD_ZDbText& text, uint16_t column);
  bool SetDatabaseText(const SKD_ZDbText& text);
  bool IsEmpty() const;
  void SetString(const char16_t* text, bool copy);
  void SetStringChanged(const char16_t* text, bool copy);
  void SetNumber(int32_t value, uint32_t flags, int32_t widest);
  void SetPaddedNumber(int32_t value, uint32_t flags, unsigned digits);
  void SetAlignedNumber(int32_t value, unsigned width);
  void SetGear(int gear);
  void FormatTime(float seconds, uint32_t flags, const char16_t* separators);
  void FormatDate(unsigned day, unsigned month, unsigned year, uint32_t flags);
  void FormatWeekdayDate(unsigned weekday, unsigned day, unsigned month, unsigned year, uint32_t flags);
  void SetTemperature(float celsius, int unitMode);
  void SetCompound(const CKD_ZTextEntry& a, int32_t number, const CKD_ZTextEntry& b);
  void Reserve(unsigned characters);
  void Assign(const CKD_ZTextEntry& other);
  void Clear();

  // The literal text, or the keyed text of the player's global set.
  const char16_t* GetString(CKD_ZPlayer* player) const;
  const char16_t* GetString(const CKD_ZTextDictionarySet* globals) const;
  // The literal text, or the keyed text of a movie's dictionary.
  const char16_t* GetStringFrom(const CKD_ZTextDictionary* dictionary) const;

  uint32_t GetKey() const { return m_uKey; }
  uint16_t GetColumn() const { return m_uColumn; }
  uint16_t GetCapacity() const { return m_uCapacity; }
  const char16_t* GetText() const { return m_pText; }
  bool IsLiteral() const { return m_bLiteral != 0; }
  bool IsChanged() const { return m_bChanged != 0; }
  void SetChanged(bool changed) { m_bChanged = changed ? 1 : 0; }

 private:
  void KeyValue(uint32_t key, uint16_t column);
  void FreeOwned();
  // Reserves when the entry has no buffer or one below n characters.
  void Need(unsigned characters);
  char16_t* Buffer() { return m_uCapacity ? const_cast<char16_t*>(m_pText) : nullptr; }

  uint32_t m_uKey = 0;
  uint16_t m_uColumn = 0;
  uint16_t m_uCapacity = 0;
  const char16_t* m_pText = nullptr;
  uint8_t m_bLiteral = 0;
  uint8_t m_bChanged = 1;
};
