/*
 * Copies the cameras' after-effect records into the render library's parameter structs, field by
 * field. Each call looks its target object up afresh through m_pWorld, so it returns quietly when
 * the world or that object is absent. Most setters write straight into the reference taken from
 * UpdateSide(), while depth of field and flare fill a local struct and pass it to SetParameters.
 * Flags are compared with zero on the way, so a value such as 2 arrives as true.
 */
#include "gamelib/race/CKD_RaceAfterEffects.h"

#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CKD_Bloom.h"
#include "gamelib/renderlib/CKD_DepthOfField.h"
#include "gamelib/renderlib/CKD_DropManager.h"
#include "gamelib/renderlib/CKD_Flare.h"
#include "gamelib/renderlib/CKD_Fog.h"
#include "gamelib/renderlib/CKD_MotionBlur.h"

void CKD_RaceAfterEffects::SetMotionBlur(const cameralib::SKD_MotionBlurParams& p) {
  RenderLib::CKD_MT_MotionBlur* blur = m_pWorld ? m_pWorld->GetMotionBlurObject() : nullptr;
  if (!blur) return;
  // The reference aliases the object's own update-side parameters, so each assignment takes effect
  // there directly and no commit call follows. Binding a copy instead would lose the settings.
  RenderLib::CKD_MotionBlur::SKD_Params& out = blur->UpdateSide().m_oParams;
  out.m_bActive = p.m_bActive != 0;
  out.m_fStrenght = p.m_fStrenght;
  out.m_bSmooth = p.m_bSmooth != 0;
  out.m_fSmoothness = p.m_fSmoothness;
}

void CKD_RaceAfterEffects::RequestMotionBlurReset() {
  // The reset is a request to the blur object, not a parameter, so the strength and smoothness set
  // earlier are left alone here.
  if (RenderLib::CKD_MT_MotionBlur* blur = m_pWorld ? m_pWorld->GetMotionBlurObject() : nullptr) blur->RequestReset();
}

void CKD_RaceAfterEffects::SetBloom(const cameralib::SKD_BloomParams& p) {
  RenderLib::CKD_MT_Bloom* bloom = m_pWorld ? m_pWorld->GetBloomObject() : nullptr;
  if (!bloom) return;
  // Only the members assigned below change; the rest of the live struct is left as it stands.
  RenderLib::CKD_Bloom::SKD_Params& out = bloom->UpdateSide().m_oParams;
  out.m_bBloomEnable = p.m_bBloomEnable != 0;
  out.m_bUserSourceEnabled = p.m_bUserSourceEnabled != 0;
  out.m_fUserSourceMultiplier = p.m_fUserSourceMultiplier;
  out.m_BloomStart = p.m_BloomStart;
  out.m_BloomExp = p.m_BloomExp;
  out.m_BloomDesat = p.m_BloomDesat;
  out.m_BlurSize = p.m_BlurSize;
  out.m_BlurStrength = p.m_BlurStrength;
  out.m_bCLUTEnable = p.m_bCLUTEnable != 0;
  out.m_fCLUTLuminosity = p.m_fCLUTLuminosity;
  out.m_fCLUTContrast = p.m_fCLUTContrast;
  out.m_fCLUTGammaLight = p.m_fCLUTGammaLight;
  out.m_fCLUTGammaNoLight = p.m_fCLUTGammaNoLight;
  out.m_fCLUTDesat = p.m_fCLUTDesat;
}

void CKD_RaceAfterEffects::SetFog(const cameralib::SKD_FogParams& p) {
  RenderLib::CKD_MT_Fog* fog = m_pWorld ? m_pWorld->GetFogObject() : nullptr;
  if (!fog) return;
  RenderLib::CKD_Fog::SKD_Params& out = fog->UpdateSide().m_oParams;
  out.m_bActive = p.m_bActive != 0;
  out.m_cSunSideColor = p.m_cSunSideColor;
  out.m_cDarkSideColor = p.m_cDarkSideColor;
  out.m_fDensity = p.m_fDensity;
  out.m_fStrength = p.m_fStrength;
}

void CKD_RaceAfterEffects::SetDrops(const cameralib::SKD_DropParams& p) {
  RenderLib::CKD_MT_DropManager* drops = m_pWorld ? m_pWorld->GetDropObject() : nullptr;
  if (!drops) return;
  RenderLib::CKD_DropManager::SKD_Params& out = drops->UpdateSide().m_oParams;
  out.m_fSpeedExitFactor = p.m_fSpeedExitFactor;
  out.m_fViscousFritction = p.m_fViscousFritction;
  out.m_fInclinationNewDrops = p.m_fInclinationNewDrops;
  out.m_fSpeedNewDrops = p.m_fSpeedNewDrops;
  out.m_fStillNewDrops = p.m_fStillNewDrops;
  out.m_fSplashNewDrops = p.m_fSplashNewDrops;
  out.m_fMaxSize = p.m_fMaxSize;
  out.m_fMinSize = p.m_fMinSize;
  out.m_fMaxSquaredSpeed = p.m_fMaxSquaredSpeed;
  out.m_fMinSquaredSpeed = p.m_fMinSquaredSpeed;
  out.m_fMaxSquaredStep = p.m_fMaxSquaredStep;
  out.m_fGravity = p.m_fGravity;
  out.m_fAirDensity = p.m_fAirDensity;
  out.m_bDoUpdate = p.m_bDoUpdate != 0;
  out.m_bDoRender = p.m_bDoRender != 0;
  out.m_bDoDropBorn = p.m_bDoDropBorn != 0;
  out.m_bKillAllOnReset = p.m_bKillAllOnReset != 0;
  out.m_fAlpha = p.m_fAlpha;
  out.m_fSpecularExp = p.m_fSpecularExp;
  out.m_fSpecularPower = p.m_fSpecularPower;
  out.m_fNormalPersistence = p.m_fNormalPersistence;
  out.m_fAlphaPersistence = p.m_fAlphaPersistence;
  out.m_fDistortionConstant = p.m_fDistortionConstant;
  out.m_fNoise = p.m_fNoise;
}

void CKD_RaceAfterEffects::SetDropEye(const ORV::GVector3& eye) {
  // The eye goes through the manager's own setter and not through m_oParams, so SetDrops and
  // SetDropEye can be called in either order without overwriting each other's fields.
  if (RenderLib::CKD_MT_DropManager* drops = m_pWorld ? m_pWorld->GetDropObject() : nullptr)
    drops->SetEyePosition(eye);
}

void CKD_RaceAfterEffects::SetDepthOfField(const cameralib::SKD_DofParams& p) {
  RenderLib::CKD_MT_DepthOfField* dof = m_pWorld ? m_pWorld->GetDofObject() : nullptr;
  if (!dof) return;
  // This is a copy, not a reference as in the other setters. Starting from the current values lets
  // the members the camera record lacks survive when SetParameters receives the whole struct.
  RenderLib::CKD_DepthOfField::SKD_Params params = dof->UpdateSide().m_oParams;
  params.m_bActive = p.m_bActive != 0;
  params.m_fExponent = p.m_fExponent;
  params.m_fMaxCoC = p.m_fMaxCoC;
  params.m_fDefaultZFocus = p.m_fDefaultZFocus;
  dof->SetParameters(params);
}

void CKD_RaceAfterEffects::SetFlare(const cameralib::SKD_FlareConfiguration& c) {
  RenderLib::CKD_MT_Flare* flare = m_pWorld ? m_pWorld->GetFlareObject() : nullptr;
  if (!flare) return;
  // Unlike depth of field, this starts from a fresh configuration. A member added to the struct
  // and not assigned here would therefore not be carried over from the flare object's present
  // state.
  RenderLib::CKD_Flare::SKD_Configuration out;
  out.m_bGlowActive = c.m_bGlowActive != 0;
  out.m_bFlaresActive = c.m_bFlaresActive != 0;
  out.m_fFadeTime = c.m_fFadeTime;
  out.m_fOccluderSize = c.m_fOccluderSize;
  out.m_vSunOffset = c.m_vSunOffset;
  flare->SetParameters(out);
}
