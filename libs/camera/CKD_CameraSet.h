// CKD_CameraSet: a camera that holds child cameras and one current child,
// the camera that really computes the view; sets nest, so the chain of
// current children leads from the root to the active leaf. When the
// current child changes the set may blend from the old view to the new one
// (linearly, or along horizontal or spherical arcs round the bike, with the
// start view kept in the bike's frame so the blend rides along). The last
// four cameras left by PushCamera can be returned to with PopCamera.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/camera/CKD_Camera.h"
#include "orv/GVector.h"

namespace cameralib {

struct SKD_CameraTransition {
  ORV::GVector3 m_vStartEye{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vStartUp{0.0f, 1.0f, 0.0f};
  ORV::GVector3 m_vStartTarget{0.0f, 0.0f, 0.0f};
  float m_fStartFov = 0.0f;
  float m_fElapsed = -1.0f;  // negative: none running
  float m_fDuration = 0.0f;
  int32_t m_iMode = 1;
  int32_t m_iEasing = 1;
  uint8_t m_bVehicleRelative = 1;
};

class CKD_CameraSet : public CKD_Camera {
 public:
  static constexpr uint32_t kMaxChildren = 256;
  static constexpr int kHistory = 4;

  struct SKD_Params : CKD_Camera::SKD_Params {
    CKD_Camera::SKD_Params** psCameras = nullptr;
    uint32_t uiCameraCount = 0;
    uint32_t uiCameraCapacity = 0;
  };

  CKD_CameraSet();
  ~CKD_CameraSet() override;

  void Update(SKD_CameraData& d) override;
  void Activate(SKD_CameraData& d) override;
  void Deactivate(SKD_CameraData& d) override;
  void ApplyBehaviours(SKD_CameraData& d) override;
  CKD_Camera* FindChildByHash(uint32_t hash) override;
  CKD_Camera* FindChild(const char* path) override;
  int32_t GetMode() const override;
  void SetData(SKD_CameraData* data) override;
  void ResolveReferences(CKD_Camera* root) override;
  bool IsSet() const override { return true; }
  void Build() override;

  void SetCurrentIndex(uint32_t index);
  void SelectCamera(CKD_Camera* child);
  void SelectCameraByName(const char* name);
  void SelectNext();
  CKD_Camera* GetCurrentCamera() const;
  uint32_t GetCurrentIndex() const { return m_uCurrent; }
  CKD_Camera* GetActiveLeaf();
  void PushCamera(CKD_Camera* child);
  void PopCamera();
  void AddChild(CKD_Camera* child);
  void DestroyChildren();
  uint32_t GetChildCount() const { return static_cast<uint32_t>(m_oChildren.size()); }
  CKD_Camera* GetChild(uint32_t i) const { return i < m_oChildren.size() ? m_oChildren[i] : nullptr; }
  int IndexOf(const CKD_Camera* child) const;
  const SKD_CameraTransition& GetTransitionState() const { return m_oTransition; }
  CKD_Camera* GetHistory(int i) const { return i >= 0 && i < kHistory ? m_apHistory[i] : nullptr; }
  SKD_CameraData* GetData() const { return m_pData; }

 protected:
  void StartTransition(float duration, int32_t mode);
  void StepTransition(SKD_CameraData& d);

  std::vector<CKD_Camera*> m_oChildren;
  uint32_t m_uCurrent = 0;
  SKD_CameraTransition m_oTransition;
  CKD_Camera* m_apHistory[kHistory] = {};
  SKD_CameraData* m_pData = nullptr;
};

}  // namespace cameralib
