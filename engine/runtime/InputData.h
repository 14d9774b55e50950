// The engine's button table: every key, mouse control and pad control an
// action map can name, as (code, device kind, name). 257 entries: the 144
// keyboard keys (codes 0 to 143, in the order of the key table), the mouse's
// movement, buttons and screen position, the pad controls under their
// several names, and NULL last.
//
// Codes and kinds are stored in the players' binding images (private data),
// so they never change. What each code reads on each device is the input
// device layer's business (DX9InputManager.h).
#pragma once

#include <cstdint>

#include "orv/OrvExport.h"

namespace ORV {

enum eInputDataKind : int32_t { eInputData_Keyboard = 0, eInputData_Mouse = 1, eInputData_Pad = 2 };

struct SInputDataFormat {
  int32_t code;
  int32_t kind;  // eInputDataKind
  const char* name;
};

constexpr unsigned kInputDataCount = 257;
constexpr unsigned kKeyboardKeyCount = 144;  // keyboard codes 0..143

// The table, in its fixed order.
ORV_API const SInputDataFormat* GetInputDataTable();
// The first entry with that code and kind; null when none.
ORV_API const SInputDataFormat* FindInputData(int32_t code, int32_t kind);
// The first entry whose name equals name ignoring ASCII case; null when none
// (and for null or empty names).
ORV_API const SInputDataFormat* FindInputDataByName(const char* name);

}  // namespace ORV
