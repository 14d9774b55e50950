// Upkeep of the race's particle arrays after each update: sparks are kept
// as packed tail/head pairs, every other effect is ordered back to front
// for the camera so that blended particles draw correctly. The race
// world's per-system job runs RunRaceParticleJob: update, then one of the
// two.
#pragma once

#include <cstdint>
#include <vector>

#include "orv/GVector.h"

namespace ORV {
class CCamera;
class CParticleArray;
class CParticleSystem;
}  // namespace ORV

namespace RaceParticles {

// The effect kind whose particles are pairs.
constexpr int32_t kSparksKind = 8;

// The depth key of a dead particle (bits 0xFEFFFFFF): below every real key,
// so dead particles sort last.
float DeadParticleKey();

// Moves every pair whose tail is alive to the front, keeping their order,
// and kills everything after the last kept pair. Nothing below 2 particles.
void CompactParticlePairs(ORV::CParticleArray& particles);

// Fills keys (grown to the array's size when shorter) with each particle's
// distance along axis from origin, or the dead key; answers the live count.
unsigned FillParticleDepthKeys(const ORV::CParticleArray& particles, std::vector<float>& keys,
                               const ORV::GVector3& origin, const ORV::GVector3& axis);

// Sorts particles [first, last] by key, farthest (largest) first, moving
// every channel with its key. Indices outside the array or the keys, or
// first > last, leave everything as it is.
void SortParticlesByDepth(ORV::CParticleArray& particles, std::vector<float>& keys, int first, int last);

// The race world's depth sort: nothing without a camera or with fewer than
// 2 particles; the camera's forward axis from its world matrix; sorted only
// when more than one particle is alive.
void SortParticlesForCamera(ORV::CParticleArray& particles, std::vector<float>& keys, const ORV::CCamera* camera);

// One system's job of a race frame: its update, then (when it has live
// particles in the updating buffer) the pair compaction for sparks or the
// depth sort for every other kind.
void RunRaceParticleJob(ORV::CParticleSystem& system, int32_t kind, std::vector<float>& keys,
                        const ORV::CCamera* camera, float time, float timeStep);

}  // namespace RaceParticles
