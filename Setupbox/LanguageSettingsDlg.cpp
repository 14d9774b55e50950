/*
 * Offers five languages as radio buttons with flag buttons beside them, and tells the parent
 * window when one is chosen. Loading only records the id in m_SelectedLanguage;
 * ApplyStoredLanguage then carries it to the buttons. Saving reads the buttons, so the stored
 * language has to be applied before a save or it is replaced by whichever button is checked.
 */
#include "Setupbox/LanguageSettingsDlg.h"

#include <string>

#include "Setupbox/DialogUnits.h"
#include "Setupbox/ProfileIni.h"
#include "Setupbox/SettingsHost.h"
#include "Setupbox/toolkit/ArtPack.h"

namespace {
// Runs parallel to kLanguageIds: flag i belongs to language i, so the two must be reordered
// together.
const uint32_t kLanguageFlags[CLanguageSettingsDlg::kLanguageCount] = {175, 177, 178, 179, 180};
const uint32_t kLanguageFlagMask = 176;
}  // namespace

const int32_t CLanguageSettingsDlg::kLanguageIds[kLanguageCount] = {9, 16, 7, 10, 12};

bool CLanguageSettingsDlg::CreateControls() {
  return m_Version.Create(this, kVersionLabelId, sbx::DialogUnitsRect(30, 160, 49, 12),
                          sbx::kWsChild | sbx::kWsVisible, u"Version Number");
}

bool CLanguageSettingsDlg::CreateLanguageButtons() {
  using namespace sbx;
  const Surface* mask = DialogArt().Bitmap(kLanguageFlagMask);
  const int fw = mask ? mask->Width() : 64, fh = mask ? mask->Height() : 32;
  const int cw = GetClientRect().Width();
  int columns = cw / (fw + 172);
  // At least one column, even in a narrow window, because columns is a divisor below. With a flag
  // 64 wide a cell takes 236, so a client width of 800 gives 800 / 236 = 3 columns.
  if (columns < 1) columns = 1;
  int x = 0, y = 0;
  bool ok = true;
  for (int i = 0; i < kLanguageCount; ++i) {
    const int top = y + (fh + 65) / 2;
    ok = m_Radio[i].Create(this, kFirstRadioId + i, Rect{x + 30, top, x + 150, top + 25},
                           kWsChild | kWsVisible | kWsGroup | kBsNotify | kBsAutoRadioButton, u"Language") && ok;
    // The button carries its language id, which GetSelectedLanguageId and UpdateTexts read back.
    m_Radio[i].m_Value = uint32_t(kLanguageIds[i]);
    m_Radio[i].SetFont(m_pFont);
    ok = m_Flag[i].Create(this, kFirstFlagId + i, RectXYWH(x + 152, y + 45, fw, fh),
                          kWsChild | kWsVisible | kBsBitmap) && ok;
    m_Flag[i].SetSkin(kLanguageFlags[i], kLanguageFlags[i], kLanguageFlags[i], kLanguageFlagMask);
    m_Flag[i].SetFont(m_pFont);
    m_Flag[i].m_TextColor = Rgb(255, 255, 255);
    m_Flag[i].m_HoverTextColor = Rgb(130, 7, 7);
    x += fw + 172;
    if ((i + 1) % columns == 0) {
      x = 0;
      y += fh + 90;
    }
  }
  return ok;
}

bool CLanguageSettingsDlg::InitPage() {
  // The buttons wait for a font and are made once; a later InitPage finds the flag set and does
  // not create them again.
  if (m_pFont && !m_ControlsCreated) m_ControlsCreated = CreateLanguageButtons();
  RestoreDefaults();
  if (!AttachToMainDialog()) return false;
  LoadFromConfigFile();
  UpdateTexts();
  return true;
}

// Answers kEnglish when the buttons do not exist or none is checked.
int32_t CLanguageSettingsDlg::GetSelectedLanguageId() const {
  if (m_ControlsCreated)
    for (int i = 0; i < kLanguageCount; ++i)
      if (m_Radio[i].GetCheck() == 1) return int32_t(m_Radio[i].m_Value);
  return kEnglish;
}

void CLanguageSettingsDlg::OnLanguageCommand(int id) {
  // Wraps any id into 0 to 4, since OnCommand lets through ids up to ten past the first: an offset
  // of 7 becomes 2. Adding kLanguageCount before the second % keeps a negative offset in range, so
  // -1 becomes 4.
  const int k = (((id - kFirstRadioId) % kLanguageCount) + kLanguageCount) % kLanguageCount;
  if (!m_ControlsCreated) return;
  for (int i = 0; i < kLanguageCount; ++i)
    if (i != k) m_Radio[i].SetCheck(0);
  // Sent even when the chosen language was already the current one.
  if (m_pMainDialog && GetParent()) GetParent()->SendMessage(sbx::kMsgLanguageChange, uintptr_t(kLanguageIds[k]), 0);
  if (m_Radio[k].GetCheck() != 1) m_Radio[k].SetCheck(1);
}

bool CLanguageSettingsDlg::OnCommand(int id, int code, sbx::CWnd* from) {
  if (id >= kFirstRadioId && id <= kFirstRadioId + 10 && code == sbx::kNotifyClicked) {
    OnLanguageCommand(id);
    return true;
  }
  return TabDialogTemplate::OnCommand(id, code, from);
}

void CLanguageSettingsDlg::ApplyStoredLanguage() {
  // An id that is not in the table leaves position 0, the first button.
  int position = 0;
  for (int i = 0; i < kLanguageCount; ++i)
    if (kLanguageIds[i] == m_SelectedLanguage) position = i;
  if (m_ControlsCreated) m_Radio[position].SetCheck(1);
  OnLanguageCommand(kFirstRadioId + position);
}

bool CLanguageSettingsDlg::LoadFromConfigFile() {
  const int32_t id = m_ConfigIniPath.empty() ? 0 : sbx::IniGetInt(m_ConfigIniPath, "Language", "LanguageID", 0);
  // Only ids in the table are accepted; the 0 of a missing key is not among them and gives
  // kEnglish.
  m_SelectedLanguage = kEnglish;
  for (int32_t known : kLanguageIds)
    if (known == id) m_SelectedLanguage = id;
  return true;
}

bool CLanguageSettingsDlg::SaveToConfigFile() {
  // Updated before the path is checked, so the member follows the buttons even when nothing can be
  // written.
  m_SelectedLanguage = GetSelectedLanguageId();
  if (m_ConfigIniPath.empty()) return false;
  return sbx::IniSetString(m_ConfigIniPath, "Language", "LanguageID", std::to_string(m_SelectedLanguage));
}

void CLanguageSettingsDlg::RestoreDefaults() {
  if (m_ControlsCreated)
    for (auto& radio : m_Radio) radio.SetCheck(0);
  m_SelectedLanguage = kEnglish;
  if (m_ControlsCreated) m_Radio[0].SetCheck(1);
  // Goes through the same route as a click, so the parent hears of the reset too.
  OnLanguageCommand(kFirstRadioId);
}

bool CLanguageSettingsDlg::UpdateTexts() {
  if (m_pLocalizator) {
    // The text key is built from the id, so the button for 16 shows the text of "LANG_16".
    if (m_ControlsCreated)
      for (auto& radio : m_Radio) radio.SetWindowText(Text(("LANG_" + std::to_string(radio.m_Value)).c_str()));
    UpdateVersionLabel();
  }
  RedrawWindow();
  return true;
}
