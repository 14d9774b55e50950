// ORV::CDX9InputManager: the engine's one input device layer, over the
// platform's devices (an IInputBackend). It keeps the keyboard and mouse
// state and one record per pad, common-layout pads first, polls them all
// once per update, and answers the state of any button of the button table
// by the rules the action maps are written against: keys 127 or 0, mouse
// movement and screen position, pad axes in -127..127, the first hat's four
// directions, buttons, triggers and the split halves of the axes.
//
// Pads found when the game registers them stay in the list; an unplugged
// pad stays as disconnected and reconnects through its poll. New
// controllers are only found by registering pads again.
#pragma once

#include <cstdint>

#include "engine/render/EngineTypes.h"
#include "engine/runtime/InputData.h"
#include "engine/runtime/JoyState.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CDX9InputManager {
 public:
  // The backend is not owned.
  explicit CDX9InputManager(IInputBackend* backend);
  virtual ~CDX9InputManager();

  // Starts the backend; false when it could not (every read stays cleared).
  virtual bool Initialize();
  virtual void Terminate();

  // Creates the devices of a kind: keyboard and mouse answer whether the
  // device exists; pads build the pad list again and answer its size.
  unsigned EnumerateAndCreateDevices(eEngineInputDevice kind);
  void ReleaseKeyboard();
  void ReleaseMouse();
  bool HasKeyboard() const { return m_bKeyboard; }
  bool HasMouse() const { return m_bMouse; }

  // Main thread, once per frame: the backend takes its snapshot.
  void Snapshot();
  // Polls every device (once per update).
  void FillInput();

  int GetButtonState(const SInputDataFormat* button, int padIndex) const;

  unsigned GetPadCount() const { return m_pads.size(); }
  // Null for an index beyond the list.
  const SJoyState* GetPad(int index) const;
  bool IsPadConnected(int index) const;
  // false when the pad does not exist.
  bool InnerSetMotors(int pad, unsigned count, const float* speeds);
  void StopMotors(int pad);

  IInputBackend* GetBackend() const { return m_pBackend; }

  // The normalised thumb value of a common-layout pad's stick.
  static float NormaliseThumb(int16_t value, uint16_t deadZone);

 private:
  void PollController(SJoyState& pad);
  void PollJoystick(SJoyState& pad);
  void ClearPads();

  IInputBackend* m_pBackend;
  bool m_bStarted;
  bool m_bKeyboard;
  bool m_bMouse;
  uint8_t m_keys[kKeyboardKeyCount];
  SMouseRead m_mouse;
  int32_t m_cursorX, m_cursorY;
  CGrowableArray<SJoyState> m_pads;
};

}  // namespace ORV
