// Helpers of the camera library's tests: report capture, records built in
// code, a frame record with a bike at a given place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "libs/camera/CKD_Camera.h"
#include "libs/camera/CameraReport.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameratest {

class ReportCapture {
 public:
  ReportCapture() {
    Messages().clear();
    m_old = cameralib::SetCameraReportHook(&Hook);
  }
  ~ReportCapture() { cameralib::SetCameraReportHook(m_old); }
  static std::vector<std::string>& Messages() {
    static std::vector<std::string> s;
    return s;
  }
  bool Contains(const std::string& text) const {
    for (const auto& m : Messages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  static void Hook(const char* function, const char*, const char* message) {
    Messages().push_back(std::string(function) + ": " + message);
  }
  cameralib::CameraReportHook m_old;
};

// A bike at `position` facing +z, moving at `speed` along +z.
inline void PlaceBike(cameralib::SKD_CameraData& d, const ORV::GVector3& position, float speed) {
  d.m_mVehicle = ORV::GMatrix(ORV::IdentityFlag);
  d.m_mVehicle.SetTranslation(position);
  d.m_fSpeed = speed;
  d.m_vVelocity = ORV::GVector3(0.0f, 0.0f, speed);
  d.m_fFrameTime = d.m_fUnscaledFrameTime = 1.0f / 60.0f;
}

inline void ExpectNear(const ORV::GVector3& a, const ORV::GVector3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Owns records and hands out pointer arrays for set and behaviour records.
class RecordStore {
 public:
  template <typename R>
  R* Make(uint32_t classId, const char* name) {
    auto r = std::make_unique<R>();
    r->m_uiClassId = classId;
    if (name) r->SetName(name);
    R* raw = r.get();
    m_oOwned.push_back(std::shared_ptr<void>(r.release(), [](void* p) { delete static_cast<R*>(p); }));
    return raw;
  }
  template <typename R>
  R* MakePlain() {
    auto r = std::make_shared<R>();
    m_oOwned.push_back(r);
    return r.get();
  }
  template <typename P>
  P** Array(const std::vector<P*>& items) {
    auto a = std::shared_ptr<P*[]>(new P*[items.empty() ? 1 : items.size()]);
    for (size_t i = 0; i < items.size(); ++i) a[i] = items[i];
    m_oOwned.push_back(std::shared_ptr<void>(a, a.get()));
    return a.get();
  }

 private:
  std::vector<std::shared_ptr<void>> m_oOwned;
};

}  // namespace cameratest
