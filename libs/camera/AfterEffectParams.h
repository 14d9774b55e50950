// The after-effect parameter records the cameras hand to the render
// pipeline (water drops, depth of field, fog, bloom with its colour
// look-up, motion blur, flare), their defaults, and the sink the pipeline
// gives the cameras: the race's implementation writes the update-side
// copies of the race world's after-effect parameter objects.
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

// Where the active camera's settings go every frame. Every call is made on
// the update thread.
class IKD_AfterEffectSink {
 public:
  virtual ~IKD_AfterEffectSink() = default;
  virtual void SetMotionBlur(const SKD_MotionBlurParams& params) = 0;
  // A camera cut or activation: the blur must not smear across it.
  virtual void RequestMotionBlurReset() = 0;
  virtual void SetBloom(const SKD_BloomParams& params) = 0;
  virtual void SetFog(const SKD_FogParams& params) = 0;
  virtual void SetDrops(const SKD_DropParams& params) = 0;
  // The eye of a newly active camera (the drops restart from it).
  virtual void SetDropEye(const ORV::GVector3& eye) = 0;
  // The depth of field's settings; its focus point is the race's.
  virtual void SetDepthOfField(const SKD_DofParams& params) = 0;
  virtual void SetFlare(const SKD_FlareConfiguration& config) = 0;
};

}  // namespace cameralib
