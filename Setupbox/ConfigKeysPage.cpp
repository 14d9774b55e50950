/*
 * Moves the keys of one ini section to and from an array of strings, with no editing controls of
 * its own. m_Values runs parallel to m_Keys: loading, saving, resetting and lookup all rely on
 * entry i of one belonging to entry i of the other.
 */
#include "Setupbox/ConfigKeysPage.h"

#include <cstring>

#include "Setupbox/DialogUnits.h"
#include "Setupbox/ProfileIni.h"

bool CConfigKeysPage::CreateControls() {
  return m_Version.Create(this, kVersionLabelId, sbx::DialogUnitsRect(30, 160, 49, 12), sbx::kWsChild | sbx::kWsVisible,
                          u"Version Number");
}

bool CConfigKeysPage::InitPage() {
  // Fills the values before the attach can fail; a load with an empty path then leaves these in
  // place.
  RestoreDefaults();
  if (!AttachToMainDialog()) return false;
  return LoadFromConfigFile();
}

bool CConfigKeysPage::LoadFromConfigFile() {
  if (m_ConfigIniPath.empty()) return true;
  for (size_t i = 0; i < m_Keys.size(); ++i)
    m_Values[i] = sbx::IniGetString(m_ConfigIniPath, m_Section, m_Keys[i].name, m_Keys[i].missing);
  return true;
}

bool CConfigKeysPage::SaveToConfigFile() {
  // An empty path fails a save, though a load accepts it.
  if (m_ConfigIniPath.empty()) return false;
  std::vector<sbx::IniValue> values;
  for (size_t i = 0; i < m_Keys.size(); ++i) values.push_back({m_Section, m_Keys[i].name, m_Values[i]});
  return sbx::IniSetStrings(m_ConfigIniPath, values);
}

bool CConfigKeysPage::UpdateTexts() {
  UpdateVersionLabel();
  return true;
}

void CConfigKeysPage::RestoreDefaults() {
  for (size_t i = 0; i < m_Keys.size(); ++i) m_Values[i] = m_Keys[i].reset;
}

std::string CConfigKeysPage::Value(const char* key) const {
  for (size_t i = 0; i < m_Keys.size(); ++i)
    if (std::strcmp(m_Keys[i].name, key) == 0) return m_Values[i];
  return std::string();
}

// A key the page does not keep is ignored silently.
void CConfigKeysPage::SetValue(const char* key, const std::string& value) {
  for (size_t i = 0; i < m_Keys.size(); ++i)
    if (std::strcmp(m_Keys[i].name, key) == 0) m_Values[i] = value;
}
