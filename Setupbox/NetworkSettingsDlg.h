// CNetworkSettingsDlg: the network page. The online account (id, e-mail,
// password) typed into three edit boxes and kept in the record's coded
// account fields: decoded when the page attaches, coded again on save. The
// password box shows its letters masked; the password goes nowhere else.
#pragma once

#include "Setupbox/TabDialogTemplate.h"
#include "Setupbox/toolkit/Edit.h"
#include "Setupbox/toolkit/Static.h"

class CNetworkSettingsDlg : public TabDialogTemplate {
 public:
  enum : int {
    kIdIdLabel = 1005, kIdIdEdit = 1006, kIdEmailLabel = 1009, kIdEmailEdit = 1008,
    kIdPasswordLabel = 1004, kIdPasswordEdit = 1007,
  };
  // Bytes of text an account field holds.
  static constexpr size_t kFieldBytes = 50;

  CNetworkSettingsDlg() : TabDialogTemplate(132) {}

  bool InitPage() override;
  bool SaveToSettingsRecord() override;
  bool LoadFromSettingsRecord() override;
  bool UpdateTexts() override;
  void RestoreDefaults() override;

  // The text as stored: at most 50 characters, then at most 50 bytes of
  // UTF-8, cut before a character rather than through it.
  static std::string StoredText(const std::u16string& text);

  sbx::CEdit m_Id, m_Email, m_Password;
  sbx::CTransparentStatic m_IdLabel, m_EmailLabel, m_PasswordLabel;
  sbx::CTransparentStatic m_Version;

 protected:
  bool CreateControls() override;
};
