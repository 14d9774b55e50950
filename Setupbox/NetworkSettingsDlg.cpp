/*
 * Moves the three account texts between the edit boxes and the shared settings record. Loading and
 * saving walk the same table, kAccountFields, so a box and its record field stay paired. What the
 * player types lives in the boxes alone until SaveToSettingsRecord codes it into the record.
 */
#include "Setupbox/NetworkSettingsDlg.h"

#include <cstring>

#include "Setupbox/DialogUnits.h"
#include "Setupbox/SettingsHost.h"
#include "Setupbox/SettingsStore.h"
#include "pl/utf16.h"

namespace {

// Pairs a control id with a pointer to a member, so record->*field reaches the right text in any
// record.
struct AccountField {
  int edit;
  SCodedText SGameSettings::*field;
};
const AccountField kAccountFields[] = {
    {CNetworkSettingsDlg::kIdIdEdit, &SGameSettings::OnlineId},
    {CNetworkSettingsDlg::kIdEmailEdit, &SGameSettings::OnlineEmail},
    {CNetworkSettingsDlg::kIdPasswordEdit, &SGameSettings::OnlinePassword},
};

}  // namespace

bool CNetworkSettingsDlg::CreateControls() {
  using namespace sbx;
  const uint32_t label = kWsChild | kWsVisible;
  const uint32_t edit = kWsChild | kWsVisible | kWsTabStop;
  // Create stands to the left of && ok in the lines that follow, so every control is still made
  // after one has failed, and ok remembers the failure.
  bool ok = m_IdLabel.Create(this, kIdIdLabel, DialogUnitsRect(61, 42, 95, 26), label, u"ID Online");
  ok = m_Id.Create(this, kIdIdEdit, DialogUnitsRect(163, 41, 132, 14), edit) && ok;
  ok = m_EmailLabel.Create(this, kIdEmailLabel, DialogUnitsRect(61, 79, 99, 21), label, u"EMail") && ok;
  ok = m_Email.Create(this, kIdEmailEdit, DialogUnitsRect(163, 74, 132, 14), edit) && ok;
  ok = m_PasswordLabel.Create(this, kIdPasswordLabel, DialogUnitsRect(61, 111, 96, 21), label, u"Password") && ok;
  ok = m_Password.Create(this, kIdPasswordEdit, DialogUnitsRect(163, 107, 132, 14), edit) && ok;
  m_Password.SetPasswordChar(u'*');
  ok = m_Version.Create(this, kVersionLabelId, DialogUnitsRect(30, 160, 49, 12), label, u"Version Number") && ok;
  return ok;
}

bool CNetworkSettingsDlg::InitPage() {
  if (m_pFont) {
    for (sbx::CWnd* w : {static_cast<sbx::CWnd*>(&m_Id), static_cast<sbx::CWnd*>(&m_Email),
                         static_cast<sbx::CWnd*>(&m_Password), static_cast<sbx::CWnd*>(&m_IdLabel),
                         static_cast<sbx::CWnd*>(&m_EmailLabel), static_cast<sbx::CWnd*>(&m_PasswordLabel)})
      w->SetFont(m_pFont);
  }
  return AttachToMainDialog();
}

// With no record it reports success and leaves the boxes alone. Decoding happens in the record
// itself, which then holds plain text until the next save.
bool CNetworkSettingsDlg::LoadFromSettingsRecord() {
  SGameSettings* record = m_pMainDialog ? m_pMainDialog->GetSettingsRecord() : nullptr;
  if (!record) return true;
  for (const AccountField& f : kAccountFields) {
    SCodedText& field = record->*f.field;
    // Only a coded field is decoded: complementing a plain one would turn
    // the text into noise.
    if (field.m_szText[0] != 0 && field.m_bCoded) sbx::ToggleCoding(&field);
    // A field still marked coded is shown as empty rather than as noise. strnlen keeps to the
    // array even when no NUL ends the text.
    const size_t length = field.m_bCoded ? 0 : strnlen(field.m_szText, sizeof field.m_szText);
    if (sbx::CWnd* w = GetDlgItem(f.edit)) w->SetWindowText(pl::FromUtf8(field.m_szText, length));
  }
  return true;
}

std::string CNetworkSettingsDlg::StoredText(const std::u16string& text) {
  size_t units = text.size() < kFieldBytes ? text.size() : kFieldBytes;
  // A surrogate pair is one character: never keep its first half alone.
  if (units == kFieldBytes && units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
  std::string utf8 = pl::ToUtf8(text.data(), units);
  if (utf8.size() > kFieldBytes) {
    // Byte 50 is the first one dropped; while it continues a character, the cut moves back. Twenty
    // euro signs make 60 bytes: bytes 50 and 49 are continuations, so the cut lands on 48 and
    // keeps 16 whole signs.
    size_t cut = kFieldBytes;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
  }
  return utf8;
}

bool CNetworkSettingsDlg::SaveToSettingsRecord() {
  SGameSettings* record = m_pMainDialog ? m_pMainDialog->GetSettingsRecord() : nullptr;
  if (!record) return true;
  for (const AccountField& f : kAccountFields) {
    const sbx::CWnd* w = GetDlgItem(f.edit);
    // A missing box stores an empty text.
    sbx::SetCoded(&(record->*f.field), w ? StoredText(w->GetWindowText()) : std::string());
  }
  return true;
}

void CNetworkSettingsDlg::RestoreDefaults() {
  m_Id.SetWindowText(u"");
  m_Email.SetWindowText(u"");
  m_Password.SetWindowText(u"");
}

bool CNetworkSettingsDlg::UpdateTexts() {
  m_IdLabel.SetWindowText(Text("ONLINESVCID"));
  m_EmailLabel.SetWindowText(Text("ONLINESVCEMAIL"));
  m_PasswordLabel.SetWindowText(Text("ONLINESVCPASSWORD"));
  UpdateVersionLabel();
  return true;
}
