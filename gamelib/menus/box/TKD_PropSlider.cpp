#include "gamelib/menus/box/TKD_PropSlider.h"

#include <cmath>
#include <cstdio>

namespace KDBikeSetup {

namespace {
// More notches than any bar can show; a range from a settings file that
// asks for more is cut here so the count never overflows.
constexpr int32_t kMaxNotches = 1000;
}  // namespace

int32_t NotchCount(float minimum, float maximum, float step) {
  if (!(step > 0.0f) || !(maximum > minimum) || !std::isfinite(step) || !std::isfinite(maximum - minimum)) return 1;
  // A small allowance keeps 0.3 / 0.1 at three steps in single precision.
  const float steps = (maximum - minimum) / step + 1e-3f;
  if (!(steps < static_cast<float>(kMaxNotches - 1))) return kMaxNotches;
  return static_cast<int32_t>(steps) + 1;
}

float NotchValue(int32_t notch, int32_t count) {
  if (count <= 1) return 0.0f;
  if (notch < 0) notch = 0;
  if (notch > count - 1) notch = count - 1;
  return -1.0f + 2.0f * static_cast<float>(notch) / static_cast<float>(count - 1);
}

int32_t NearestNotch(float value, int32_t count) {
  if (count <= 1 || !std::isfinite(value)) return count <= 1 ? 0 : (count - 1) / 2;
  if (value < -1.0f) value = -1.0f;
  if (value > 1.0f) value = 1.0f;
  return static_cast<int32_t>(std::floor((value + 1.0f) * 0.5f * static_cast<float>(count - 1) + 0.5f));
}

void FormatDisplayValue(float value, char16_t* out, int capacity) {
  if (!out || capacity <= 0) return;
  char text[32];
  // Rounded first so a tiny negative value does not print as "-0.000";
  // adding zero turns a negative zero positive.
  const double shown = std::isfinite(value) ? std::round(static_cast<double>(value) * 1000.0) / 1000.0 + 0.0 : 0.0;
  const int n = std::snprintf(text, sizeof text, "%.3f", shown);
  int i = 0;
  for (; i < n && i < capacity - 1 && i < static_cast<int>(sizeof text) - 1; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[i] = 0;
}

}  // namespace KDBikeSetup
