// CLanguageSettingsDlg: the language page. Five languages, each a radio
// button with a flag button beside it, laid out at run time in as many
// columns as the page is wide. Picking one (either button) switches the
// whole dialog at once: the page tells the main window with the language
// message. The choice is "LanguageID" in the "Language" section.
#pragma once

#include <cstdint>

#include "Setupbox/TabDialogTemplate.h"
#include "Setupbox/toolkit/SkinButton.h"
#include "Setupbox/toolkit/Static.h"
#include "Setupbox/toolkit/TransparentCheckBox.h"

class CLanguageSettingsDlg : public TabDialogTemplate {
 public:
  static constexpr int kLanguageCount = 5;
  static constexpr int kFirstRadioId = 20500;
  static constexpr int kFirstFlagId = 20505;
  static constexpr int32_t kEnglish = 9;
  // Primary language ids by position: English, Italian, German, Spanish, French.
  static const int32_t kLanguageIds[kLanguageCount];

  CLanguageSettingsDlg() : TabDialogTemplate(154) {}

  bool InitPage() override;
  bool LoadFromConfigFile() override;
  bool SaveToConfigFile() override;
  bool UpdateTexts() override;
  void RestoreDefaults() override;
  bool OnCommand(int id, int code, sbx::CWnd* from) override;

  // The id of the first checked radio button; English when none is.
  int32_t GetSelectedLanguageId() const;
  // Checks the stored language and announces it.
  void ApplyStoredLanguage();
  void OnLanguageCommand(int id);

  int32_t m_SelectedLanguage = 0;
  bool m_ControlsCreated = false;
  sbx::CTransparentCheckBox m_Radio[kLanguageCount];
  sbx::CxSkinButton m_Flag[kLanguageCount];
  sbx::CTransparentStatic m_Version;

 protected:
  bool CreateControls() override;

 private:
  bool CreateLanguageButtons();
};
