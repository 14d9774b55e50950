// The engine's input manager as far as the facade needs it today: the
// registry of input devices the application asked for. Devices themselves
// (keyboard, mouse, pads and their action maps) come with the input system;
// until then no device can be created.
#pragma once

#include <cstdint>

#include "engine/render/EngineTypes.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CInputManager {
 public:
  CInputManager();
  ~CInputManager();

  // Creates a device of the kind; false when none could be made.
  bool CreateDevice(eEngineInputDevice kind);
  // Polls the devices and updates the action maps (once per update).
  void Update();
  // Terminates every device, then releases them.
  void TerminateDevices();
  void ReleaseDevices();
  bool IsPollingOn() const { return m_bPolling; }
  void SetPolling(bool on) { m_bPolling = on; }
  unsigned GetDeviceCount() const { return m_uDevices; }

 private:
  bool m_bPolling;
  unsigned m_uDevices;
};

}  // namespace ORV
