// The input layer's key table: the key-table code of an SDL scancode.
#pragma once

namespace pl::gfx {

// -1 for a scancode no key of the table has.
int InputKeyCodeOfScancode(int scancode);

}  // namespace pl::gfx
