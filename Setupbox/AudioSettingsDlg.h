// CAudioSettingsDlg: the audio page. Mute, the number of voices and the
// speaker layout, with the sound output, kept in the "Audio Configuration"
// section of Config.ini. The output list is filled from the device lists
// but stays hidden; without any output the mute box is forced on for that
// run alone (the stored choice is written back as it was).
#pragma once

#include "Setupbox/ComboBoxWithDescription.h"
#include "Setupbox/TabDialogTemplate.h"
#include "Setupbox/toolkit/Static.h"
#include "Setupbox/toolkit/TransparentCheckBox.h"

class CAudioSettingsDlg : public TabDialogTemplate {
 public:
  enum : int {
    kIdMute = 1042, kIdVoicesLabel = 1028, kIdVoices = 1027, kIdSpeakersLabel = 1057, kIdSpeakers = 1056,
    kIdDeviceLabel = 1043, kIdDevices = 1040, kIdDescription = 1031, kIdSpareDescription = 1041,
  };
  CAudioSettingsDlg() : TabDialogTemplate(131) {}

  bool InitPage() override;
  bool LoadFromConfigFile() override;
  bool SaveToConfigFile() override;
  bool UpdateTexts() override;
  void RestoreDefaults() override;
  bool OnCommand(int id, int code, sbx::CWnd* from) override;
  // Forces mute without an output; else the lists follow the mute box.
  void UpdateAudioControls();

  CKD_ComboBoxWithDescription m_Voices, m_Devices, m_Speakers;
  sbx::CTransparentStatic m_DeviceLabel, m_VoicesLabel;
  sbx::CTransparentCheckBox m_Mute;
  sbx::CTransparentStatic m_SpeakersLabel, m_Version;

 protected:
  bool CreateControls() override;

 private:
  bool NoAudioDevice() const;
  sbx::CStatic m_Description, m_SpareDescription;
  // What Config.ini held (or the defaults): kept while no output exists.
  bool m_bStoredMute = false;
  int m_iStoredDevice = 0;
};
