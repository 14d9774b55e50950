// ORV::CMouse: the mouse as an input device object. Its movement and
// buttons are read by the input device layer, never exclusively: the
// pointer is neither grabbed nor hidden for input.
#pragma once

#include "engine/runtime/IInput.h"

namespace ORV {

class ORV_API CMouse : public IInput {
 public:
  // Without a device layer the object stays inactive: Initialize fails and
  // Terminate has nothing to release.
  CMouse() : m_pDevices(nullptr) {}
  explicit CMouse(CDX9InputManager* devices) : m_pDevices(devices) {}
  void Update() override {}
  bool Terminate() override;
  void Retrieve() override {}
  bool Initialize() override;
  bool IsActive() const override { return m_bActive; }

 private:
  CDX9InputManager* m_pDevices;
  bool m_bActive = false;
  bool m_bInitialized = false;
};

}  // namespace ORV
