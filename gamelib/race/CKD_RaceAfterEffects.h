// CKD_RaceAfterEffects: where the race cameras' after-effect settings go.
// Each call writes the update-side copy of the race world's parameter
// object of its kind (bloom, fog, motion blur, water drops, depth of
// field, the sun flare) at once; the after-effect sections hand them to the
// render thread at the next synchronisation. The members the cameras' records do not carry
// (bloom's overall switch, fog height falloff and threshold, the focus
// half-life) keep the values the world's objects hold. Without a world,
// or before the world has made its objects, every call does nothing.
#pragma once

#include "libs/camera/AfterEffectParams.h"

namespace RenderLib {
class Base3dWorld;
}

class CKD_RaceAfterEffects : public cameralib::IKD_AfterEffectSink {
 public:
  // Not held: the race clears it before the world goes.
  void SetWorld(RenderLib::Base3dWorld* world) { m_pWorld = world; }
  RenderLib::Base3dWorld* GetWorld() const { return m_pWorld; }

  void SetMotionBlur(const cameralib::SKD_MotionBlurParams& params) override;
  void RequestMotionBlurReset() override;
  void SetBloom(const cameralib::SKD_BloomParams& params) override;
  void SetFog(const cameralib::SKD_FogParams& params) override;
  void SetDrops(const cameralib::SKD_DropParams& params) override;
  void SetDropEye(const ORV::GVector3& eye) override;
  void SetDepthOfField(const cameralib::SKD_DofParams& params) override;
  void SetFlare(const cameralib::SKD_FlareConfiguration& config) override;

 private:
  RenderLib::Base3dWorld* m_pWorld = nullptr;
};
