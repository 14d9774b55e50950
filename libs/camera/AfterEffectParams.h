// The after-effect parameter records the cameras hand to the render
// pipeline (water drops, depth of field, fog, bloom with its colour
// look-up, motion blur, flare), their defaults and the sinks a pipeline
// exposes for them. No pipeline reads the sinks yet: until one exists they
// are plain records that accept the configurations and draw nothing.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

namespace cameralib {

struct SKD_DropParams {
  float m_fSpeedExitFactor, m_fViscousFritction, m_fInclinationNewDrops, m_fSpeedNewDrops, m_fStillNewDrops,
      m_fSplashNewDrops, m_fMaxSize, m_fMinSize, m_fMaxSquaredSpeed, m_fMinSquaredSpeed, m_fMaxSquaredStep;
  float m_fGravity, m_fAirDensity;
  uint8_t m_bDoUpdate, m_bDoRender, m_bDoDropBorn, m_bKillAllOnReset;
  float m_fAlpha, m_fSpecularExp, m_fSpecularPower, m_fNormalPersistence, m_fAlphaPersistence,
      m_fDistortionConstant, m_fNoise;
  void SetDefaults();
};

struct SKD_DofParams {
  uint8_t m_bActive;
  float m_fExponent, m_fMaxCoC, m_fDefaultZFocus;
  ORV::GVector3 m_vFocusPoint;  // written by the animated cameras
  void SetDefaults();
};

struct SKD_FogParams {
  uint8_t m_bActive;
  uint32_t m_cSunSideColor, m_cDarkSideColor;
  float m_fDensity, m_fStrength;
  void SetDefaults();
};

struct SKD_BloomParams {
  uint8_t m_bBloomEnable, m_bUserSourceEnabled;
  float m_fUserSourceMultiplier, m_BloomStart, m_BloomExp, m_BloomDesat, m_BlurSize, m_BlurStrength;
  uint8_t m_bCLUTEnable;
  float m_fCLUTLuminosity, m_fCLUTContrast, m_fCLUTGammaLight, m_fCLUTGammaNoLight, m_fCLUTDesat;
  void SetDefaults();
};

struct SKD_MotionBlurParams {
  uint8_t m_bActive;
  float m_fStrenght;
  uint8_t m_bSmooth;
  float m_fSmoothness;
  void SetDefaults();
};

struct SKD_FlareConfiguration {
  uint8_t m_bGlowActive, m_bFlaresActive;
  float m_fFadeTime, m_fOccluderSize;
  ORV::GVector3 m_vSunOffset;
  void SetDefaults();
};

// Double-buffered sinks: the update side writes entry m_uWriteIndex.
template <typename T>
struct TKD_DoubleSink {
  T m_aEntries[2];
  uint32_t m_uWriteIndex = 0;
  T& Current() { return m_aEntries[m_uWriteIndex & 1u]; }
};

struct SKD_MotionBlurSink : TKD_DoubleSink<SKD_MotionBlurParams> {
  uint8_t m_bResetHistory = 0;  // raised on camera cuts
};
struct SKD_DropSink : TKD_DoubleSink<SKD_DropParams> {
  ORV::GVector3 m_vEye{0.0f, 0.0f, 0.0f};  // the eye at the last camera activation
};
using SKD_FogSink = TKD_DoubleSink<SKD_FogParams>;
using SKD_BloomSink = TKD_DoubleSink<SKD_BloomParams>;

}  // namespace cameralib
