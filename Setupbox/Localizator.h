// CKD_Localizator: the settings dialog's string tables. It holds the parsed
// document of every language, the language picked, and the table of that
// language; the dialog asks it for each text by id. An id the table lacks
// answers itself, so a missing translation shows the id rather than nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace pl {
struct XmlElement;
}

class CKD_Localizator {
 public:
  CKD_Localizator();
  virtual ~CKD_Localizator();
  CKD_Localizator(const CKD_Localizator&) = delete;
  CKD_Localizator& operator=(const CKD_Localizator&) = delete;

  // Parses the document (UTF-8 XML), picks the system's language or English
  // and builds its table. True once the bytes could be read; a document that
  // does not parse leaves an empty table.
  bool Load(const void* data, size_t size);
  // The tables built into the library.
  bool LoadEmbedded();
  // Picks the language whose LangID is id; false (nothing changes) when the
  // document has none.
  bool SetLanguage(uint32_t id);
  // Builds the table of the current language: the first text of an id wins,
  // each later one warns; texts are cut to 255 characters.
  void BuildTable();
  // SetLanguage, then a fresh table when it succeeded.
  bool SwitchLanguage(uint32_t id);

  std::u16string GetString(const std::u16string& id) const;
  std::u16string GetString(const char* id) const;
  std::string GetStringUtf8(const char* id) const;
  uint32_t GetLanguage() const { return m_LanguageId; }
  bool HasTable() const { return m_pTable != nullptr; }

 private:
  uint32_t m_LanguageId = 0;
  std::unique_ptr<std::map<std::u16string, std::u16string>> m_pTable;
  std::unique_ptr<pl::XmlElement> m_pDocument;  // the root element; null: no document
  const pl::XmlElement* m_pLanguage = nullptr;
};
