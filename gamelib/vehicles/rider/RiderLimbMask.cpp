/*
 * Turns limb and constraint names into masks and enum values by case-blind comparison, with no
 * state kept between calls.
 */
#include "gamelib/vehicles/rider/RiderLimbMask.h"

namespace {

bool LimbNameEquals(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    // Both characters are equal here, so a zero means the strings ended together; a mere prefix
    // has already failed above.
    if (!x) return true;
  }
}

struct SLimbName {
  const char* name;
  uint8_t mask;
};

// Two bits per limb: HandLeft is 4 + 8 = 12, and NotHandLeft is 255 - 12 = 243.
const SLimbName kLimbNames[] = {
    {"all", 255},          {"none", 0},           {"HandRight", 3},     {"HandLeft", 12},
    {"FootRight", 48},     {"FootLeft", 192},     {"NotHandRight", 252}, {"NotHandLeft", 243},
    {"NotFootRight", 207}, {"NotFootLeft", 63},   {"OnlyFeet", 240},    {"OnlyHands", 15},
    {"OnlyRights", 51},    {"OnlyLefts", 204},
};

}  // namespace

uint8_t ParseLimbMask(const char* name) {
  if (!name) return 0;
  for (const SLimbName& l : kLimbNames)
    if (LimbNameEquals(name, l.name)) return l.mask;
  return 0;
}

eKD_ConstraintKind ParseConstraintKind(const char* name) {
  if (name && LimbNameEquals(name, "Free")) return KD_CONSTRAINT_FREE;
  if (name && LimbNameEquals(name, "Ground")) return KD_CONSTRAINT_GROUND;
  return KD_CONSTRAINT_POINT;
}
