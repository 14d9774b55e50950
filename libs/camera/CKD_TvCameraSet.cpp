/*
 * Chooses the active TV camera of the set from the id in the frame data, then lets the base class
 * update the view. An id that no child carries is reported and leaves the current index unchanged.
 * Children of another class are reported and passed over.
 */
#include "libs/camera/CKD_TvCameraSet.h"

#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/camera/CameraReport.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_TvCameraSet::Update(SKD_CameraData& d) {
  CKD_Camera* current = GetCurrentCamera();
  if (current && current->GetClassId() != ClassIds::TvCamera()) {
    CameraReport("cameralib::CKD_TvCameraSet::Update", "poCurrentCamera->GetClassId() == CKD_TvCamera::CLASS_ID",
                 "Only CKD_TvCamera can be in a CKD_TvCameraSet");
    // With current nulled, c becomes -1 below, so an id of 0 or more starts a search.
    current = nullptr;
  }
  if (!m_bHold) {
    const int32_t id = d.m_iTvCameraId;
    if (id < 0) return;  // off every stretch: the record keeps the last view
    const int32_t c = current ? static_cast<CKD_TvCamera*>(current)->GetId() : -1;
    if (c != id) {
      uint32_t i = 0;
      for (; i < m_oChildren.size(); ++i) {
        CKD_Camera* child = m_oChildren[i];
        if (child->GetClassId() != ClassIds::TvCamera()) {
          CameraReport("cameralib::CKD_TvCameraSet::Update", "(*it)->GetClassId() == CKD_TvCamera::CLASS_ID",
                       "Only a CKD_TvCamera can be in a CKD_TvCameraSet");
          continue;
        }
        if (static_cast<CKD_TvCamera*>(child)->GetId() == id) break;
      }
      if (i < m_oChildren.size())
        SetCurrentIndex(i);
      else
        CameraReport("cameralib::CKD_TvCameraSet::Update", "it < end",
                     "Cannot find the tv camera referenced by the spline");
    }
  }
  // A held set gets here even with a negative id, because the early return sits inside the unheld
  // branch.
  CKD_CameraSet::Update(d);
}

}  // namespace cameralib
