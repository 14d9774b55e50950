/*
 * Simulates sparks in pairs: the tail is moved, aged, coloured and grown, and the head is then
 * derived from it. The loop meets the tail first, where it only readies the head, and does the
 * work for both at the head's index. Pairs are counted from the start of the range, so both
 * members must stay next to each other.
 */
#include "gamelib/racerender/effects/ORV_SparksParticleAffector.h"

#include <cmath>

namespace ORV {

void ORV_SparksParticleAffector::Affect(CParticleArray& particles, uint32_t, float dt) {
  uint32_t end = RangeEnd(particles);
  const uint32_t first = m_oParams.m_uFirst;
  if (end <= first) return;
  // With a range of 10 to 15 the end becomes 14, leaving the pairs 10, 11 and 12, 13.
  if ((end - first) & 1u) --end;  // an odd last particle has no partner
  const float life = m_oParams.m_fLifetime;
  const GVector4 accel = m_oParams.m_vAcceleration * dt;
  for (uint32_t i = first; i < end; ++i) {
    if (particles.IsDead(i)) continue;
    if (((i - first) & 1u) == 0) {
      // Tail: a head that is not yet alive takes the tail's size and age.
      const uint32_t head = i + 1;
      // Without this the next pass of the loop would skip the dead head, and a newly born pair
      // would never start to move.
      if (particles.IsDead(head)) {
        *particles.GetScaleXYRotZWArrayAt(head) = *particles.GetScaleXYRotZWArrayAt(i);
        *particles.GetAgeArrayAt(head) = *particles.GetAgeArrayAt(i);
      }
      continue;
    }
    const uint32_t head = i;
    const uint32_t tail = i - 1;
    CaptureIfNewborn(particles, head);
    const float next = *particles.GetAgeArrayAt(head) + dt;
    // Written as a negation so that a NaN age also ends the pair.
    if (!(next < life)) {
      Kill(particles, tail);
      Kill(particles, head);
      continue;
    }
    *particles.GetAgeArrayAt(tail) = next;
    GVector4& p = *particles.GetPositionArrayAt(tail);
    GVector4& v = *particles.GetVelocityArrayAt(tail);
    p.x += v.x * dt;
    p.y += v.y * dt;
    p.z += v.z * dt;
    v += accel;
    const float t = next / life;
    p.w = t;
    ColourParticle(particles, tail, t);
    // Growth runs on the tail alone; the head copies the result, so the pair grows once per
    // update.
    GrowParticle(particles, tail, dt);

    *particles.GetAgeArrayAt(head) = next;
    *particles.GetScaleXYRotZWArrayAt(head) = *particles.GetScaleXYRotZWArrayAt(tail);
    *particles.GetVelocityArrayAt(head) = v;
    *particles.GetColorArrayAt(head) = *particles.GetColorArrayAt(tail);
    GVector4& hp = *particles.GetPositionArrayAt(head);
    hp = p;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (speed > 0.0f) {
      float c = speed / 100.0f;
      c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
      // Dividing by the speed makes v times streak exactly the wanted length. At speed 50, c is
      // 0.5, the length 0.8 and streak 0.016. At speed 0 the head stays on the tail.
      const float streak = (0.1f + (1.5f - 0.1f) * c) / speed;
      hp.x += v.x * streak;
      hp.y += v.y * streak;
      hp.z += v.z * streak;
    }
  }
}

}  // namespace ORV
