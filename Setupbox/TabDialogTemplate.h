// TabDialogTemplate: the base of the settings dialog's pages. A page is a
// skinned child dialog that the main window creates, prepares (InitPage),
// shows when its tab is picked, and asks to load, save, re-text and reset
// itself. Pages keep their values either in Config.ini (language, video,
// audio) or in the game settings record (graphics, network); the other
// pair of operations is the shared one that does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Setupbox/toolkit/DialogSK.h"

class CDevprobe;
class CKD_AudioInfo;
class CKD_Localizator;
class CKD_VideoInfo;
class ISettingsHost;
struct SKD_VideoAdapter;

// A resolution the video page offers, with the refresh rates found for it
// in the order they were found.
struct SResolutionEntry {
  uint16_t m_Width = 0;
  uint16_t m_Height = 0;
  std::vector<uint16_t> m_RefreshRates;
};

class TabDialogTemplate : public sbx::CDialogSK {
 public:
  // Id of the version label every page carries.
  static constexpr int kVersionLabelId = 1071;

  explicit TabDialogTemplate(int templateId) : m_TemplateId(templateId) {}
  int GetTemplateId() const { return m_TemplateId; }

  // Makes the page's window as a child of parent at rect, then its controls.
  bool CreatePage(sbx::CWnd* parent, const sbx::Rect& rect);

  // Fills the lists, attaches to the main window, loads the values.
  virtual bool InitPage() = 0;
  virtual bool SaveToConfigFile() { return true; }
  virtual bool LoadFromConfigFile() { return true; }
  virtual bool SaveToSettingsRecord() { return true; }
  virtual bool LoadFromSettingsRecord() { return true; }
  virtual bool UpdateTexts() = 0;
  virtual void RestoreDefaults() = 0;

  // Takes the parent window as the main window and copies its string
  // tables, device lists and Config.ini path; then loads the record's
  // values and the texts. False, changing nothing, without a parent that
  // is a settings dialog.
  bool AttachToMainDialog();

  // The colour of the page's own texts (labels, check boxes, radio
  // buttons), chosen by whoever gives the page its skin so that they read
  // on it; lists and edit boxes keep their own light face.
  void SetTextColor(sbx::Color color);

  std::string m_ConfigIniPath;
  CDevprobe* m_pDevprobe = nullptr;
  CKD_VideoInfo* m_pVideoInfo = nullptr;
  SKD_VideoAdapter* m_pSelectedAdapter = nullptr;
  std::vector<SResolutionEntry> m_Resolutions;
  CKD_AudioInfo* m_pAudioInfo = nullptr;
  CKD_Localizator* m_pLocalizator = nullptr;
  ISettingsHost* m_pMainDialog = nullptr;
  const sbx::GlyphFont* m_pFont = nullptr;

 protected:
  // The page's own controls, made once its window exists.
  virtual bool CreateControls() { return true; }
  // The version label: the "VERSION" text, the page font, and no
  // notifications to the parent.
  void UpdateVersionLabel();
  // A text of the current language (the id itself without tables).
  std::u16string Text(const char* id) const;

 private:
  int m_TemplateId;
};
