// CKD_Behaviour: a post-processor attached to a camera. After the camera
// tree has computed the view, every enabled behaviour of the active cameras
// adjusts the frame's record (eye, target, field of view, near distance).
// Behaviours are built by the behaviour factory from parameter records that
// stay owned by whoever loaded them.
#pragma once

#include <cstdint>

namespace cameralib {

struct SKD_CameraData;

class CKD_Behaviour {
 public:
  static constexpr int kNameSize = 128;

  // The parameter head every behaviour record starts with.
  struct SKD_Params {
    SKD_Params();
    // Stores the name's hash and a copy of the name; a name that does not
    // fit (with its terminator) in the field is cut to 127 characters and
    // reported.
    void SetName(const char* name);

    uint32_t m_uiClassId = 0;
    char m_szName[kNameSize] = {};
    uint32_t m_uiNameHash = 0;
  };

  CKD_Behaviour() = default;
  virtual ~CKD_Behaviour() = default;
  CKD_Behaviour(const CKD_Behaviour&) = delete;
  CKD_Behaviour& operator=(const CKD_Behaviour&) = delete;

  virtual void SetParams(const SKD_Params* params) { m_pParams = params; }
  virtual void Apply(SKD_CameraData& d) = 0;
  virtual void Reset(SKD_CameraData&) {}
  virtual void OnDeactivate(SKD_CameraData&) {}
  virtual void Notify() {}

  uint32_t GetClassId() const { return m_pParams ? m_pParams->m_uiClassId : 0; }
  const SKD_Params* GetParams() const { return m_pParams; }
  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool on) { m_bEnabled = on; }

 protected:
  const SKD_Params* m_pParams = nullptr;
  bool m_bEnabled = true;
};

}  // namespace cameralib
