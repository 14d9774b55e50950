// The limb names and constraint kinds of the rider animation files. A
// constraint mask gives each limb two bits (limb i owns bits 2i and
// 2i + 1): the low one holds the hand or foot on the bike's grip or peg,
// the high one puts the foot on the ground. Limbs: 0 right hand, 1 left
// hand, 2 right foot, 3 left foot. The scenes' own animation files read
// the same names, so these are the one table of them.
#pragma once

#include <cstdint>

enum eKD_ConstraintKind : int32_t { KD_CONSTRAINT_FREE = 0, KD_CONSTRAINT_POINT = 1, KD_CONSTRAINT_GROUND = 2 };

// The mask named by a limb name (any letter case); 0 for an unknown name
// or null.
uint8_t ParseLimbMask(const char* name);
// "Free", "Point" or "Ground" (any letter case); anything else, null
// included, counts as a point constraint.
eKD_ConstraintKind ParseConstraintKind(const char* name);
// The bits a constraint of that kind adds for the limbs of mask.
inline uint8_t ConstraintBits(uint8_t mask, eKD_ConstraintKind kind) {
  if (kind == KD_CONSTRAINT_POINT) return static_cast<uint8_t>(mask & 0x55);
  if (kind == KD_CONSTRAINT_GROUND) return static_cast<uint8_t>(mask & 0xAA);
  return 0;
}
