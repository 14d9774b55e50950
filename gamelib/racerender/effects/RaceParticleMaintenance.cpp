/*
 * Advances a particle system and then puts its array in order: spark pairs are packed to the
 * front, while other kinds are sorted from far to near along the camera's axis. The sort works on
 * a caller-owned key buffer, filled afresh from the positions each time and permuted together with
 * the particles. Dead particles take a key that sends them to the end.
 */
#include "gamelib/racerender/effects/RaceParticleMaintenance.h"

#include <bit>
#include <utility>

#include "engine/anim/ParticleArray.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/scene/Camera.h"

namespace RaceParticles {

namespace {

// A particle is spread over six arrays. Both this and the swap must handle all of them, or its
// parts would end up in different slots.
void CopyRaceParticle(ORV::CParticleArray& a, unsigned to, unsigned from) {
  *a.GetPositionArrayAt(to) = *a.GetPositionArrayAt(from);
  *a.GetScaleXYRotZWArrayAt(to) = *a.GetScaleXYRotZWArrayAt(from);
  *a.GetColorArrayAt(to) = *a.GetColorArrayAt(from);
  *a.GetVelocityArrayAt(to) = *a.GetVelocityArrayAt(from);
  *a.GetAgeArrayAt(to) = *a.GetAgeArrayAt(from);
  *a.GetEmitterArrayAt(to) = *a.GetEmitterArrayAt(from);
}

void SwapRaceParticles(ORV::CParticleArray& a, std::vector<float>& keys, int i, int j) {
  std::swap(*a.GetPositionArrayAt(i), *a.GetPositionArrayAt(j));
  std::swap(*a.GetVelocityArrayAt(i), *a.GetVelocityArrayAt(j));
  std::swap(*a.GetColorArrayAt(i), *a.GetColorArrayAt(j));
  std::swap(*a.GetScaleXYRotZWArrayAt(i), *a.GetScaleXYRotZWArrayAt(j));
  std::swap(*a.GetAgeArrayAt(i), *a.GetAgeArrayAt(j));
  std::swap(*a.GetEmitterArrayAt(i), *a.GetEmitterArrayAt(j));
  std::swap(keys[i], keys[j]);
}

// Sorts in descending order. Keys 1, 3, 2 have pivot 3: the first swap gives 3, 1, 2, and the
// remaining part then becomes 3, 2, 1.
void QuickSortRaceParticles(ORV::CParticleArray& a, std::vector<float>& keys, int first, int last) {
  while (first < last) {
    // Held by value, because the swaps can move the pivot's own slot.
    const float pivot = keys[first + (last - first) / 2];
    int i = first;
    int j = last;
    do {
      while (i < last && keys[i] > pivot) ++i;
      while (j > first && keys[j] < pivot) --j;
      if (i <= j) {
        if (i < j && keys[i] != keys[j]) SwapRaceParticles(a, keys, i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    // The smaller side by recursion keeps the stack shallow; the parts are
    // disjoint, so the order of sorting them does not change the result.
    if (j - first < last - i) {
      if (first < j) QuickSortRaceParticles(a, keys, first, j);
      first = i;
    } else {
      if (i < last) QuickSortRaceParticles(a, keys, i, last);
      last = j;
    }
  }
}

}  // namespace

// This is a finite value of about -1.7e38, so it compares normally and falls behind any ordinary
// depth.
float DeadParticleKey() { return std::bit_cast<float>(0xFEFFFFFFu); }

void CompactParticlePairs(ORV::CParticleArray& particles) {
  const unsigned n = particles.size();
  if (n < 2) return;
  unsigned out = 0;
  for (unsigned i = 0; i + 1 < n; i += 2) {
    if (particles.IsDead(i)) continue;
    // The write position never passes the read position, so no unread pair is overwritten. If the
    // first of three pairs is dead, the second moves to 0 and the third to 2, and slots 4 and 5
    // are cleared.
    if (out != i) {
      CopyRaceParticle(particles, out, i);
      CopyRaceParticle(particles, out + 1, i + 1);
    }
    out += 2;
  }
  // Clears the stale originals of moved pairs, and an odd last particle with them.
  for (unsigned i = out; i < n; ++i) *particles.GetScaleXYRotZWArrayAt(i) = ORV::GVector4(0, 0, 0, 0);
}

unsigned FillParticleDepthKeys(const ORV::CParticleArray& particles, std::vector<float>& keys,
                               const ORV::GVector3& origin, const ORV::GVector3& axis) {
  const unsigned n = particles.size();
  // The buffer never shrinks, so entries past the particle count may be left from a larger system.
  if (keys.size() < n) keys.resize(n);
  unsigned live = 0;
  for (unsigned i = 0; i < n; ++i) {
    if (particles.IsDead(i)) {
      keys[i] = DeadParticleKey();
      continue;
    }
    const ORV::GVector4& p = *particles.GetPositionArrayAt(i);
    keys[i] = (p.x - origin.x) * axis.x + (p.y - origin.y) * axis.y + (p.z - origin.z) * axis.z;
    ++live;
  }
  return live;
}

void SortParticlesByDepth(ORV::CParticleArray& particles, std::vector<float>& keys, int first, int last) {
  if (first < 0 || first > last) return;
  // The casts rely on the test above, which has ruled out negative indices.
  if (static_cast<unsigned>(last) >= particles.size() || static_cast<size_t>(last) >= keys.size()) return;
  QuickSortRaceParticles(particles, keys, first, last);
}

void SortParticlesForCamera(ORV::CParticleArray& particles, std::vector<float>& keys, const ORV::CCamera* camera) {
  if (!camera || particles.size() < 2) return;
  const ORV::GMatrix& world = camera->GetWorldMatrix();
  ORV::GVector3 axis = world.GetZAxis();
  const float length2 = axis.Length2();
  // An axis of zero length is left alone; the keys are then all 0 for live particles.
  if (length2 > 0.0f) axis.Normalize();
  // With fewer than two live particles there is nothing to order, so a single one keeps its slot.
  if (FillParticleDepthKeys(particles, keys, world.GetTranslation(), axis) > 1)
    SortParticlesByDepth(particles, keys, 0, static_cast<int>(particles.size()) - 1);
}

void RunRaceParticleJob(ORV::CParticleSystem& system, int32_t kind, std::vector<float>& keys,
                        const ORV::CCamera* camera, float time, float timeStep) {
  system.Update(time, timeStep);
  if (!system.AnyActiveUpdatingParticles()) return;
  ORV::CParticleArray* particles = system.GetUpdatingParticleArray();
  if (!particles) return;
  // Sparks must not be sorted by depth, as that could separate a tail from its head.
  if (kind == kSparksKind)
    CompactParticlePairs(*particles);
  else
    SortParticlesForCamera(*particles, keys, camera);
}

}  // namespace RaceParticles
