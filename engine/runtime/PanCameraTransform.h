// ORV::CPanCameraTransform: the pan camera controller. Held keys and a
// mouse drag slide the camera across its own axes by the pan scaler per
// update, without turning it; the wheel steps the optical zoom.
#pragma once

#include "engine/scene/CameraTransform.h"
#include "orv/GVector.h"

namespace ORV {

class ORV_API CPanCameraTransform : public CCameraTransform {
 public:
  CPanCameraTransform() {}

  bool Initialize(CInputManager& input, const char* file, const char* mapName) override;
  bool Update(CCameraEX& camera, CInputManager& input, float elapsed) override;
  void FrameMove(CCameraEX& camera, float elapsed) override;
  void Reset() override {}
  void OnActivationChanged() override {}

  void SetWindow(int32_t width, int32_t height) {
    m_iWidth = width;
    m_iHeight = height;
  }
  void SetScalers(float pan) { m_fPanScaler = pan; }
  float GetScalers() const { return m_fPanScaler; }
  void SetZoomStep(float step) { m_fZoomStep = step; }
  const GVector3& GetPanInput() const { return m_vPanInput; }

  // The point that moves under the screen offset while staying in the plane
  // through point that faces the camera; point itself when the ray misses
  // that plane.
  GVector3 PanPoint(const GVector3& point, const GVector2& screenOffset, const CCameraEX& camera) const;

 private:
  GVector3 m_vPanInput{0.0f, 0.0f, 0.0f};
  int32_t m_iWidth = 0;
  int32_t m_iHeight = 0;
  float m_fPanScaler = 1.0f;
  float m_fZoomStep = 0.001f;
};

}  // namespace ORV
