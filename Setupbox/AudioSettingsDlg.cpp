/*
 * Builds the audio page's controls, fills its lists and carries four values between them and the
 * ini file. InitPage takes the device information before it loads, because loading, saving and
 * restoring do nothing while m_pAudioInfo is null. Voices and speakers are selected by their text,
 * so those lists are filled before the load as well. The mute and device read from the file are
 * also kept apart from the controls, which lets a run with no output write them back. A click on
 * the mute box ends in UpdateAudioControls, which enables or disables the lists.
 */
#include "Setupbox/AudioSettingsDlg.h"

#include <string>
#include <vector>

#include "Setupbox/DialogUnits.h"
#include "Setupbox/ProfileIni.h"
#include "devprobe/Devprobe.h"
#include "pl/utf16.h"

namespace {

const char* const kAudioSection = "Audio Configuration";

// Folds the ASCII capitals only; accented letters must match exactly.
char16_t AudioFold(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// The line whose text is text, case aside; -1 when none is.
int AudioFindLine(const sbx::CComboBox& list, const std::u16string& text) {
  for (int i = 0; i < list.GetCount(); ++i) {
    const std::u16string line = list.GetLBText(i);
    // With equal lengths, k stays inside both strings in the loop below.
    if (line.size() != text.size()) continue;
    bool same = true;
    for (size_t k = 0; k < line.size() && same; ++k) same = AudioFold(line[k]) == AudioFold(text[k]);
    if (same) return i;
  }
  return -1;
}

// Selects the line with the text, else the first one.
void AudioSelect(sbx::CComboBox& list, const std::u16string& text) {
  const int at = AudioFindLine(list, text);
  list.SetCurSel(at >= 0 ? at : 0);
}

}  // namespace

bool CAudioSettingsDlg::CreateControls() {
  using namespace sbx;
  const uint32_t shown = kWsChild | kWsVisible;
  const uint32_t list = shown | kWsTabStop | kCbsDropDownList;
  // The layout is in dialog units with integer division: this box lands at x = 52 * 6 / 4 = 78 and
  // y = 38 * 13 / 8 = 61, and is 210 wide and 16 high.
  bool ok = m_Mute.Create(this, kIdMute, DialogUnitsRect(52, 38, 140, 10), shown | kWsTabStop | kBsAutoCheckBox,
                          u"Audio disabled");
  // Create stands to the left of && so that it still runs after an earlier control has failed; ok
  // only gathers the results.
  ok = m_VoicesLabel.Create(this, kIdVoicesLabel, DialogUnitsRect(52, 60, 73, 18), shown, u"Voices Number") && ok;
  ok = m_Voices.Create(this, kIdVoices, DialogUnitsRect(52, 79, 61, 41), list) && ok;
  ok = m_SpeakersLabel.Create(this, kIdSpeakersLabel, DialogUnitsRect(133, 60, 174, 14), shown,
                              u"Speaker configuration") && ok;
  ok = m_Speakers.Create(this, kIdSpeakers, DialogUnitsRect(125, 79, 110, 55), list | kCbsSort) && ok;
  ok = m_DeviceLabel.Create(this, kIdDeviceLabel, DialogUnitsRect(236, 182, 186, 16), shown, u"Audio card") && ok;
  ok = m_Devices.Create(this, kIdDevices, DialogUnitsRect(236, 206, 184, 41), list | kCbsSort) && ok;
  ok = m_Description.Create(this, kIdDescription, DialogUnitsRect(223, 81, 198, 35), kWsChild, u"Description") && ok;
  ok = m_SpareDescription.Create(this, kIdSpareDescription, DialogUnitsRect(303, 122, 113, 25), kWsChild,
                                 u"Description") && ok;
  ok = m_Version.Create(this, kVersionLabelId, DialogUnitsRect(30, 160, 49, 12), shown, u"Version Number") && ok;
  return ok;
}

// Also true when there is no device information at all, so callers that mean "known to have no
// output" test m_pAudioInfo first.
bool CAudioSettingsDlg::NoAudioDevice() const {
  return !m_pAudioInfo || m_pAudioInfo->GetAudioDevicesNumber() == 0;
}

bool CAudioSettingsDlg::InitPage() {
  m_Devices.ShowWindow(false);
  m_DeviceLabel.ShowWindow(false);
  if (!AttachToMainDialog()) return false;
  if (m_pFont) {
    for (sbx::CWnd* w : std::vector<sbx::CWnd*>{&m_DeviceLabel, &m_VoicesLabel, &m_SpeakersLabel, &m_Devices,
                                                &m_Voices, &m_Speakers, &m_Mute})
      w->SetFont(m_pFont);
  }
  if (m_pDevprobe && m_pDevprobe->GetAudioInfo()) {
    m_pAudioInfo = m_pDevprobe->GetAudioInfo();
    if (m_pAudioInfo->GetAudioDevicesNumber() == 0) {
      m_Mute.SetCheck(1);
    } else {
      for (uint32_t i = 0; i < m_pAudioInfo->GetAudioDevicesNumber(); ++i)
        m_Devices.AddString(pl::FromUtf8(m_pAudioInfo->GetAudioDevice(i)->m_Description.c_str()));
      m_Devices.SetCurSel(0);
    }
  }
  m_Voices.ResetContent();
  for (const char16_t* v : {u"16", u"32", u"64"}) m_Voices.AddString(v);
  m_Speakers.ResetContent();
  for (const char16_t* s : {u"Mono", u"Stereo", u"Headphones", u"Surround", u"5.1", u"7.1"}) m_Speakers.AddString(s);
  LoadFromConfigFile();
  // The load has just set the box from the file, so it has to be forced on again here;
  // m_bStoredMute still holds the file's own choice.
  if (m_pAudioInfo && NoAudioDevice()) m_Mute.SetCheck(1);
  const bool on = m_Mute.GetCheck() == 0;
  m_Voices.EnableWindow(on);
  m_Devices.EnableWindow(on);
  return true;
}

bool CAudioSettingsDlg::LoadFromConfigFile() {
  if (!m_pAudioInfo) return true;
  const int32_t device = sbx::IniGetInt(m_ConfigIniPath, kAudioSection, "DeviceID", 0) & 0xFF;
  if (m_Devices.GetCount() > 0) m_Devices.SetCurSel(device < m_Devices.GetCount() ? device : m_Devices.GetCount() - 1);
  const int32_t voices = sbx::IniGetInt(m_ConfigIniPath, kAudioSection, "Voices", 64);
  AudioSelect(m_Voices, pl::FromUtf8(std::to_string(voices).c_str()));
  m_bStoredMute = sbx::IniGetInt(m_ConfigIniPath, kAudioSection, "Mute", 0) != 0;
  m_iStoredDevice = device;
  m_Mute.SetCheck(m_bStoredMute ? 1 : 0);
  std::u16string speakers = pl::FromUtf8(sbx::IniGetString(m_ConfigIniPath, kAudioSection, "Speakers", "Stereo").c_str());
  // The same limit of 31 that GetSpeakersConfiguration puts on this key.
  if (speakers.size() > 31) speakers.resize(31);
  AudioSelect(m_Speakers, speakers);
  return true;
}

bool CAudioSettingsDlg::SaveToConfigFile() {
  // Without device information the file is left as it is, and that counts as success.
  if (!m_pAudioInfo) return true;
  // Without an output the box is forced on for this run only: the player's
  // own choice and device are kept for a run that has sound again.
  const bool none = NoAudioDevice();
  // A negative selection, meaning that no line is chosen, is stored as device 0.
  const int device = none ? m_iStoredDevice : (m_Devices.GetCurSel() < 0 ? 0 : m_Devices.GetCurSel());
  const bool mute = none ? m_bStoredMute : m_Mute.GetCheck() == 1;
  std::vector<sbx::IniValue> values = {
      {kAudioSection, "DeviceID", std::to_string(device)},
      {kAudioSection, "Voices", pl::ToUtf8(m_Voices.GetLBText(m_Voices.GetCurSel()).c_str())},
      {kAudioSection, "Mute", mute ? "1" : "0"},
      {kAudioSection, "Speakers", pl::ToUtf8(m_Speakers.GetLBText(m_Speakers.GetCurSel()).c_str())},
  };
  return sbx::IniSetStrings(m_ConfigIniPath, values);
}

void CAudioSettingsDlg::RestoreDefaults() {
  if (!m_pAudioInfo) return;
  if (!NoAudioDevice()) m_Devices.SetCurSel(0);
  // The kept values are reset too; otherwise a save without an output would write the old mute and
  // device back over the defaults.
  m_bStoredMute = false;
  m_iStoredDevice = 0;
  AudioSelect(m_Voices, u"64");
  m_Mute.SetCheck(0);
  AudioSelect(m_Speakers, u"Stereo");
  UpdateAudioControls();
}

void CAudioSettingsDlg::UpdateAudioControls() {
  // Returns before the lists are touched, so without an output they keep the enabled state they
  // already had.
  if (m_pAudioInfo && NoAudioDevice()) {
    m_Mute.SetCheck(1);
    return;
  }
  const bool on = m_Mute.GetCheck() == 0;
  m_Voices.EnableWindow(on);
  m_Devices.EnableWindow(on);
  m_Speakers.EnableWindow(on);
}

bool CAudioSettingsDlg::OnCommand(int id, int code, sbx::CWnd* from) {
  // The box is not toggled here: UpdateAudioControls only reads its state and brings the lists
  // into line with it.
  if (id == kIdMute && code == sbx::kNotifyClicked) {
    UpdateAudioControls();
    return true;
  }
  return TabDialogTemplate::OnCommand(id, code, from);
}

bool CAudioSettingsDlg::UpdateTexts() {
  // Both lists write to the same label, so it shows the text of whichever took the focus last.
  m_Devices.SetDescription(&m_Description, Text("DEVICESDESCRIPTION"));
  m_Voices.SetDescription(&m_Description, Text("VOICESNUMBER_DESCRIPTION"));
  m_DeviceLabel.SetWindowText(Text("DEVICESDESCRIPTION"));
  m_VoicesLabel.SetWindowText(Text("VOICESNUMBER"));
  m_SpeakersLabel.SetWindowText(Text("SPEAKERCONFIG"));
  m_Mute.SetWindowText(Text("DISABLESOUND"));
  UpdateVersionLabel();
  return true;
}
