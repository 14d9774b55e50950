// ORV::CKeyboard: the keyboard as an input device object. Its keys are
// read by the input device layer; Initialize opens the device there and
// Terminate closes it.
#pragma once

#include "engine/runtime/IInput.h"

namespace ORV {

class ORV_API CKeyboard : public IInput {
 public:
  // Without a device layer the object stays inactive: Initialize fails and
  // Terminate has nothing to release.
  CKeyboard() : m_pDevices(nullptr) {}
  explicit CKeyboard(CDX9InputManager* devices) : m_pDevices(devices) {}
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
