/*
 * Builds cameras from the records of other cameras in the tree. Paths can be looked up only once
 * those cameras exist, so ResolveReferences stores the records it finds and then runs Build a
 * second time. The base Build destroys the old children first, which keeps the set's own cameras
 * from appearing twice.
 */
#include "libs/camera/CKD_CameraReferenceSet.h"

#include "libs/camera/CKD_CameraFactory.h"
#include "libs/camera/CameraReport.h"

namespace cameralib {

void CKD_CameraReferenceSet::ResolveReferences(CKD_Camera* root) {
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  uint32_t n = 0;
  if (p && p->m_apsReferences) {
    n = p->m_uiReferenceCount < kMaxReferences ? p->m_uiReferenceCount : kMaxReferences;
    for (uint32_t i = 0; i < n; ++i) {
      const SKD_Reference* ref = p->m_apsReferences[i];
      CKD_Camera* found = nullptr;
      if (ref && root) {
        char path[kPathSize];
        CopyBoundedName(path, kPathSize, ref->szCameraPath);
        found = root->FindChild(path);
      }
      if (found)
        m_apResolved[i] = found->GetParams();
      else
        CameraReport("cameralib::CKD_CameraReferenceSet::ResolveReferences", "poCamera",
                     "Cannot resolve the reference");
    }
  }
  // Slots past the count are cleared, or Build would create cameras for them from an earlier call.
  for (uint32_t i = n; i < kMaxReferences; ++i) m_apResolved[i] = nullptr;
  Build();
  if (m_pData) SetData(m_pData);
}

void CKD_CameraReferenceSet::Build() {
  CKD_CameraSet::Build();
  for (const CKD_Camera::SKD_Params* r : m_apResolved)
    if (r)
      if (CKD_Camera* c = CKD_CameraFactory::Get().Create(r)) AddChild(c);
}

}  // namespace cameralib
