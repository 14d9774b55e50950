/*
 * Drives eight check boxes from one table that ties each control id to a field of the settings
 * record, a text key and a place on the page. Creating, loading, saving, resetting and translating
 * all walk that table, so a row's id must be the one its box was created with. The record is
 * reached through the main dialog, and nothing is loaded or saved without it.
 */
#include "Setupbox/GraphicSettingsDlg.h"

#include <cstdint>

#include "Setupbox/DialogUnits.h"
#include "Setupbox/SettingsHost.h"

namespace {

struct GraphicSwitch {
  int id;
  // A pointer to member: record->*s.field reaches this switch's field in whichever record is at
  // hand.
  uint32_t SGameSettings::*field;
  const char* text;
  int x, y, w, h;
};

// In the order the page loads and saves them. The two columns inside the
// post-rendering frame take the whole width up to the next column (or the
// frame), so that the longer translations ("Desenfoque de movimiento")
// fit on their line.
const GraphicSwitch kGraphicSwitches[] = {
    {CGraphicSettingsDlg::kIdFog, &SGameSettings::Fog, "FOG", 49, 44, 140, 10},
    {CGraphicSettingsDlg::kIdBloom, &SGameSettings::Bloom, "BLOOM", 49, 82, 140, 10},
    {CGraphicSettingsDlg::kIdDepthOfField, &SGameSettings::DepthOfField, "DOF", 193, 44, 128, 10},
    {CGraphicSettingsDlg::kIdDynamicShadows, &SGameSettings::DynamicShadows, "DYNSHADOWS", 359, 87, 168, 21},
    {CGraphicSettingsDlg::kIdMotionBlur, &SGameSettings::MotionBlur, "BLUR", 49, 118, 140, 10},
    {CGraphicSettingsDlg::kIdParticles, &SGameSettings::Particles, "PARTICLES", 359, 39, 151, 16},
    {CGraphicSettingsDlg::kIdWetEffects, &SGameSettings::WetEffects, "WETFX", 193, 82, 128, 10},
    {CGraphicSettingsDlg::kIdHiResTextures, &SGameSettings::HiResTextures, "HIRESTEXTURES", 360, 140, 157, 10},
};

}  // namespace

bool CGraphicSettingsDlg::CreateControls() {
  using namespace sbx;
  const uint32_t box = kWsChild | kWsVisible | kWsTabStop | kBsAutoCheckBox;
  // Must follow the row order of kGraphicSwitches, since box i is created with the id, text and
  // place of row i: index 2 is m_DepthOfField here and kIdDepthOfField there. A new switch needs
  // an entry in both, and the 8 in the loop raised.
  CTransparentCheckBox* boxes[] = {&m_Fog, &m_Bloom, &m_DepthOfField, &m_DynamicShadows,
                                   &m_MotionBlur, &m_Particles, &m_WetEffects, &m_HiResTextures};
  bool ok = m_Frame.Create(this, 0, DialogUnitsRect(24, 27, 302, 125), kWsChild | kWsVisible | kBsGroupBox);
  for (size_t i = 0; i < 8; ++i) {
    const GraphicSwitch& s = kGraphicSwitches[i];
    ok = boxes[i]->Create(this, s.id, DialogUnitsRect(s.x, s.y, s.w, s.h), box) && ok;
  }
  // The frame's title, as wide as the frame leaves room for: one long word
  // ("Nachbearbeitungseffekte") cannot break.
  ok = m_PostRender.Create(this, kIdPostRender, DialogUnitsRect(44, 13, 200, 27), kWsChild | kWsVisible, u"Postrender") && ok;
  ok = m_Version.Create(this, kVersionLabelId, DialogUnitsRect(30, 160, 49, 12), kWsChild | kWsVisible) && ok;
  return ok;
}

bool CGraphicSettingsDlg::InitPage() {
  if (m_pFont) {
    for (const GraphicSwitch& s : kGraphicSwitches)
      if (sbx::CWnd* w = GetDlgItem(s.id)) w->SetFont(m_pFont);
    m_PostRender.SetFont(m_pFont);
  }
  // All boxes start checked, and stay so until LoadFromSettingsRecord finds a record.
  RestoreDefaults();
  return AttachToMainDialog();
}

bool CGraphicSettingsDlg::LoadFromSettingsRecord() {
  SGameSettings* record = m_pMainDialog ? m_pMainDialog->GetSettingsRecord() : nullptr;
  // Having no record is not an error: the boxes keep their state.
  if (!record) return true;
  for (const GraphicSwitch& s : kGraphicSwitches)
    if (auto* b = dynamic_cast<sbx::CButton*>(GetDlgItem(s.id))) b->SetCheck(record->*s.field != 0 ? 1 : 0);
  return true;
}

// A switch whose control cannot be found is skipped, and its field keeps the value it had.
bool CGraphicSettingsDlg::SaveToSettingsRecord() {
  SGameSettings* record = m_pMainDialog ? m_pMainDialog->GetSettingsRecord() : nullptr;
  if (!record) return true;
  for (const GraphicSwitch& s : kGraphicSwitches)
    if (auto* b = dynamic_cast<sbx::CButton*>(GetDlgItem(s.id))) record->*s.field = b->GetCheck() == 1 ? 1u : 0u;
  return true;
}

void CGraphicSettingsDlg::RestoreDefaults() {
  for (const GraphicSwitch& s : kGraphicSwitches)
    if (auto* b = dynamic_cast<sbx::CButton*>(GetDlgItem(s.id))) b->SetCheck(1);
}

// The labels come from the table's text keys, so calling this again after a language change renews
// them all.
bool CGraphicSettingsDlg::UpdateTexts() {
  for (const GraphicSwitch& s : kGraphicSwitches)
    if (sbx::CWnd* w = GetDlgItem(s.id)) w->SetWindowText(Text(s.text));
  m_PostRender.SetWindowText(Text("POSTRENDER"));
  UpdateVersionLabel();
  return true;
}
