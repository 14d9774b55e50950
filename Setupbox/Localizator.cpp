/*
 * Turns the XML document into a lookup from id to text for one language at a time. Load parses it,
 * SetLanguage points m_pLanguage at the matching child, BuildTable copies that child's entries
 * into m_pTable, and GetString reads the table alone. SetLanguage by itself leaves the old texts
 * in place, which is why SwitchLanguage rebuilds as well.
 */
#include "Setupbox/Localizator.h"

#include <string>

#include "Setupbox/EmbeddedData.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/SystemLanguage.h"
#include "pl/utf16.h"
#include "pl/xml.h"

namespace {

constexpr size_t kLocalizatorMaxText = 255;

// Counts UTF-16 units: a text of 300 is cut to 255, or to 254 when the last unit kept would open a
// surrogate pair.
std::u16string LocalizatorCut(std::u16string text) {
  if (text.size() > kLocalizatorMaxText) {
    size_t n = kLocalizatorMaxText;
    // Never leave half of a surrogate pair behind.
    if (text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
    text.resize(n);
  }
  return text;
}

// Strict UTF-8 without NUL bytes: the tables are UTF-8 whatever the
// document declares.
bool LocalizatorValidUtf8(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    // Length 0 marks a byte that cannot start a character. Comparing with n - i catches one cut
    // off at the end: E2 82 needs three bytes but has two.
    size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (c == 0 || len == 0 || len > n - i) return false;
    for (size_t k = 1; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

}  // namespace

CKD_Localizator::CKD_Localizator() = default;
CKD_Localizator::~CKD_Localizator() = default;

bool CKD_Localizator::Load(const void* data, size_t size) {
  if (!data) return false;
  m_pTable.reset();
  // m_pLanguage points into the document replaced below, so it is cleared first.
  m_pLanguage = nullptr;
  m_LanguageId = 0;
  m_pDocument = std::make_unique<pl::XmlElement>();
  const char* text = static_cast<const char*>(data);
  const bool valid = LocalizatorValidUtf8(reinterpret_cast<const unsigned char*>(text), size);
  if (!valid || !pl::ParseXml(text, size, m_pDocument.get())) {
    m_pDocument.reset();
    m_pTable = std::make_unique<std::map<std::u16string, std::u16string>>();
    return true;
  }
  uint32_t system = sbx::SystemPrimaryLanguageId();
  // English (9) stands in for a system language that is unknown or not in the document. If it is
  // missing too, the table is built empty.
  if (system == 0 || !SetLanguage(system)) SetLanguage(9);
  BuildTable();
  return true;
}

bool CKD_Localizator::LoadEmbedded() {
  sbx::EmbeddedBytes doc = sbx::StringTablesDocument();
  return Load(doc.data, doc.size);
}

// Compares as text, so a LangID of "09" does not match 9.
bool CKD_Localizator::SetLanguage(uint32_t id) {
  if (!m_pDocument) return false;
  const std::string wanted = std::to_string(id);
  for (const pl::XmlElement& e : m_pDocument->children) {
    const char* langId = e.Attribute("LangID");
    if (langId && wanted == langId) {
      m_LanguageId = id;
      m_pLanguage = &e;
      return true;
    }
  }
  return false;
}

void CKD_Localizator::BuildTable() {
  m_pTable = std::make_unique<std::map<std::u16string, std::u16string>>();
  if (!m_pLanguage) return;
  for (const pl::XmlElement& e : m_pLanguage->children) {
    const char* id = e.Attribute("ID");
    const char* value = e.Attribute("Value");
    std::u16string key = pl::FromUtf8(id ? id : "");
    std::u16string text = LocalizatorCut(pl::FromUtf8(value ? value : ""));
    // emplace keeps the entry already there, so the first text survives.
    if (!m_pTable->emplace(key, text).second) {
      std::string warning = std::string("Warning: StringID ") + (id ? id : "") + "duplicated";
      sbx::ShowMessage(warning.c_str());
    }
  }
}

bool CKD_Localizator::SwitchLanguage(uint32_t id) {
  // Leaving before the reset keeps the old table usable after a failed switch.
  if (!SetLanguage(id)) return false;
  m_pTable.reset();
  BuildTable();
  return true;
}

std::u16string CKD_Localizator::GetString(const std::u16string& id) const {
  if (m_pTable) {
    auto it = m_pTable->find(id);
    if (it != m_pTable->end()) return it->second;
  }
  return id;
}

std::u16string CKD_Localizator::GetString(const char* id) const { return GetString(pl::FromUtf8(id ? id : "")); }

std::string CKD_Localizator::GetStringUtf8(const char* id) const { return pl::ToUtf8(GetString(id).c_str()); }
