// CGraphicSettingsDlg: the graphics page. Eight switches for the game's
// effects, kept in the graphics fields of the game settings record. Any
// non-zero field shows checked; a save writes 1 or 0. The record's reserved
// field is never touched.
#pragma once

#include "Setupbox/TabDialogTemplate.h"
#include "Setupbox/toolkit/Button.h"
#include "Setupbox/toolkit/Static.h"
#include "Setupbox/toolkit/TransparentCheckBox.h"

class CGraphicSettingsDlg : public TabDialogTemplate {
 public:
  enum : int {
    kIdFog = 1031, kIdDepthOfField = 1032, kIdBloom = 1033, kIdWetEffects = 1038, kIdMotionBlur = 1036,
    kIdParticles = 1034, kIdDynamicShadows = 1035, kIdHiResTextures = 1055, kIdPostRender = 1053,
  };
  CGraphicSettingsDlg() : TabDialogTemplate(133) {}

  bool InitPage() override;
  bool SaveToSettingsRecord() override;
  bool LoadFromSettingsRecord() override;
  bool UpdateTexts() override;
  void RestoreDefaults() override;

  sbx::CTransparentCheckBox m_Fog, m_DepthOfField, m_Particles, m_Bloom, m_WetEffects, m_DynamicShadows,
      m_MotionBlur, m_HiResTextures;
  sbx::CTransparentStatic m_PostRender;
  sbx::CTransparentStatic m_Version;

 protected:
  bool CreateControls() override;

 private:
  sbx::CButton m_Frame;
};
