// Window messages as the engine's windowing layer delivers them: the codes
// of the classic desktop message set, so that application hooks (engine
// callback 4) can switch on familiar numbers whatever the windowing system.
#pragma once

#include <cstdint>

#include "orv/OrvExport.h"

namespace ORV {

enum : uint32_t {
  kWM_Size = 0x0005,
  kWM_Activate = 0x0006,
  kWM_SetFocus = 0x0007,
  kWM_KillFocus = 0x0008,
  kWM_Close = 0x0010,
  kWM_Quit = 0x0012,
  kWM_ActivateApp = 0x001C,
  kWM_KeyDown = 0x0100,
  kWM_KeyUp = 0x0101,
  kWM_Char = 0x0102,
  kWM_SysKeyDown = 0x0104,
  kWM_SysKeyUp = 0x0105,
  kWM_MouseMove = 0x0200,
  kWM_LButtonDown = 0x0201,
  kWM_LButtonUp = 0x0202,
  kWM_RButtonDown = 0x0204,
  kWM_RButtonUp = 0x0205,
  kWM_MButtonDown = 0x0207,
  kWM_MButtonUp = 0x0208,
  kWM_MouseWheel = 0x020A,
  kWM_XButtonDown = 0x020B,
  kWM_XButtonUp = 0x020C,
};

// Virtual key codes carried by the key messages and the keyboard callback.
enum : uint32_t {
  kVK_Back = 0x08,
  kVK_Tab = 0x09,
  kVK_Return = 0x0D,
  kVK_Shift = 0x10,
  kVK_Control = 0x11,
  kVK_Menu = 0x12,  // Alt
  kVK_Pause = 0x13,
  kVK_Escape = 0x1B,
  kVK_Space = 0x20,
  kVK_Prior = 0x21,
  kVK_Next = 0x22,
  kVK_End = 0x23,
  kVK_Home = 0x24,
  kVK_Left = 0x25,
  kVK_Up = 0x26,
  kVK_Right = 0x27,
  kVK_Down = 0x28,
  kVK_Insert = 0x2D,
  kVK_Delete = 0x2E,
  // '0'..'9' and 'A'..'Z' are their ASCII codes.
  kVK_Numpad0 = 0x60,
  kVK_F1 = 0x70,  // F1..F12 follow in order
};

// One message of a window's queue.
struct SWindowMessage {
  void* window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Queues a message for the engine's window from any thread; it is handled
// by the main loop like every other message (kWM_Close ends the program's
// loop unless the application's hook keeps it). False when no engine
// window layer is running.
ORV_API bool PostWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace ORV
