// CKD_OrbitInput: the orbit camera's actions read from the engine input
// manager's "OrbitScript" map (loaded from "Data\OrbitScript.tml" for the
// first player when it is not there yet, and unloaded again when this
// input goes).
#pragma once

#include <cstdint>

#include "libs/camera/IKD_CameraInput.h"

namespace ORV {
class CInputManager;
}

class CKD_OrbitInput : public cameralib::IKD_CameraInput {
 public:
  static constexpr const char* kMapFile = "Data\\OrbitScript.tml";
  static constexpr const char* kMapName = "OrbitScript";

  explicit CKD_OrbitInput(ORV::CInputManager* manager);
  ~CKD_OrbitInput() override;
  CKD_OrbitInput(const CKD_OrbitInput&) = delete;
  CKD_OrbitInput& operator=(const CKD_OrbitInput&) = delete;

  int32_t GetActionValue(uint64_t actionHash) const override;
  bool HasMap() const { return m_iMap >= 0; }

 private:
  ORV::CInputManager* m_pManager;
  int m_iMap = -1;
  bool m_bLoadedHere = false;
};
