#include "libs/camera/AfterEffectParams.h"

namespace cameralib {

void SKD_DropParams::SetDefaults() {
  m_fSpeedExitFactor = 0.5f;
  m_fViscousFritction = 0.9f;
  m_fInclinationNewDrops = 0.2f;
  m_fSpeedNewDrops = 0.3f;
  m_fStillNewDrops = 0.1f;
  m_fSplashNewDrops = 0.5f;
  m_fMaxSize = 0.05f;
  m_fMinSize = 0.01f;
  m_fMaxSquaredSpeed = 400.0f;
  m_fMinSquaredSpeed = 1.0f;
  m_fMaxSquaredStep = 0.01f;
  m_fGravity = 9.81f;
  m_fAirDensity = 1.2f;
  m_bDoUpdate = 0;
  m_bDoRender = 0;
  m_bDoDropBorn = 0;
  m_bKillAllOnReset = 1;
  m_fAlpha = 0.8f;
  m_fSpecularExp = 16.0f;
  m_fSpecularPower = 0.5f;
  m_fNormalPersistence = 0.9f;
  m_fAlphaPersistence = 0.9f;
  m_fDistortionConstant = 0.02f;
  m_fNoise = 0.1f;
}

void SKD_DofParams::SetDefaults() {
  m_bActive = 0;
  m_fExponent = 1.0f;
  m_fMaxCoC = 4.0f;
  m_fDefaultZFocus = 10.0f;
  m_vFocusPoint = ORV::GVector3(0.0f, 0.0f, 0.0f);
}

void SKD_FogParams::SetDefaults() {
  m_bActive = 0;
  m_cSunSideColor = 0xFFFFFFFFu;
  m_cDarkSideColor = 0xFF808080u;
  m_fDensity = 0.001f;
  m_fStrength = 1.0f;
}

void SKD_BloomParams::SetDefaults() {
  // The render pipeline's own bloom: a bundle that names no key glows as the
  // pipeline would on its own. The blur step is in texture coordinates; a
  // step of 1 spread every glow across the whole picture.
  m_bBloomEnable = 0;
  m_bUserSourceEnabled = 0;
  m_fUserSourceMultiplier = 1.0f;
  m_BloomStart = 0.67f;
  m_BloomExp = 2.0f;
  m_BloomDesat = 0.6f;
  m_BlurSize = 0.007f;
  m_BlurStrength = 3.0f;
  m_bCLUTEnable = 0;
  m_fCLUTLuminosity = 0.0f;
  m_fCLUTContrast = 1.1f;
  m_fCLUTGammaLight = 1.3f;
  m_fCLUTGammaNoLight = 1.0f;
  m_fCLUTDesat = 0.1f;
}

void SKD_MotionBlurParams::SetDefaults() {
  m_bActive = 0;
  m_fStrenght = 0.5f;
  m_bSmooth = 1;
  m_fSmoothness = 0.5f;
}

void SKD_FlareConfiguration::SetDefaults() {
  m_bGlowActive = 0;
  m_bFlaresActive = 0;
  m_fFadeTime = 0.25f;
  m_fOccluderSize = 1.0f;
  m_vSunOffset = ORV::GVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace cameralib
