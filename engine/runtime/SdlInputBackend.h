// The input backend over the platform's devices (pl/gfx/input.h): the
// engine's input device layer reads SDL2's keyboard, mouse, game
// controllers and joysticks through it.
#pragma once

#include "engine/runtime/InputBackend.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CSdlInputBackend : public IInputBackend {
 public:
  bool Start() override;
  void Stop() override;
  void Snapshot() override;
  bool OpenKeyboard() override;
  void CloseKeyboard() override {}
  bool ReadKeyboard(uint8_t keys[kKeyboardKeyCount]) override;
  bool OpenMouse() override;
  void CloseMouse() override {}
  bool ReadMouse(SMouseRead* out) override;
  bool ReadCursor(int32_t* x, int32_t* y) override;
  bool GetControllerCapabilities(int user, bool* wheel) override;
  bool GetControllerState(int user, SControllerRead* out) override;
  bool SetControllerVibration(int user, uint16_t left, uint16_t right) override;
  void EnumerateJoysticks(CGrowableArray<SJoystickInfo>& out) override;
  bool OpenJoystick(uint32_t id, int deadZone) override;
  bool AcquireJoystick(uint32_t id) override;
  bool ReadJoystick(uint32_t id, SJoystickRead* out) override;
  bool CreateJoystickEffect(uint32_t id) override;
  bool SetJoystickEffect(uint32_t id, int32_t x, int32_t y, int32_t magnitude) override;
  void CloseJoystick(uint32_t id) override;

 private:
  bool m_bStarted = false;
};

// The backend the input manager uses when none was given.
IInputBackend* CreatePlatformInputBackend();
void DestroyPlatformInputBackend(IInputBackend* backend);

}  // namespace ORV
