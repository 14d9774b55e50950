// RenderLib::ShadowRenderSection: the pass that renders the sun's shadow
// map through the engine's shadow-map manager and hands map and matrix to
// the device for the receiving materials. The race feeds it on the update
// thread: shadow parameters (SetParameters) and the volume to focus on
// (SetFocus) go into the write slot; the synchronisation swaps the slots
// and Render reads the other one. A frame without SetParameters renders
// with the default parameters, a frame without SetFocus unfocused.
//
// Without the world's default light it draws nothing and leaves the
// device's shadow map as it was.
#pragma once

#include <cstdint>

#include "engine/anim/ShadowmapManager.h"
#include "engine/scene/AABoundingBox.h"
#include "engine/scene/SimpleConvexBody.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/SceneEnvSettings.h"
#include "orv/GPlane.h"

namespace RenderLib {

struct ShadowParamSlot {
  uint8_t changed = 0;
  SceneEnvSettings::SShadowParams params;
  ORV::GVector3 focusPoint{0.0f, 0.0f, 0.0f};
  ORV::GVector3 focusDirection{0.0f, 0.0f, 1.0f};
  uint8_t focused = 0;
  ORV::SimpleConvexBody volume;
  ORV::GPlane plane;
};

class ShadowRenderSection : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::ShadowRenderSection;
  static constexpr int32_t kShadowTexture = 15;
  static constexpr int32_t kShadowDepth = 16;
  // The camera field of view below which the depth range is narrowed to
  // the focus plane.
  static constexpr float kNarrowFovDeg = 40.0f;

  unsigned GetClassId() const override { return kClassId; }
  int32_t Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) override;
  int32_t Update(ORV::CCamera* camera, float time, float elapsed) override;
  void Synchronize() override;
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;

  // Update thread.
  void SetParameters(const SceneEnvSettings::SShadowParams& params);
  void SetFocus(const ORV::GVector3& point, const ORV::GVector3& direction, bool focused);

  // The alpha threshold the section's render states give (last ALPHAREF;
  // 16 without one, 255 from 256 up).
  uint8_t AlphaThresholdFromStates() const;
  // The narrowed depth range of a focused slot for the camera: false when
  // the plane misses the view volume (the camera's own range applies).
  static bool FocusDepthRange(const ORV::CCamera& camera, const ORV::GPlane& worldPlane, float& nearOut,
                              float& farOut);

  ORV::CShadowmapManager& GetManager() { return m_oManager; }
  const ShadowParamSlot& GetWriteSlot() const { return m_aSlots[m_iWrite]; }
  const ShadowParamSlot& GetReadSlot() const { return m_aSlots[m_iRead]; }
  const ORV::CAABoundingBox& GetObjectBox() const { return m_oObjectBox; }
  // The last depth-slope pair handed to materials, shared by every shadow
  // section of the process ((-1, -1) before the first).
  static void GetDepthSlopeBias(float& start, float& end);
  static void ResetDepthSlopeBias();

 private:
  void ComputeFocusVolume(ShadowParamSlot& slot, const ORV::CCamera* camera) const;
  void ApplyParameters(const ORV::CCamera* camera);

  ORV::CShadowmapManager m_oManager;
  ORV::CAABoundingBox m_oObjectBox;
  ShadowParamSlot m_aSlots[2];
  int32_t m_iWrite = 0;
  int32_t m_iRead = 1;
  uint8_t m_uRecomputeBox = 0;
};

}  // namespace RenderLib
