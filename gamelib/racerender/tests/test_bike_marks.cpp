// Ground marks: the strip and stamp rings (index lists, where each quad
// lands, the transparent half, the full stamp list), the mark job, and the
// bike's skid mark, furrows and stamps driven by scripted wheel contacts.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/racerender/marks/CKD_BikeMarks.h"
#include "gamelib/racerender/jobs/CVBSync.h"
#include "gamelib/racerender/marks/ORV_SkidManager.h"
#include "gamelib/racerender/marks/ORV_StampManager.h"
#include "orv/Timer.h"

namespace {

using ORV::GVector2;
using ORV::GVector3;

// One quad in the shape the rings take it: three parallel arrays indexed by corner. Corners 0 and
// 1 are the near edge, 2 and 3 the far edge, and the far edge is the one a strip continues from.
struct QuadIn {
  GVector3 p[4];
  GVector2 uv[4];
  uint32_t c[4];
};
// Builds a 1 x 1 quad on the ground from z to z + 1. Bit 0 of the corner index picks x, and
// indices 2 and 3 take the far edge, so MakeQuad(10) has its far corners at (0, 0, 11) and (1, 0,
// 11).
QuadIn MakeQuad(float z) {
  QuadIn q;
  for (int i = 0; i < 4; ++i) {
    q.p[i] = GVector3(static_cast<float>(i & 1), 0, z + (i >= 2 ? 1.0f : 0.0f));
    q.uv[i] = GVector2(static_cast<float>(i & 1), z);
    // Opaque, with z in the low bits, so quads built from different whole z values can be told
    // apart by colour as well as by place. z must not be negative, as it is cast to unsigned.
    q.c[i] = 0xFF000000u | static_cast<uint32_t>(z);
  }
  return q;
}

TEST(MarkRings, IndexListsFollowTheLayouts) {
  for (unsigned n : {2u, 4u, 7u, 512u, 768u}) {
    ORV_SkidManager strip;
    ASSERT_TRUE(strip.Init(n, n == 768));
    // The size is rounded down to whole halves of n / 2 quads, and a half needs one edge of two
    // vertices more than its quads. For n = 7 that is 2 * 3 + 2 = 8 vertices a half and 16 in the
    // buffer.
    const unsigned e = 2 * (n / 2) + 2;
    EXPECT_EQ(strip.GetHalfVertexCount(), e);
    EXPECT_EQ(strip.GetVertexCount(), 2 * e);
    EXPECT_EQ(strip.GetStride(), n == 768 ? 52u : 24u);
    std::vector<uint16_t> expected;
    for (unsigned i = 0; i < e; ++i) expected.push_back(static_cast<uint16_t>(i));
    // Repeating the last index of half 0 and the first of half 1 gives triangles of no area, which
    // join the halves in one strip without drawing between them. With n = 4 the list runs 0 to 5,
    // 5, 6, then 6 to 11.
    expected.push_back(static_cast<uint16_t>(e - 1));
    expected.push_back(static_cast<uint16_t>(e));
    for (unsigned i = e; i < 2 * e; ++i) expected.push_back(static_cast<uint16_t>(i));
    EXPECT_EQ(strip.GetIndices(), expected) << n;
  }
  ORV_StampManager stamps;
  ASSERT_TRUE(stamps.Init(256));
  EXPECT_EQ(stamps.GetVertexCount(), 12u * 256);
  ASSERT_EQ(stamps.GetIndices().size(), 12u * 256);
  // Stamps share no vertices, so their indices simply count up.
  for (unsigned i = 0; i < stamps.GetIndices().size(); ++i) ASSERT_EQ(stamps.GetIndices()[i], i);
  EXPECT_EQ(stamps.GetColour(0, 5), 0x00FFFFFFu) << "stamps start white and transparent";
  ORV_SkidManager bad;
  // One quad would leave n / 2 = 0 quads for a half; 100000 would need 200004 vertices, more than
  // 16-bit indices can address.
  EXPECT_FALSE(bad.Init(1, false));
  EXPECT_FALSE(bad.Init(100000, false));
}

TEST(MarkRings, QuadsLandInTheRingAndTheOtherHalfFades) {
  // N = 4: H = 2, E = 6, V = 12; each AddQuad writes two quads into the
  // buffer it switches to.
  ORV_SkidManager strip;
  ASSERT_TRUE(strip.Init(4, false));
  // The two quads a call writes are the one the other buffer got last and the new one, so neither
  // buffer misses any. Quad number k of a buffer has its C corner at 6 * (k / 2) + 2 * (k % 2) +
  // 2: for k = 1 that is 4, for k = 3 it is 10. After k = 3 the counter returns to 0 and the
  // wrapped flag stays set.
  const struct {
    unsigned buffer, counter;
    bool wrapped;
    unsigned newC;  // where the new quad's C corner landed
    bool otherHalfClear;
  } steps[] = {
      {1, 2, false, 4, false},  // first quad twice: vertices 0-3, then 2-5 of half 0
      {0, 2, false, 4, false},
      {1, 0, true, 10, true},   // counters 2, 3: the last quad's new edge at the end of half 1
      {0, 0, true, 10, true},
      {1, 2, true, 4, true},    // round again over half 0, half 1 made transparent
  };
  for (unsigned i = 0; i < sizeof steps / sizeof *steps; ++i) {
    const QuadIn q = MakeQuad(static_cast<float>(10 * (i + 1)));
    strip.AddQuad(q.p, q.uv, q.c);
    const auto& s = steps[i];
    EXPECT_EQ(strip.GetCurrentBuffer(), s.buffer) << i;
    EXPECT_EQ(strip.GetCounter(s.buffer), s.counter) << i;
    EXPECT_EQ(strip.HasWrapped(s.buffer), s.wrapped) << i;
    EXPECT_EQ(strip.GetPosition(s.buffer, s.newC), q.p[2]) << i;
    EXPECT_EQ(strip.GetPosition(s.buffer, s.newC + 1), q.p[3]) << i;
    EXPECT_EQ(strip.GetColour(s.buffer, s.newC), q.c[2]) << i;
    EXPECT_EQ(strip.GetUV(s.buffer, s.newC + 1), q.uv[3]) << i;
    // Everything after the newest edge of its half sits on its last corner.
    const unsigned halfEnd = s.newC < 6 ? 6 : 12;
    for (unsigned v = s.newC + 2; v < halfEnd; ++v) EXPECT_EQ(strip.GetPosition(s.buffer, v), q.p[3]) << i << " " << v;
    // Clearing the first edge of the half about to be overwritten makes the oldest part of the
    // mark fade out instead of vanishing at once.
    if (s.otherHalfClear) {
      const unsigned other = s.newC < 6 ? 6 : 0;
      EXPECT_EQ(strip.GetColour(s.buffer, other), 0u) << i;
      EXPECT_EQ(strip.GetColour(s.buffer, other + 1), 0u) << i;
    }
  }
  // The strip's ends: where it began (though the ring went round over
  // that edge) and its newest edge. A quad ending on the picture's first
  // row joins a new strip to the old one: that strip begins at its edge.
  const auto farEdge = [](const QuadIn& q) { return (q.p[2] + q.p[3]) * 0.5f; };
  GVector3 start, end;
  ASSERT_TRUE(strip.GetStart(start));
  ASSERT_TRUE(strip.GetEnd(end));
  // The start is the first quad's far edge, z = 11, not its near edge at z = 10.
  EXPECT_EQ(farEdge(MakeQuad(10.0f)), start);
  EXPECT_EQ(farEdge(MakeQuad(50.0f)), end);
  QuadIn joint = MakeQuad(70.0f);
  // MakeQuad sets v to z, here 70, so v has to be zeroed by hand for the quad to count as a joint.
  for (GVector2& uv : joint.uv) uv.y = 0.0f;
  QuadIn next = MakeQuad(71.0f);
  // Two quads are needed to tell the ends apart: the start stays at the joint's far edge, z = 71,
  // while the end moves on to z = 72.
  for (QuadIn* q : {&joint, &next}) strip.AddQuad(q->p, q->uv, q->c);
  ASSERT_TRUE(strip.GetStart(start));
  ASSERT_TRUE(strip.GetEnd(end));
  EXPECT_EQ(farEdge(joint), start);
  EXPECT_EQ(farEdge(next), end);
  strip.Reset();
  EXPECT_FALSE(strip.GetStart(start));
  EXPECT_FALSE(strip.GetEnd(end));
  // A reset must clear both buffers, since the next quads go to them in turn and old vertices
  // would show again in the other one.
  for (unsigned b = 0; b < 2; ++b) {
    EXPECT_EQ(strip.GetCounter(b), 0u);
    EXPECT_FALSE(strip.HasWrapped(b));
    for (unsigned v = 0; v < strip.GetVertexCount(); ++v) {
      EXPECT_EQ(strip.GetPosition(b, v), GVector3(0, 0, 0));
      EXPECT_EQ(strip.GetColour(b, v), 0u);
    }
  }
}

TEST(MarkRings, AFullStampListTakesNoMoreUntilReset) {
  ORV_StampManager stamps;
  ASSERT_TRUE(stamps.Init(3));
  // Init(3) gives 36 vertices a buffer at six to a stamp, and eight calls are enough to fill both
  // buffers.
  for (int i = 0; i < 8; ++i) {
    const QuadIn q = MakeQuad(static_cast<float>(i + 1));
    stamps.AddStamp(q.p, q.uv, q.c);
  }
  for (unsigned b = 0; b < 2; ++b) EXPECT_TRUE(stamps.HasWrapped(b));
  // Stamp order of the corners: 0, 1, 2, 1, 3, 2.
  const QuadIn first = MakeQuad(1);
  const unsigned order[6] = {0, 1, 2, 1, 3, 2};
  // The first stamp is still in place in buffer 1 after all eight calls: unlike the strip, a full
  // list doesn't go round over its oldest entries.
  for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(stamps.GetPosition(1, k), first.p[order[k]]) << k;
  // Vertex 17 = 2 * 6 + 5 is the last one of the third stamp in the buffer.
  const GVector3 before = stamps.GetPosition(1, 17);
  const QuadIn late = MakeQuad(99);
  // Added twice, so that buffer 1 gets its turn whichever buffer is next.
  stamps.AddStamp(late.p, late.uv, late.c);
  stamps.AddStamp(late.p, late.uv, late.c);
  EXPECT_EQ(stamps.GetPosition(1, 17), before) << "full: ignored";
  stamps.Reset();
  stamps.AddStamp(late.p, late.uv, late.c);
  EXPECT_EQ(stamps.GetPosition(stamps.GetCurrentBuffer(), 0), late.p[0]);
}

TEST(MarkRings, TheJobResetsOnceAndCarriesThePendingQuad) {
  ORV_SkidManager strip;
  ASSERT_TRUE(strip.Init(8, false));
  const QuadIn old = MakeQuad(1);
  // Leaves buffer 1 with a counter of 2, so the zero checked below can only come from the reset.
  strip.AddQuad(old.p, old.uv, old.c);
  SKD_MarkQuad pending;
  CVBSync<ORV_SkidManager> job;
  EXPECT_EQ(job.GetPriority(), 3);
  job.Set(&strip, &pending);
  EXPECT_FALSE(job.SynchronizeMT());
  EXPECT_EQ(strip.GetCounter(1), 0u) << "the first synchronisation resets the manager";
  job.RenderMT();
  EXPECT_EQ(strip.GetCounter(0) + strip.GetCounter(1), 0u) << "nothing pending";
  const QuadIn q = MakeQuad(5);
  for (int i = 0; i < 4; ++i) {
    pending.m_avPosition[i] = q.p[i];
    pending.m_avUV[i] = q.uv[i];
    pending.m_auColour[i] = q.c[i];
  }
  // The flag marks the quad as ready. Synchronising takes it and clears the flag, yet the later
  // render still adds the quad, so the job has to remember it between the two calls.
  pending.m_bPending = 1;
  job.SynchronizeMT();
  EXPECT_EQ(pending.m_bPending, 0);
  job.RenderMT();
  // Vertex 4 holds the C corner because a first quad is written twice, to vertices 0-3 and then
  // 2-5.
  EXPECT_EQ(strip.GetPosition(strip.GetCurrentBuffer(), 4), q.p[2]);
}

class BikeMarksTest : public ::testing::Test {
 protected:
  // A clock that stands still: between updates, time passes only through the frame's own step. The
  // previous source is put back in TearDown so that other tests keep theirs.
  static uint64_t FixedClock() { return 123456789u; }
  void SetUp() override { previous_ = ORV::SetMicrosecondsSource(FixedClock); }
  void TearDown() override { ORV::SetMicrosecondsSource(previous_); }
  // The bike rides along +z; its rear wheel at z on the given surface.
  static SKD_MarkFrame Frame(float z, int32_t surface, float skid, float dt = 0.1f) {
    // Human rider and in view are left at their defaults, which let the bike mark; tests that need
    // otherwise set them afterwards.
    SKD_MarkFrame f;
    f.m_fDt = dt;
    f.m_fSpeed = 30.0f;  // g = 0.3
    f.m_fRearSkid = skid;
    for (SKD_MarkWheel& w : f.m_aWheels) {
      w.m_bTouching = true;
      w.m_iSurface = surface;
      w.m_vContact = GVector3(0, 0, z);
      w.m_vHubGround = GVector3(0, 0, z);
    }
    // Wheel 0 is the front one, 1.4 m ahead. Contact and hub point move together, so the wheel
    // stays right above its contact.
    f.m_aWheels[0].m_vContact.z += 1.4f;
    f.m_aWheels[0].m_vHubGround.z += 1.4f;
    return f;
  }
  static uint32_t Alpha(uint32_t c) { return c >> 24; }
  ORV::MicrosecondsSource previous_ = nullptr;
};

// Steps of 0.1 s. The merged step adds no quad but its time counts, so z = 0.5 is already 0.2 s
// in: 0.8 x 0.2 x 180 = 28.8, cut to 28. The jump clears one segment without restarting the fade,
// hence 144 straight after it.
TEST_F(BikeMarksTest, SkidMarkFadesInRunsAndEnds) {
  CKD_BikeMarks marks;
  SKD_MarkQuad& q = marks.GetSkidQuad();
  // A slide on tarmac: an invisible connector first.
  marks.Update(Frame(0, 0, 0.8f));
  ASSERT_EQ(q.m_bPending, 1);
  EXPECT_EQ(Alpha(q.m_auColour[2]), 0u);
  EXPECT_EQ(q.m_auColour[2] & 0xFFFFFFu, 0xFFFFFFu) << "grey of a tyre factor 1";
  q.m_bPending = 0;
  const struct {
    float z;
    uint32_t alpha;  // of the new edge
    bool pending;
  } steps[] = {
      {0.1f, 0, false},                          // shorter than 0.2 m: merged
      {0.5f, static_cast<uint32_t>(0.8f * 0.2f * 180.0f), true},  // 0.2 s in: limit 0.2 x 180
      {1.0f, static_cast<uint32_t>(0.8f * 0.3f * 180.0f), true},
      {1.5f, static_cast<uint32_t>(0.8f * 0.4f * 180.0f), true},
      {2.0f, 144, true},  // 0.5 s in: the full limit; 0.8 x 180
      {9.0f, 0, true},    // a jump of 7 m: transparent
      {9.5f, 144, true},
  };
  for (const auto& s : steps) {
    marks.Update(Frame(s.z, 0, 0.8f));
    EXPECT_EQ(q.m_bPending, s.pending ? 1 : 0) << s.z;
    if (s.pending) {
      EXPECT_EQ(Alpha(q.m_auColour[2]), s.alpha) << s.z;
    }
    // Does the mark job's part of taking the quad. Left set, the flag would make a later update
    // look as if it had produced one.
    q.m_bPending = 0;
  }
  EXPECT_EQ(marks.GetSkidState(), CKD_BikeMarks::kMarking);
  // The slide stops: ending, then at most 1 s later a last clear segment.
  marks.Update(Frame(9.6f, 0, 0.0f));
  EXPECT_EQ(marks.GetSkidState(), CKD_BikeMarks::kEnding);
  // Ten frames of 0.1 s are the 1 s allowed. The wheel stands still meanwhile, so the mark has to
  // end by time and not by distance.
  for (int i = 0; i < 10 && marks.GetSkidState() != CKD_BikeMarks::kIdle; ++i) marks.Update(Frame(9.6f, 0, 0.0f));
  EXPECT_EQ(marks.GetSkidState(), CKD_BikeMarks::kIdle);
  EXPECT_EQ(q.m_bPending, 1);
  EXPECT_EQ(Alpha(q.m_auColour[2]), 0u);
}

// A single update is enough, as a mark's first, invisible quad is already pending. Furrows need no
// slide (grass, skid 0), and a slide on sand leaves a furrow but no skid mark.
TEST_F(BikeMarksTest, OnlyHumanBikesOnTheirSurfacesMark) {
  const struct {
    const char* name;
    bool human, inView;
    int32_t surface;
    float skid;
    bool skidQuad, furrowQuad;
  } cases[] = {
      {"tarmac slide", true, true, 0, 0.8f, true, false},   {"computer bike", false, true, 0, 0.8f, false, false},
      {"no slide", true, true, 0, 0.1f, false, false},      {"out of view", true, false, 0, 0.8f, false, false},
      {"sand", true, true, 2, 0.8f, false, true},           {"grass", true, true, 19, 0.0f, false, true},
      {"gravel kerb 16", true, true, 16, 0.8f, true, false},
  };
  for (const auto& c : cases) {
    // New marks for each case, so no state carries over from the one before.
    CKD_BikeMarks marks;
    SKD_MarkFrame f = Frame(0, c.surface, c.skid);
    f.m_bHuman = c.human;
    f.m_bInView = c.inView;
    marks.Update(f);
    EXPECT_EQ(marks.GetSkidQuad().m_bPending, c.skidQuad ? 1 : 0) << c.name;
    EXPECT_EQ(marks.GetFurrowQuad(1).m_bPending, c.furrowQuad ? 1 : 0) << c.name;
  }
}

TEST_F(BikeMarksTest, FurrowsUseTheirHalfOfThePicture) {
  for (int32_t surface : {2, 1}) {
    CKD_BikeMarks marks;
    SKD_MarkQuad& q = marks.GetFurrowQuad(1);
    marks.Update(Frame(0, surface, 0));
    EXPECT_EQ(q.m_auColour[3], 0x00FFFFFFu) << "a furrow starts white and clear";
    marks.Update(Frame(0.5f, surface, 0));
    EXPECT_EQ(Alpha(q.m_auColour[3]), 0u) << "its first segment fades in";
    marks.Update(Frame(1.0f, surface, 0));
    EXPECT_EQ(Alpha(q.m_auColour[3]), 255u);
    // Surface 2 takes the right half of the picture, u from 0.5 to 1, and surface 1 the left, u
    // from 0 to 0.5.
    const float u0 = surface == 2 ? 0.5f : 0.0f;
    EXPECT_EQ(q.m_avUV[0].x, u0);
    EXPECT_EQ(q.m_avUV[1].x, u0 + 0.5f);
    // The last segment runs from z = 0.5 to 1.0, so v grows by 4 x 0.5 = 2 from the near edge to
    // the far one.
    EXPECT_NEAR(q.m_avUV[2].y - q.m_avUV[0].y, 4.0f * 0.5f, 1e-5f) << "four repeats per metre";
    // Unlike a skid mark, a furrow has no ending phase here: the same update emits the clear
    // segment and goes idle.
    marks.Update(Frame(1.5f, 0, 0));  // onto tarmac: the furrow ends
    EXPECT_EQ(marks.GetFurrowState(1), CKD_BikeMarks::kIdle);
    EXPECT_EQ(Alpha(q.m_auColour[3]), 0u);
  }
}

TEST_F(BikeMarksTest, StampsKeepTheirDistance) {
  CKD_BikeMarks marks;
  SKD_MarkQuad& q = marks.GetStampQuad();
  // The last hit is 2.9 m from the newest stamp but 0.1 m from the first, so the distance is kept
  // to earlier stamps too, not just to the latest.
  const struct {
    float x;
    bool placed;
  } hits[] = {{0, true}, {0.3f, false}, {0.5f, false}, {3.0f, true}, {0.1f, false}};
  for (const auto& h : hits) {
    SKD_MarkFrame f = Frame(0, 0, 0);
    f.m_bCrash = true;
    f.m_uContacts = 1;
    f.m_iFirstContactSurface = 2;
    f.m_vFirstContact = GVector3(h.x, 0, 0);
    q.m_bPending = 0;
    marks.Update(f);
    EXPECT_EQ(q.m_bPending, h.placed ? 1 : 0) << h.x;
    if (h.placed) {
      EXPECT_EQ(q.m_auColour[0], 0xFFFFFFFFu);
      EXPECT_NEAR(q.m_avPosition[0].y, 0.01f, 1e-6f) << "raised off the ground";
      // Corners 2 and 1 lie on opposite sides of the contact in x, so the stamp is laid around the
      // point and not from it.
      EXPECT_LT(q.m_avPosition[2].x, h.x);
      EXPECT_GT(q.m_avPosition[1].x, h.x);
    }
  }
  // The rider's fall stamps too, away from the bike's.
  SKD_MarkFrame f = Frame(0, 0, 0);
  f.m_bRiderContact = true;
  f.m_iRiderSurface = 11;
  // 7 m from the nearest stamp placed above, so the distance rule can't hold this one back.
  f.m_vRiderContact = GVector3(10, 0, 0);
  f.m_vRiderExtent = GVector2(1, 2);
  q.m_bPending = 0;
  marks.Update(f);
  EXPECT_EQ(q.m_bPending, 1);
  // The extent is a full width and length: half of 1 x 2 puts a corner sqrt(0.25 + 1) = 1.12 m
  // from the centre. Taken as half sizes it would be 2.24 m and fail.
  for (const GVector3& p : q.m_avPosition) EXPECT_LT((p - GVector3(10, 0.01f, 0)).Length(), 1.2f);
}

}  // namespace
