// CKD_CameraReferenceSet: a set of fresh cameras built from the records of
// cameras found elsewhere in the tree by path (resolved once the whole tree
// is built), so the same camera settings can appear under several sets.
#pragma once

#include "libs/camera/CKD_CameraSet.h"

namespace cameralib {

class CKD_CameraReferenceSet : public CKD_CameraSet {
 public:
  static constexpr uint32_t kMaxReferences = 32;
  static constexpr int kPathSize = 256;

  struct SKD_Reference {
    char szCameraPath[kPathSize] = {};
  };
  struct SKD_Params : CKD_CameraSet::SKD_Params {
    uint32_t m_uiReferenceCount = 0;
    SKD_Reference** m_apsReferences = nullptr;
  };

  void ResolveReferences(CKD_Camera* root) override;
  void Build() override;

  const CKD_Camera::SKD_Params* GetResolved(uint32_t i) const { return i < kMaxReferences ? m_apResolved[i] : nullptr; }

 private:
  const CKD_Camera::SKD_Params* m_apResolved[kMaxReferences] = {};
};

}  // namespace cameralib
