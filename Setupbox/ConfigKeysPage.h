// CConfigKeysPage: a page whose values are a fixed set of Config.ini keys
// of one section, carried from load to save as they were read (a key that
// is missing takes its default). The language, video and audio pages stand
// on it until their own controls edit those keys; RestoreDefaults puts the
// pages' own defaults in place.
#pragma once

#include <string>
#include <vector>

#include "Setupbox/TabDialogTemplate.h"
#include "Setupbox/toolkit/Static.h"

class CConfigKeysPage : public TabDialogTemplate {
 public:
  struct Key {
    const char* name;
    const char* missing;  // taken when the file lacks the key
    const char* reset;    // taken by RestoreDefaults
  };
  CConfigKeysPage(int templateId, const char* section, std::vector<Key> keys)
      : TabDialogTemplate(templateId), m_Section(section), m_Keys(std::move(keys)), m_Values(m_Keys.size()) {}

  bool InitPage() override;
  bool LoadFromConfigFile() override;
  bool SaveToConfigFile() override;
  bool UpdateTexts() override;
  void RestoreDefaults() override;

  // The value the page holds for a key; empty for a key it does not keep.
  std::string Value(const char* key) const;
  void SetValue(const char* key, const std::string& value);
  const char* Section() const { return m_Section; }

  sbx::CTransparentStatic m_Version;

 protected:
  bool CreateControls() override;

 private:
  const char* m_Section;
  std::vector<Key> m_Keys;
  std::vector<std::string> m_Values;
};
