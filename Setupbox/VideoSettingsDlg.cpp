/*
 * Runs the video page: it offers the adapters, resolutions and refresh rates the device probe
 * reports and moves the choices to and from Config.ini. Each list depends on the one before it, so
 * a change of adapter refills the resolutions, which in turn refill the rates. The current width,
 * height and rate fields carry the wanted mode through these refills and are overwritten with what
 * was really selected. InitPage must fill the adapter and multisample lists before the stored
 * values are loaded, because loading selects among their lines.
 */
#include "Setupbox/VideoSettingsDlg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Setupbox/DialogUnits.h"
#include "Setupbox/ProfileIni.h"
#include "devprobe/Devprobe.h"
#include "pl/utf16.h"

namespace {

const char* const kVideoSection = "Video Configuration";

// Height goes in the upper 16 bits and width in the lower: 1680x1050 becomes 0x041A0690.
// AddWindowedResolutions unpacks the same layout.
constexpr uint32_t VideoPack(uint32_t w, uint32_t h) { return (h << 16) | (w & 0xFFFF); }

std::u16string VideoText(const std::string& s) { return pl::FromUtf8(s.c_str()); }

}  // namespace

// Sizes in m_AlwaysAccepted pass the size and shape filter of FillResolutionList unchecked. Those
// in m_WindowedExtras are added only for windowed mode, and only when they fit the desktop.
CVideoSettingsDlg::CVideoSettingsDlg() : TabDialogTemplate(130) {
  m_AlwaysAccepted = {VideoPack(1680, 1050)};
  m_WindowedExtras = {VideoPack(1280, 720), VideoPack(1280, 960), VideoPack(1152, 864), VideoPack(848, 480)};
}

bool CVideoSettingsDlg::CreateControls() {
  using namespace sbx;
  const uint32_t shown = kWsChild | kWsVisible;
  const uint32_t list = shown | kWsTabStop | kCbsDropDownList;
  const uint32_t box = shown | kWsTabStop | kBsAutoCheckBox;
  bool ok = m_AdapterLabel.Create(this, kIdAdapterLabel, DialogUnitsRect(49, 30, 167, 16), shown, u"Video Card");
  // The call stands before "&& ok" so that a failure does not stop the remaining controls from
  // being created; the result still reports it.
  ok = m_Adapters.Create(this, kIdAdapters, DialogUnitsRect(49, 47, 168, 72), list) && ok;
  ok = m_ResolutionLabel.Create(this, kIdResolutionLabel, DialogUnitsRect(49, 67, 168, 12), shown, u"Resolution") && ok;
  ok = m_ResolutionList.Create(this, kIdResolutions, DialogUnitsRect(49, 80, 84, 92), list) && ok;
  ok = m_RefreshLabel.Create(this, kIdRefreshLabel, DialogUnitsRect(49, 103, 168, 16), shown, u"Refresh Rate") && ok;
  ok = m_RefreshList.Create(this, kIdRefreshRates, DialogUnitsRect(49, 119, 85, 60), list) && ok;
  ok = m_Antialias.Create(this, kIdAntialias, DialogUnitsRect(247, 33, 70, 10), box, u"FSAA") && ok;
  ok = m_MultisampleList.Create(this, kIdMultisample, DialogUnitsRect(247, 47, 107, 60), list) && ok;
  ok = m_VSyncBox.Create(this, kIdVSync, DialogUnitsRect(247, 74, 156, 18), box, u"Vertical Sync") && ok;
  ok = m_WindowedBox.Create(this, kIdWindowed, DialogUnitsRect(247, 97, 126, 10), box, u"Windowed") && ok;
  // Created without the visible style, yet its check mark still carries the WideScreen value from
  // loading to saving.
  ok = m_WideScreenBox.Create(this, kIdWideScreen, DialogUnitsRect(247, 117, 119, 10),
                              kWsChild | kWsTabStop | kBsAutoCheckBox, u"Widescreen") && ok;
  ok = m_Version.Create(this, kVersionLabelId, DialogUnitsRect(30, 160, 49, 12), shown, u"Version Number") && ok;
  ok = m_HiddenCaption.Create(this, -1, DialogUnitsRect(155, 16, 55, 8), kWsChild, u"Video settings") && ok;
  return ok;
}

// Returns 1 for shapes within 0.05 of 4:3, 0 for wide ones from about 1.57 to 1.808, and 2 for the
// rest, which FillResolutionList drops. 1920x1080 is 1.778, or 0.178 above 1.6, and gives 0;
// 1280x1024 is 1.25 and gives 2.
int CVideoSettingsDlg::ClassifyAspectRatio(int32_t width, int32_t height) {
  if (height == 0) return 2;  // no shape at all
  const float r = float(width) / float(height);
  if (std::fabs(r - 1.3333334f) <= 0.05f) return 1;
  const float e = r - 1.6f;
  if (e < -0.03f) return 2;
  return e <= 0.20777778f ? 0 : 2;
}

// Attaches first, since the device probe and the Config.ini path come from the main window;
// without one the page stays unfilled and the result is false.
bool CVideoSettingsDlg::InitPage() {
  if (!AttachToMainDialog()) return false;
  if (m_pFont) {
    for (sbx::CWnd* w : {static_cast<sbx::CWnd*>(&m_AdapterLabel), static_cast<sbx::CWnd*>(&m_ResolutionLabel),
                         static_cast<sbx::CWnd*>(&m_RefreshLabel)}) {
      w->SetFont(m_pFont);
      w->ModifyStyleEx(0, sbx::kWsExNoParentNotify);
    }
    for (sbx::CWnd* w : {static_cast<sbx::CWnd*>(&m_Adapters), static_cast<sbx::CWnd*>(&m_ResolutionList),
                         static_cast<sbx::CWnd*>(&m_RefreshList), static_cast<sbx::CWnd*>(&m_MultisampleList),
                         static_cast<sbx::CWnd*>(&m_Antialias), static_cast<sbx::CWnd*>(&m_VSyncBox),
                         static_cast<sbx::CWnd*>(&m_WindowedBox), static_cast<sbx::CWnd*>(&m_WideScreenBox)})
      w->SetFont(m_pFont);
  }
  if (m_pDevprobe) {
    m_pVideoInfo = m_pDevprobe->GetVideoInfo();
    if (m_pVideoInfo) {
      for (uint32_t i = 0; i < m_pVideoInfo->GetVideoAdaptersNumber(); ++i) {
        const SKD_VideoAdapter* a = m_pVideoInfo->GetVideoAdapter(i);
        if (!a || a->m_ShaderModelInsufficient) continue;
        const int line = m_Adapters.AddString(VideoText(a->m_Description));
        m_Adapters.SetItemData(line, i);
      }
      m_Adapters.SetCurSel(0);
    }
    m_MultisampleList.ResetContent();
    m_MultisampleList.SetItemData(m_MultisampleList.AddString(u"2 x antialias"), 2);
    m_MultisampleList.SetItemData(m_MultisampleList.AddString(u"4 x antialias"), 4);
    // LoadFromConfigFile only ever clears this box, for a stored quality of 0, so it has to start
    // checked.
    m_Antialias.SetCheck(1);
  }
  LoadFromConfigFile();
  // Without a device probe LoadFromConfigFile returns before it touches the boxes; setting them
  // here makes them show the fields in that case too.
  m_VSyncBox.SetCheck(m_VSync != 0);
  m_WindowedBox.SetCheck(m_Windowed != 0);
  m_WideScreenBox.SetCheck(m_WideScreen != 0);
  return true;
}

bool CVideoSettingsDlg::LoadFromConfigFile() {
  if (!m_pDevprobe) return true;
  const std::string& ini = m_ConfigIniPath;
  // The mask keeps the number within 0 to 255, so it cannot be negative, and the next line limits
  // it to the last adapter: a stored -1 becomes 255 and selects the last line.
  const int device = sbx::IniGetInt(ini, kVideoSection, "DeviceID", 0) & 0xFF;
  if (m_Adapters.GetCount() > 0) m_Adapters.SetCurSel(std::min(device, m_Adapters.GetCount() - 1));
  m_CurrentWidth = uint16_t(sbx::IniGetInt(ini, kVideoSection, "Width", 1024));
  m_CurrentHeight = uint16_t(sbx::IniGetInt(ini, kVideoSection, "Height", 768));
  m_CurrentRefreshRate = uint16_t(sbx::IniGetInt(ini, kVideoSection, "RefreshRate", 60));
  m_Windowed = sbx::IniGetInt(ini, kVideoSection, "Windowed", 0);
  m_WindowedBox.SetCheck(m_Windowed != 0);
  m_VSync = sbx::IniGetInt(ini, kVideoSection, "VSync", 1);
  m_VSyncBox.SetCheck(m_VSync != 0);
  m_WideScreen = sbx::IniGetInt(ini, kVideoSection, "WideScreen", 1);
  m_WideScreenBox.SetCheck(m_WideScreen != 0);
  const int32_t quality = sbx::IniGetInt(ini, kVideoSection, "MultisampleQuality", 0);
  m_MultisampleList.SetCurSel(0);
  for (int i = 0; i < m_MultisampleList.GetCount(); ++i)
    if (m_MultisampleList.GetItemData(i) == uintptr_t(uint32_t(quality))) m_MultisampleList.SetCurSel(i);
  if (quality == 0) {
    m_Antialias.SetCheck(0);
    m_MultisampleList.EnableWindow(false);
  }
  // Comes last because it reads the selected adapter, the Windowed box and the wanted width,
  // height and rate set above.
  FillResolutionList();
  return true;
}

void CVideoSettingsDlg::FillResolutionList() {
  if (!m_pVideoInfo) return;
  const int line = m_Adapters.GetCurSel();
  m_pSelectedAdapter = line >= 0 ? m_pVideoInfo->GetVideoAdapter(uint32_t(m_Adapters.GetItemData(line))) : nullptr;
  int nearest = 0;
  if (m_pSelectedAdapter) {
    m_ResolutionList.ResetContent();
    m_Resolutions.clear();
    for (const SKD_VideoMode& m : m_pSelectedAdapter->m_Modes) {
      const uint32_t w = m.Width, h = m.Height;
      const bool always =
          std::find(m_AlwaysAccepted.begin(), m_AlwaysAccepted.end(), VideoPack(w, h)) != m_AlwaysAccepted.end();
      // Both limits are inclusive: 640x480 and 1920x1200 are neither small nor large.
      const bool large = w > 1920 || h > 1200, small = w < 640 || h < 480;
      if (!always && (large || small || ClassifyAspectRatio(int32_t(w), int32_t(h)) == 2)) continue;
      // Modes of the same size share one entry, and a repeated rate is dropped: 1024x768 at 60, 75
      // and again 60 gives one entry with 60 and 75.
      auto it = std::find_if(m_Resolutions.begin(), m_Resolutions.end(),
                             [&](const SResolutionEntry& e) { return e.m_Width == w && e.m_Height == h; });
      const uint16_t rate = uint16_t(m.RefreshRate);
      if (it == m_Resolutions.end()) {
        m_Resolutions.push_back({uint16_t(w), uint16_t(h), {rate}});
      } else if (std::find(it->m_RefreshRates.begin(), it->m_RefreshRates.end(), rate) == it->m_RefreshRates.end()) {
        it->m_RefreshRates.push_back(rate);
      }
    }
    // Added before sorting so that the extra sizes fall into place. The box is read rather than
    // m_Windowed, which a click does not update.
    if (m_WindowedBox.GetCheck() == 1) AddWindowedResolutions();
    std::stable_sort(m_Resolutions.begin(), m_Resolutions.end(), [](const SResolutionEntry& a, const SResolutionEntry& b) {
      return a.m_Width != b.m_Width ? a.m_Width < b.m_Width : a.m_Height < b.m_Height;
    });
    int best = -1;
    for (size_t i = 0; i < m_Resolutions.size(); ++i) {
      const SResolutionEntry& e = m_Resolutions[i];
      m_ResolutionList.AddString(VideoText(std::to_string(e.m_Width) + "x" + std::to_string(e.m_Height)));
      const int32_t dw = int32_t(e.m_Width) - int32_t(m_CurrentWidth), dh = int32_t(e.m_Height) - int32_t(m_CurrentHeight);
      // Straight-line distance, cut to a whole number; floats are used because the square of a
      // 16-bit difference can exceed 32 signed bits. For a wanted 1024x768, 800x600 is 280 away
      // and 1152x864 is 160, so the latter wins. On a tie the earlier, smaller entry stays.
      const int distance = int(std::sqrt(float(dw) * float(dw) + float(dh) * float(dh)));
      if (best < 0 || distance < best) {
        best = distance;
        nearest = int(i);
      }
    }
  }
  m_ResolutionList.SetCurSel(nearest);
  FillRefreshRateList();
}

// Adds the extra sizes that fit the desktop and are not yet listed, each with the desktop's rate
// as its only one. On a 1366x768 desktop 1280x720 and 848x480 fit, while 1280x960 and 1152x864 are
// too high. Nothing is added when the desktop mode cannot be had.
void CVideoSettingsDlg::AddWindowedResolutions() {
  pl::gfx::DisplayMode desktop;
  if (!m_DesktopMode || !m_DesktopMode(&desktop)) return;
  for (uint32_t packed : m_WindowedExtras) {
    const uint16_t w = uint16_t(packed & 0xFFFF), h = uint16_t(packed >> 16);
    const bool known = std::any_of(m_Resolutions.begin(), m_Resolutions.end(),
                                   [&](const SResolutionEntry& e) { return e.m_Width == w && e.m_Height == h; });
    if (!known && w <= desktop.width && h <= desktop.height)
      m_Resolutions.push_back({w, h, {uint16_t(desktop.refreshRate)}});
  }
}

void CVideoSettingsDlg::FillRefreshRateList() {
  const int sel = m_ResolutionList.GetCurSel();
  if (m_Adapters.GetCount() == 0 || sel < 0 || size_t(sel) >= m_Resolutions.size()) return;
  const SResolutionEntry& e = m_Resolutions[size_t(sel)];
  // The selected size becomes the wanted one, so the next refill looks for the entry nearest to
  // it.
  m_CurrentWidth = e.m_Width;
  m_CurrentHeight = e.m_Height;
  m_RefreshList.ResetContent();
  auto rateText = [&](uint16_t rate) {
    return rate == 0 ? Text("DEFAULT_HZ") : VideoText(std::to_string(rate)) + Text("HZ");
  };
  int chosen = 0;
  for (size_t i = 0; i < e.m_RefreshRates.size(); ++i) {
    m_RefreshList.AddString(rateText(e.m_RefreshRates[i]));
    if (e.m_RefreshRates[i] <= m_CurrentRefreshRate) chosen = int(i);
  }
  m_RefreshList.SetCurSel(chosen);
  const std::u16string current = rateText(m_CurrentRefreshRate);
  // An exact match overrides the choice above, which matters when rates are not in rising order:
  // with 75, 60 and a wanted 75 the loop above ends on 60.
  for (int i = 0; i < m_RefreshList.GetCount(); ++i)
    if (m_RefreshList.GetLBText(i) == current) m_RefreshList.SetCurSel(i);
  // Takes the selected rate back into m_CurrentRefreshRate, which may have held one this
  // resolution lacks.
  OnRefreshRateChanged();
}

// The rate list is filled in the order of m_RefreshRates, so its line number is also the index
// there.
void CVideoSettingsDlg::OnRefreshRateChanged() {
  const int res = m_ResolutionList.GetCurSel(), rate = m_RefreshList.GetCurSel();
  if (res < 0 || size_t(res) >= m_Resolutions.size() || rate < 0) return;
  const SResolutionEntry& e = m_Resolutions[size_t(res)];
  if (size_t(rate) < e.m_RefreshRates.size()) m_CurrentRefreshRate = e.m_RefreshRates[size_t(rate)];
}

// Takes the boxes into the fields and writes the whole section in one rewrite of the file. Without
// video information nothing is written and the result is still true.
bool CVideoSettingsDlg::SaveToConfigFile() {
  if (!m_pVideoInfo) return true;
  m_WideScreen = m_WideScreenBox.GetCheck() == 1;
  m_Windowed = m_WindowedBox.GetCheck() == 1;
  m_VSync = m_VSyncBox.GetCheck() == 1;
  const int sample = m_MultisampleList.GetCurSel();
  // An unchecked box is stored as quality 0, whatever the list shows; otherwise the line's item
  // data, 2 or 4, is stored.
  const uintptr_t quality = m_Antialias.GetCheck() == 1 && sample >= 0 ? m_MultisampleList.GetItemData(sample) : 0;
  // DeviceID is the line in the adapter list, as LoadFromConfigFile expects, not the adapter's
  // index; no selection is stored as 0.
  std::vector<sbx::IniValue> values = {
      {kVideoSection, "DeviceID", std::to_string(std::max(m_Adapters.GetCurSel(), 0))},
      {kVideoSection, "WideScreen", std::to_string(m_WideScreen)},
      {kVideoSection, "Windowed", std::to_string(m_Windowed)},
      {kVideoSection, "VSync", std::to_string(m_VSync)},
      {kVideoSection, "MultisampleQuality", std::to_string(quality)},
  };
  // Without a resolution or a rate to save, the stored ones stay.
  const int res = m_ResolutionList.GetCurSel(), rate = m_RefreshList.GetCurSel();
  int32_t storedWidth = 0, storedHeight = 0;
  // The stored size is kept only when the flag is set and both numbers can be read and are
  // positive. A missing or overflowing Width or Height lets the selection be written. Keeping the
  // size also leaves the stored RefreshRate alone.
  const bool keep = m_KeepStoredResolution &&
                    sbx::IniReadInt(m_ConfigIniPath, kVideoSection, "Width", &storedWidth) == sbx::IniInt::Read &&
                    sbx::IniReadInt(m_ConfigIniPath, kVideoSection, "Height", &storedHeight) == sbx::IniInt::Read &&
                    storedWidth > 0 && storedHeight > 0;
  if (!keep && res >= 0 && size_t(res) < m_Resolutions.size()) {
    const SResolutionEntry& e = m_Resolutions[size_t(res)];
    values.push_back({kVideoSection, "Width", std::to_string(e.m_Width)});
    values.push_back({kVideoSection, "Height", std::to_string(e.m_Height)});
    if (rate >= 0 && size_t(rate) < e.m_RefreshRates.size())
      values.push_back({kVideoSection, "RefreshRate", std::to_string(e.m_RefreshRates[size_t(rate)])});
  }
  return sbx::IniSetStrings(m_ConfigIniPath, values);
}

// Uses the same values LoadFromConfigFile falls back to for missing keys. Only fields and controls
// change; Config.ini is not written until SaveToConfigFile runs.
void CVideoSettingsDlg::RestoreDefaults() {
  if (!m_pDevprobe) return;
  m_Adapters.SetCurSel(m_Adapters.GetCount() > 0 ? 0 : -1);
  m_CurrentWidth = 1024;
  m_CurrentHeight = 768;
  m_CurrentRefreshRate = 60;
  m_Windowed = 0;
  m_VSync = 1;
  m_WideScreen = 1;
  m_WindowedBox.SetCheck(0);
  m_VSyncBox.SetCheck(1);
  m_WideScreenBox.SetCheck(1);
  m_MultisampleList.SetCurSel(0);
  m_Antialias.SetCheck(0);
  m_MultisampleList.EnableWindow(false);
  // Runs after the fields and the Windowed box are reset, so that the entry nearest to 1024x768 is
  // selected from a list without the windowed extras.
  FillResolutionList();
}

// Each change refills only what depends on it. A click on Windowed rebuilds the resolutions
// because the extra sizes come and go with it; notifications not handled here go to the base
// class.
bool CVideoSettingsDlg::OnCommand(int id, int code, sbx::CWnd* from) {
  if (id == kIdAdapters && code == sbx::kNotifySelChange) FillResolutionList();
  else if (id == kIdResolutions && code == sbx::kNotifySelChange) FillRefreshRateList();
  else if (id == kIdRefreshRates && code == sbx::kNotifySelChange) OnRefreshRateChanged();
  else if (id == kIdAntialias && code == sbx::kNotifyClicked) m_MultisampleList.EnableWindow(m_Antialias.GetCheck() == 1);
  else if (id == kIdWindowed && code == sbx::kNotifyClicked) FillResolutionList();
  else return TabDialogTemplate::OnCommand(id, code, from);
  return true;
}

// AttachToMainDialog already calls this before InitPage fills the lists. Rate lines get their
// words in FillRefreshRateList instead.
bool CVideoSettingsDlg::UpdateTexts() {
  m_AdapterLabel.SetWindowText(Text("DEVICESDESCRIPTION"));
  m_ResolutionLabel.SetWindowText(Text("RESOLUTIONS"));
  m_RefreshLabel.SetWindowText(Text("REFRESHES"));
  m_WindowedBox.SetWindowText(Text("WINDOWED"));
  m_VSyncBox.SetWindowText(Text("VSYNCH"));
  UpdateVersionLabel();
  return true;
}
