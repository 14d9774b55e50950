#include "libs/camera/AfterEffectParams.h"

namespace cameralib {

// Every record starts from the render pipeline's own values: a key a
// camera script leaves out draws as the pipeline would by itself. The
// pipeline keeps its own copy (RenderLib's SetDefaults); the race's view
// tests hold the two equal key by key.

void SKD_DropParams::SetDefaults() {
  m_fSpeedExitFactor = 6.0f;
  m_fViscousFritction = 0.95f;
  m_fInclinationNewDrops = 5.0f;
  m_fSpeedNewDrops = 5.0f;
  m_fStillNewDrops = 5.0f;
  m_fSplashNewDrops = 10.0f;
  m_fMaxSize = 2.0f;
  m_fMinSize = 0.3f;
  m_fMaxSquaredSpeed = 0.3f;
  m_fMinSquaredSpeed = 0.000005f;
  m_fMaxSquaredStep = 0.00007f;
  m_fGravity = 0.2f;
  m_fAirDensity = 1.0f;
  m_bDoUpdate = 0;
  m_bDoRender = 0;
  m_bDoDropBorn = 0;
  m_bKillAllOnReset = 0;
  m_fAlpha = 1.0f;
  m_fSpecularExp = 50.0f;
  m_fSpecularPower = 0.8f;
  m_fNormalPersistence = 0.05f;
  m_fAlphaPersistence = 0.1f;
  m_fDistortionConstant = 0.2f;
  m_fNoise = 0.008f;
}

void SKD_DofParams::SetDefaults() {
  // The blur's shape and its largest circle (in pixels) are scripts' to
  // set: at these values the depth of field hardly blurs.
  m_bActive = 0;
  m_fExponent = 0.01f;
  m_fMaxCoC = 0.1f;
  m_fDefaultZFocus = 20.0f;
  m_vFocusPoint = ORV::GVector3(0.0f, 0.0f, 0.0f);
}

void SKD_FogParams::SetDefaults() {
  // Colours in the engine colour's byte order: bytes (200, 3, 0, 255) on
  // the sun's side, (40, 0, 50, 255) away from it.
  m_bActive = 0;
  m_cSunSideColor = 0xFF0003C8u;
  m_cDarkSideColor = 0xFF320028u;
  m_fDensity = 0.01f;
  m_fStrength = 1.0f;
}

void SKD_BloomParams::SetDefaults() {
  // The blur step is in texture coordinates; a step of 1 spread every glow
  // across the whole picture.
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
  m_fStrenght = 0.2f;
  m_bSmooth = 1;
  m_fSmoothness = 0.1f;
}

void SKD_FlareConfiguration::SetDefaults() {
  m_bGlowActive = 0;
  m_bFlaresActive = 0;
  m_fFadeTime = 3.0f;
  m_fOccluderSize = 0.03f;
  m_vSunOffset = ORV::GVector3(0.0f, 200.0f, -1026.0f);
}

}  // namespace cameralib
