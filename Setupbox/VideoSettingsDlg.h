// CVideoSettingsDlg: the video page. Adapter, resolution, refresh rate,
// windowed mode, vertical sync and anti-aliasing, kept in the "Video
// Configuration" section of Config.ini. The resolution list is the
// adapter's modes filtered by size and shape, with the rates of equal sizes
// merged, a few window sizes added in windowed mode, sorted, and the entry
// nearest the last choice selected.
#pragma once

#include <cstdint>
#include <vector>

#include "Setupbox/TabDialogTemplate.h"
#include "Setupbox/toolkit/ComboBox.h"
#include "Setupbox/toolkit/Static.h"
#include "Setupbox/toolkit/TransparentCheckBox.h"
#include "pl/gfx/adapters.h"

class CVideoSettingsDlg : public TabDialogTemplate {
 public:
  enum : int {
    kIdAdapterLabel = 1021, kIdAdapters = 1011, kIdResolutionLabel = 1022, kIdResolutions = 1012,
    kIdRefreshLabel = 1020, kIdRefreshRates = 1013, kIdAntialias = 1015, kIdMultisample = 1030,
    kIdVSync = 1017, kIdWindowed = 1039, kIdWideScreen = 1035,
  };
  CVideoSettingsDlg();

  bool InitPage() override;
  bool LoadFromConfigFile() override;
  bool SaveToConfigFile() override;
  bool UpdateTexts() override;
  void RestoreDefaults() override;
  bool OnCommand(int id, int code, sbx::CWnd* from) override;

  void FillResolutionList();
  void FillRefreshRateList();
  void OnRefreshRateChanged();
  void AddWindowedResolutions();
  // 0 wide (16:10, 16:9), 1 standard (4:3), 2 any other shape.
  static int ClassifyAspectRatio(int32_t width, int32_t height);

  // Sizes packed as height << 16 | width.
  std::vector<uint32_t> m_AlwaysAccepted;
  std::vector<uint32_t> m_WindowedExtras;
  uint16_t m_CurrentRefreshRate = 0, m_CurrentWidth = 0, m_CurrentHeight = 0;
  int32_t m_VSync = 1, m_Windowed = 0, m_WideScreen = 1;
  // Without a display the back buffer is no display mode: a stored
  // resolution is kept as it stands, not moved to the nearest listed mode.
  bool m_KeepStoredResolution = false;
  // The desktop's mode (replaceable for tests).
  bool (*m_DesktopMode)(pl::gfx::DisplayMode*) = &pl::gfx::GetDesktopMode;

  sbx::CComboBox m_Adapters, m_ResolutionList, m_RefreshList, m_MultisampleList;
  sbx::CTransparentStatic m_AdapterLabel, m_ResolutionLabel, m_RefreshLabel;
  sbx::CTransparentCheckBox m_Antialias, m_VSyncBox, m_WindowedBox, m_WideScreenBox;
  sbx::CTransparentStatic m_Version;

 protected:
  bool CreateControls() override;

 private:
  sbx::CTransparentStatic m_HiddenCaption;
};
