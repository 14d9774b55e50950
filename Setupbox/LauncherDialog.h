// CLauncherDialog: the settings dialog's main window. A skinned window with
// five tab buttons over five pages (language, video, audio, graphics,
// network) and four command buttons: EXIT leaves writing nothing, DEFAULT
// resets every page, PLAY (or Enter anywhere) has every page save and
// stores the record as Settings.dat, PATCH opens the update page in the
// desktop's browser. It owns the string tables and the device lists, and
// the pages find both through it (ISettingsHost).
#pragma once

#include <memory>
#include <string>

#include "Setupbox/AudioSettingsDlg.h"
#include "Setupbox/GraphicSettingsDlg.h"
#include "Setupbox/LanguageSettingsDlg.h"
#include "Setupbox/Localizator.h"
#include "Setupbox/NetworkSettingsDlg.h"
#include "Setupbox/SettingsHost.h"
#include "Setupbox/SubFormCollection.h"
#include "Setupbox/VideoSettingsDlg.h"
#include "Setupbox/toolkit/DialogSK.h"
#include "Setupbox/toolkit/SkinButton.h"

class CDevprobe;
class IDevprobeBackend;

class CLauncherDialog : public sbx::CDialogSK, public ISettingsHost {
 public:
  enum : int {
    kTemplateId = 102,
    kIdPlay = 1001, kIdExit = 1003, kIdDefault = 1049, kIdPatch = 1064,
    kIdTabLanguage = 1058, kIdTabVideo = 1050, kIdTabAudio = 1048, kIdTabGraphics = 1051, kIdTabNetwork = 1052,
  };
  enum : int { kPageLanguage = 0, kPageVideo, kPageAudio, kPageGraphics, kPageNetwork, kPageCount };
  // The product's update page, opened by PATCH.
  static const char* const kUpdateAddress;

  // backend: where Devprobe reads the machine (null: the real one).
  explicit CLauncherDialog(IDevprobeBackend* backend = nullptr);
  ~CLauncherDialog() override;

  // Folder and files, string tables, device lists; false (after telling
  // the player) when the dialog cannot be shown.
  bool Prepare();
  // Makes the top-level window (before a host is put around it).
  bool CreateMainWindow();

  bool OnInitDialog() override;
  bool OnCommand(int id, int code, sbx::CWnd* from) override;
  intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  bool PreTranslateKey(uint32_t key) override;
  void OnOK() override { Confirm(); }
  void OnCancel() override { EndDialog(2); }

  // Every page saves, Settings.dat is written, the dialog ends with 1.
  void Confirm();
  // A confirm without a display keeps the stored resolution (headless
  // rendering takes any size).
  void KeepStoredResolution() { m_VideoPage.m_KeepStoredResolution = true; }
  void SelectTab(int page);
  void ChangeLanguage(uint32_t languageId);
  void RestoreDefaults();
  // PATCH: the desktop's opener with the update address as its argument.
  bool OpenUpdatePage();

  // ISettingsHost
  CKD_Localizator* GetLocalizator() override { return m_pLocalizator.get(); }
  CDevprobe* GetDevprobe() override { return m_pDevprobe.get(); }
  const std::string& GetConfigIniPath() const override { return m_ConfigIniPath; }
  SGameSettings* GetSettingsRecord() override { return &m_Settings; }

  const std::string& GetSettingsDatPath() const { return m_SettingsDatPath; }
  const std::string& GetFolder() const { return m_Folder; }
  bool PagesCreated() const { return m_PagesCreated; }
  TabDialogTemplate* GetPage(int index) const;
  sbx::CxSkinButton* GetButton(int id);
  CSubFormCollection& GetPageFrame() { return m_PageFrame; }

  CLanguageSettingsDlg m_LanguagePage;
  CVideoSettingsDlg m_VideoPage;
  CAudioSettingsDlg m_AudioPage;
  CGraphicSettingsDlg m_GraphicPage;
  CNetworkSettingsDlg m_NetworkPage;

 private:
  bool CreatePages();
  void SetUpButtons();
  void UpdateButtonTexts();
  std::u16string Text(const char* id) const;
  void Tell(const char* id);

  IDevprobeBackend* m_pBackend;
  std::string m_ConfigIniPath, m_SettingsDatPath, m_Folder;
  std::unique_ptr<CKD_Localizator> m_pLocalizator;
  std::unique_ptr<CDevprobe> m_pDevprobe;
  SGameSettings m_Settings;
  CSubFormCollection m_PageFrame;
  sbx::CxSkinButton m_Exit, m_Play, m_Default, m_Patch;
  sbx::CxSkinButton m_TabLanguage, m_TabVideo, m_TabAudio, m_TabGraphics, m_TabNetwork;
  bool m_PagesCreated = false;
};
