// CKD_ZTextEntry: a reference to a menu text. It names a text of the
// player's dictionaries by key and a 16-bit argument (the entry's index in
// that key's list), or owns a literal text of its own; it is empty when it
// holds neither. Dialogs keep their captions, titles and messages in
// entries so that the text follows the language chosen when it is shown,
// and a text composed at run time (a number inside a sentence) is a
// literal. Copying an entry copies the reference or the literal.
#pragma once

#include <cstddef>
#include <cstdint>

class CKD_ZTextEntry {
 public:
  static constexpr size_t kKeySize = 48;

  CKD_ZTextEntry() = default;
  ~CKD_ZTextEntry();
  CKD_ZTextEntry(const CKD_ZTextEntry& other);
  CKD_ZTextEntry& operator=(const CKD_ZTextEntry& other);

  // Points the entry at a dictionary text; a key that does not fit the
  // entry (or a null key) leaves it empty. Any literal is released.
  void SetId(const char* key, uint16_t argument);
  // Owns a copy of the text; null or "" empties the entry.
  void SetLiteral(const char16_t* text);
  void Clear();

  bool IsEmpty() const { return !HasId() && !m_pszLiteral; }
  bool HasId() const { return m_szKey[0] != 0; }
  const char* GetKey() const { return m_szKey; }
  uint16_t GetArgument() const { return m_uArgument; }
  // Null unless the entry holds a literal.
  const char16_t* GetLiteral() const { return m_pszLiteral; }

  // Same key and argument, or equal literals.
  bool operator==(const CKD_ZTextEntry& other) const;

 private:
  char m_szKey[kKeySize] = {};
  uint16_t m_uArgument = 0;
  char16_t* m_pszLiteral = nullptr;
};
