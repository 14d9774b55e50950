// ZTK_Time: the five-text display of a ZTK_TimeModel, bound to one clip:
// "TXT_milliseconds", "TXT_seconds", "TXT_minbar", "TXT_minutes" and
// "TXT_sign" inside it.
#pragma once

#include "gamelib/menus/toolkit/ZTK_AbstractObjectSet.h"

class ZTK_Time : public ZTK_TemplatedObjectSet<5, 0, 0> {
 public:
  explicit ZTK_Time(const char* name = nullptr) : ZTK_TemplatedObjectSet<5, 0, 0>(name) {
    static const char* const kNames[5] = {"TXT_milliseconds", "TXT_seconds", "TXT_minbar", "TXT_minutes", "TXT_sign"};
    for (int i = 0; i < 5; ++i) SetTextName(i, kNames[i]);
  }
};
