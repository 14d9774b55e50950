// Free helpers of the physics library: the polynomial sine and cosine that
// every per-step direction goes through, the random generator of the chance
// events, the library-wide integration step and the two terrain tables.
//
// The sine and cosine round to single precision at fixed points so that the
// same angle gives the same bits on every machine and in every build.
#pragma once

#include <cstdint>

namespace Physics {

// The smaller and the larger of two values, a value held within [lo, hi].
inline float MinOf(float a, float b) { return a < b ? a : b; }
inline float MaxOf(float a, float b) { return a > b ? a : b; }
inline float ClampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A timer as a share of its time; a zero time (an event at once) gives no
// share rather than a division by zero.
inline float TimerShare(float timer, float time) { return time != 0.0f ? timer / time : 0.0f; }

float FastCos(float angle);
float FastSin(float angle);

// The integration step of the vehicle dynamics (half the race's fixed step),
// written by the race session. Never null.
float* GetTimeStep();

// Priority 0 to 17 of a terrain type, or -1 (reported) for a type above 19.
int GetTerrainPriority(uint32_t terrainType);
// Terrains that shake the pad at full strength.
bool IsRumbleTerrain(uint32_t terrainType);

}  // namespace Physics

// Minimal-standard generator: advances the seed and returns [0, 0.9999).
float Ran0(int32_t& seed);
