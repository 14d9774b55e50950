/*
 * Turns each frame's wheel and rider contacts into quads for three kinds of ground mark: a skid
 * strip of the rear wheel, a furrow strip per wheel on grass or sand, and single stamps on sand. A
 * strip is a small state machine that remembers its last edge and joins it to the new one once the
 * wheel has moved or turned enough. Each finished quad is stored with its pending flag raised for
 * a render-sync job to collect. Strips 0 and 1 are the furrows and strip 2 is the skid, all timed
 * by one clock that Update advances last.
 */
#include "gamelib/racerender/marks/CKD_BikeMarks.h"

#include <cmath>

#include "libs/physics/PhysicsMath.h"
#include "orv/Timer.h"

namespace {

constexpr float kMarkJump = 5.0f;  // a longer segment is a respawn, not a mark

// Packs alpha, red, green and blue from the top byte down, so grey 128 with alpha 255 gives
// 0xFF808080. Both inputs must stay within 0 to 255, or their bits spill into the neighbouring
// channel.
uint32_t MarkColour(uint32_t grey, uint32_t alpha) { return alpha << 24 | grey << 16 | grey << 8 | grey; }

// A fresh seed of the random sequence from the clock.
int32_t MarkSeed() { return static_cast<int32_t>(ORV::GetMicroseconds() & 0x7FFFFFFF); }

}  // namespace

// The skid, grass and sand sets share no number, so a wheel's surface feeds at most one kind of
// strip.
bool CKD_BikeMarks::IsSkidSurface(int32_t s) {
  return s == 0 || s == 3 || s == 10 || s == 16 || s == 17 || s == 18;
}
bool CKD_BikeMarks::IsGrass(int32_t s) { return s == 1 || s == 12 || s == 19; }
bool CKD_BikeMarks::IsSand(int32_t s) { return s == 2 || s == 11; }

// Gives the two ends of the mark's cross edge. The centre lies 35 % of the way from the contact to
// the hub's ground point, and its height is reset to just above the contact before a tenth of the
// motion is added. With a unit lateral vector, factor 0.5 makes the strip exactly one tyre width
// wide and 1.2 makes it 2.4 widths.
void CKD_BikeMarks::MarkEdges(const SKD_MarkWheel& w, float factor, ORV::GVector3& a, ORV::GVector3& b) {
  ORV::GVector3 m = w.m_vContact + (w.m_vHubGround - w.m_vContact) * 0.35f;
  m.y = w.m_vContact.y + 0.01f;
  m += w.m_vMotion * 0.1f;
  const ORV::GVector3 l = w.m_vLateral * (w.m_fTyreWidth * factor);
  a = m + l;
  b = m - l;
}

void CKD_BikeMarks::Clear() { *this = CKD_BikeMarks(); }

void CKD_BikeMarks::Update(const SKD_MarkFrame& frame) {
  if (frame.m_bSkip || !frame.m_bHuman) return;
  UpdateSkid(frame);
  UpdateFurrow(frame, 0);
  UpdateFurrow(frame, 1);
  // Only stamps are skipped out of view; the strip updates above must still run then, because that
  // is where they fall back to idle.
  if (frame.m_bInView && !frame.m_bSkipEffects) UpdateStamps(frame);
  m_fClock += frame.m_fDt;
}

// Starts a strip by bridging from the previous strip's last edge to the new one. Callers must set
// m_uLastColour to zero alpha first, since all four corners take it and the bridge would otherwise
// show.
void CKD_BikeMarks::Connector(SStrip& s, const ORV::GVector3& a, const ORV::GVector3& b, SKD_MarkQuad& q) {
  q.m_avPosition[0] = s.m_avLast[0];
  q.m_avPosition[1] = s.m_avLast[1];
  q.m_avPosition[2] = a;
  q.m_avPosition[3] = b;
  for (int i = 0; i < 4; ++i) {
    q.m_auColour[i] = s.m_uLastColour;
    q.m_avUV[i] = ORV::GVector2(static_cast<float>(i & 1), 0.0f);
  }
  q.m_bPending = 1;
  s.m_fTexL = s.m_fTexR = 0.0f;
  s.m_fLength = 0.0f;
  s.m_avLast[0] = a;
  s.m_avLast[1] = b;
  // A zero direction tells the next update that there is no heading yet to compare a turn with.
  s.m_vLastDir = ORV::GVector3(0, 0, 0);
}

void CKD_BikeMarks::UpdateSkid(const SKD_MarkFrame& f) {
  SStrip& s = m_aStrip[2];
  const SKD_MarkWheel& rear = f.m_aWheels[1];
  const float h = f.m_fSpeed / 30.0f < 1.0f ? f.m_fSpeed / 30.0f : 1.0f;
  // The slip needed falls with speed: 0.7 at standstill, 0.5 at 15 and 0.3 from 30 upwards.
  const float g = 0.3f * h + 0.7f * (1.0f - h);
  const float k = f.m_bSkipEffects ? 0.0f : f.m_fRearSkid;
  const bool marking = rear.m_bTouching && IsSkidSurface(rear.m_iSurface);
  const bool skidding = marking && k > g;
  // An ending strip stays active without slip so that it can still write its closing segments.
  bool active = skidding || s.m_eState == kEnding;
  if (!f.m_bInView) {
    s.m_eState = kIdle;
    active = false;
  }
  if (!active) {
    if (marking) {
      if (s.m_eState != kIdle && s.m_eState != kEnding) {
        s.m_eState = kEnding;
        // The strip runs on for one more second with its new edges at alpha 0, so the mark fades
        // out instead of being cut.
        s.m_fEnd = m_fClock + 1.0f;
      }
    } else if (s.m_eState != kIdle) {
      // Off the tarmac the mark ends at its next segment.
      s.m_eState = kEnding;
      s.m_fEnd = m_fClock;
    }
    return;
  }
  ORV::GVector3 a, b;
  MarkEdges(rear, 0.5f, a, b);
  if (s.m_eState == kIdle) {
    const float tyre = rear.m_fTyreFactor < 1.0f ? (rear.m_fTyreFactor > 0.0f ? rear.m_fTyreFactor : 0.0f) : 1.0f;
    s.m_uGrey = static_cast<uint32_t>(tyre * 255.0f);
    s.m_uLastColour = MarkColour(s.m_uGrey, 0);
    s.m_fStart = m_fClock;
    s.m_eState = kStarted;
    Connector(s, a, b, m_oSkidQuad);
  } else {
    const ORV::GVector3 step = a - s.m_avLast[0];
    const float l = step.Length();
    ORV::GVector3 dir = step;
    if (l > 0.0f) dir /= l;
    // No turn is measured before the strip has a direction.
    const float cosine = s.m_vLastDir.Length2() == 0.0f ? 1.0f : dir * s.m_vLastDir;
    const bool ends = (s.m_eState == kEnding && m_fClock >= s.m_fEnd) || f.m_bSkipEffects;
    // Shorter steps write nothing and leave the last edge where it is, so distance builds up over
    // frames until it passes 0.2. A turn beyond about 37 degrees (cosine 0.8) or the strip's end
    // forces a segment earlier.
    if (l > 0.2f || cosine < 0.8f || ends) {
      const bool ending = s.m_eState == kEnding;
      float limit = ending ? 127.0f : 180.0f;
      const float since = m_fClock - s.m_fStart;
      // During the first half second the limit is scaled by the strip's age: at 0.25 s it is 45,
      // and slip 0.5 then gives alpha 22.
      if (since < 0.5f) limit *= since;
      uint32_t alpha = 0;
      if (!ending) alpha = k <= 1.0f ? static_cast<uint32_t>((k > 0.05f ? k : 0.05f) * limit) : 180u;
      if (l > kMarkJump || (b - s.m_avLast[1]).Length() > kMarkJump) alpha = 0;
      const uint32_t colour = MarkColour(s.m_uGrey, alpha);
      SKD_MarkQuad& q = m_oSkidQuad;
      q.m_avPosition[0] = s.m_avLast[0];
      q.m_avPosition[1] = s.m_avLast[1];
      q.m_avPosition[2] = a;
      q.m_avPosition[3] = b;
      // The near edge repeats the previous segment's colour, so neighbouring quads meet without a
      // visible step.
      q.m_auColour[0] = q.m_auColour[1] = s.m_uLastColour;
      q.m_auColour[2] = q.m_auColour[3] = colour;
      q.m_avUV[0] = ORV::GVector2(0, s.m_fTexL);
      q.m_avUV[1] = ORV::GVector2(1, s.m_fTexR);
      q.m_avUV[2] = ORV::GVector2(0, s.m_fTexL + l);
      q.m_avUV[3] = ORV::GVector2(1, s.m_fTexR + l);
      q.m_bPending = 1;
      s.m_fTexL += l;
      s.m_fTexR += l;
      s.m_fLength += l;
      s.m_avLast[0] = a;
      s.m_avLast[1] = b;
      s.m_uLastColour = colour;
      s.m_vLastDir = dir;
      if (ends) s.m_eState = kIdle;
    }
  }
  // If slip has returned by the time an ending strip goes idle, this makes it marking at once, and
  // it continues from its last edge without a Connector.
  if (skidding && s.m_eState != kEnding) s.m_eState = kMarking;
}

// Runs one wheel's furrow: idle, started with a transparent bridge, marking, and ending in the
// same call in which the wheel leaves grass and sand.
void CKD_BikeMarks::UpdateFurrow(const SKD_MarkFrame& f, int wheel) {
  SStrip& s = m_aStrip[wheel];
  const SKD_MarkWheel& w = f.m_aWheels[wheel];
  SKD_MarkQuad& q = m_aFurrowQuad[wheel];
  if (!f.m_bInView) {
    s.m_eState = kIdle;
    return;
  }
  const bool grass = w.m_bTouching && IsGrass(w.m_iSurface);
  const bool sand = w.m_bTouching && IsSand(w.m_iSurface);
  if (!grass && !sand) {
    if (s.m_eState == kIdle) return;
    s.m_eState = kEnding;  // out of its surface: the furrow ends now
  }
  ORV::GVector3 a, b;
  MarkEdges(w, 1.2f, a, b);
  if (s.m_eState == kIdle) {
    s.m_uLastColour = 0x00FFFFFFu;
    // Fixed for the whole strip, so a furrow that crosses from grass to sand keeps its half of the
    // texture.
    s.m_bSand = sand;
    s.m_eState = kStarted;
    Connector(s, a, b, q);
    return;
  }
  const ORV::GVector3 step = a - s.m_avLast[0];
  const float l = step.Length();
  ORV::GVector3 dir = step;
  if (l > 0.0f) dir /= l;
  const float cosine = s.m_vLastDir.Length2() == 0.0f ? 1.0f : dir * s.m_vLastDir;
  const bool ends = s.m_eState == kEnding || f.m_bSkipEffects;
  if (!(l > 0.2f || cosine < 0.8f || ends)) return;
  // The first and last segments end at alpha 0, so the furrow fades in over its second segment and
  // out over its last.
  uint32_t alpha = s.m_eState == kStarted || ends ? 0u : 255u;
  if (l > kMarkJump || (b - s.m_avLast[1]).Length() > kMarkJump) alpha = 0;
  const uint32_t colour = alpha << 24 | 0x00FFFFFFu;
  const float u0 = s.m_bSand ? 0.5f : 0.0f;
  q.m_avPosition[0] = s.m_avLast[0];
  q.m_avPosition[1] = s.m_avLast[1];
  q.m_avPosition[2] = a;
  q.m_avPosition[3] = b;
  q.m_auColour[0] = q.m_auColour[1] = s.m_uLastColour;
  q.m_auColour[2] = q.m_auColour[3] = colour;
  q.m_avUV[0] = ORV::GVector2(u0, s.m_fTexL);
  q.m_avUV[1] = ORV::GVector2(u0 + 0.5f, s.m_fTexR);
  // The texture runs four times as fast as the distance: a segment of 0.25 advances it by 1.
  q.m_avUV[2] = ORV::GVector2(u0, s.m_fTexL + 4.0f * l);
  q.m_avUV[3] = ORV::GVector2(u0 + 0.5f, s.m_fTexR + 4.0f * l);
  q.m_bPending = 1;
  s.m_fTexL += 4.0f * l;
  s.m_fTexR += 4.0f * l;
  s.m_fLength += l;
  s.m_avLast[0] = a;
  s.m_avLast[1] = b;
  s.m_uLastColour = colour;
  s.m_vLastDir = dir;
  s.m_eState = ends ? kIdle : kMarking;
}

// Refuses a point too close to a remembered stamp. For a radius of 0.3 the squared distance must
// reach 0.34, about 0.58 away.
bool CKD_BikeMarks::IsFree(const ORV::GVector3& p) const {
  for (unsigned i = 0; i < m_uStampCount; ++i)
    if ((p - m_avStampCentre[i]).Length2() - m_afStampRadius2[i] < 0.25f) return false;
  return true;
}

// Takes two opposite corners relative to the centre c, and remembers half their diagonal as the
// radius that IsFree tests.
void CKD_BikeMarks::PlaceStamp(const ORV::GVector3& c, ORV::GVector3 k1, ORV::GVector3 k2, float yaw) {
  k1.y += 0.01f;
  k2.y += 0.01f;
  const float radius = (k2 - k1).Length() * 0.5f;
  m_avStampCentre[m_uStampNext] = c;
  m_afStampRadius2[m_uStampNext] = radius * radius;
  // The memory is a ring: once it is full, the next stamp overwrites the oldest and the count
  // stays at kStampMemory.
  m_uStampNext = (m_uStampNext + 1) % kStampMemory;
  if (m_uStampCount < kStampMemory) ++m_uStampCount;
  const ORV::GVector3 corners[4] = {{k1.x, k1.y, k2.z}, {k2.x, k2.y, k2.z}, {k1.x, k1.y, k1.z}, {k2.x, k1.y, k1.z}};
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  SKD_MarkQuad& q = m_oStampQuad;
  static const ORV::GVector2 kUV[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    const ORV::GVector3& k = corners[i];
    // The corner is turned about the vertical axis before the centre is added, so the stamp spins
    // in place.
    q.m_avPosition[i] = ORV::GVector3(k.x * cy + k.z * sy, k.y, -k.x * sy + k.z * cy) + c;
    q.m_avUV[i] = kUV[i];
    q.m_auColour[i] = 0xFFFFFFFFu;
  }
  q.m_bPending = 1;
}

void CKD_BikeMarks::UpdateStamps(const SKD_MarkFrame& f) {
  if (f.m_uContacts > 0 && f.m_bCrash && f.m_fSpeed > 0.01f && IsSand(f.m_iFirstContactSurface)) {
    const ORV::GVector3 p = f.m_vFirstContact;
    if (IsFree(p)) {
      // The box starts 0.6 square around the contact and grows to take in body points near it in
      // height and distance.
      ORV::GVector3 lo(p.x - 0.3f, p.y, p.z - 0.3f), hi(p.x + 0.3f, p.y, p.z + 0.3f);
      for (int i = 0; f.m_pBodyPoints && i < 12; ++i) {
        const ORV::GVector3& b = f.m_pBodyPoints[i];
        if (std::fabs(b.y - p.y) > 0.3f || (b - p).Length() > 1.5f) continue;
        lo.x = b.x < lo.x ? b.x : lo.x;
        lo.z = b.z < lo.z ? b.z : lo.z;
        hi.x = b.x > hi.x ? b.x : hi.x;
        hi.z = b.z > hi.z ? b.z : hi.z;
      }
      int32_t seed = MarkSeed();
      const float scale = Ran0(seed) * 0.3f + 0.7f;
      PlaceStamp(p, ORV::GVector3(lo.x - p.x, 0, lo.z - p.z) * scale, ORV::GVector3(hi.x - p.x, 0, hi.z - p.z) * scale,
                 0.0f);
    }
  }
  // Tested after the crash stamp has been remembered, so a rider contact right beside it is
  // refused.
  if (f.m_bRiderContact && IsSand(f.m_iRiderSurface) && IsFree(f.m_vRiderContact)) {
    int32_t seed = MarkSeed();
    const float r = Ran0(seed);
    const float r2 = Ran0(seed);
    // A draw of 0.5 gives 0.325, so the stamp covers 65 % of the rider's extent; the second draw
    // picks the angle within a full turn.
    const float half = (r * 0.7f + 0.3f) * 0.5f;
    const float x = f.m_vRiderExtent.x * half, z = f.m_vRiderExtent.y * half;
    PlaceStamp(f.m_vRiderContact, ORV::GVector3(-x, 0, -z), ORV::GVector3(x, 0, z), r2 * 6.2831855f);
  }
}
