// The car effects' particle affectors over small hand-made particle arrays:
// the common ageing steps of every class, smoke motion and its trail pass,
// particles that follow their emitter (local, exhaust, water), spark pairs,
// the near-camera fade; then pair compaction and the depth sort.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/ParticleArray.h"
#include "engine/anim/PointEmitter.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/racerender/effects/ORV_ExhaustParticleAffector.h"
#include "gamelib/racerender/effects/ORV_LocalParticleAffector.h"
#include "gamelib/racerender/effects/ORV_SmokeAffector.h"
#include "gamelib/racerender/effects/ORV_SparksParticleAffector.h"
#include "gamelib/racerender/effects/ORV_WaterParticleAffector.h"
#include "gamelib/racerender/effects/RaceParticleMaintenance.h"

namespace {

using ORV::CParticleArray;
using ORV::GMatrix;
using ORV::GVector3;
using ORV::GVector4;

// An absolute tolerance. Checks on positions that pile up more rounding, such as trail and spark
// positions, use 1e-4 instead.
constexpr float kEps = 1e-5f;

void ExpectVec(const GVector4& v, float x, float y, float z, float w, const char* what) {
  EXPECT_NEAR(v.x, x, kEps) << what;
  EXPECT_NEAR(v.y, y, kEps) << what;
  EXPECT_NEAR(v.z, z, kEps) << what;
  EXPECT_NEAR(v.w, w, kEps) << what;
}

// Particles live in parallel arrays whose spare components carry state: a position's w is the age
// as a fraction of the lifetime, a velocity's w marks trail copies with 1, and a scale vector
// holds width, height, rotation and spin. A zero scale means dead.
class AffectorTest : public ::testing::Test {
 protected:
  void SetUp() override { ORV::RegisterSceneClasses(); }
  // Affectors and particle arrays are locals of the test bodies, so they are gone before the
  // emitters they point to are released here.
  void TearDown() override {
    for (ORV::CPointEmitter* e : emitters_) e->Release();
  }
  // The range runs from 0 up to but not including end. Colours go from opaque white to transparent
  // black, so at age fraction t each component should read 1 - t before tints and fades.
  static ORV::SKD_AffectorParams Params(uint32_t end, float life) {
    ORV::SKD_AffectorParams p;
    p.m_uFirst = 0;
    p.m_uEnd = end;
    p.m_vColourBirth = GVector4(1, 1, 1, 1);
    p.m_vColourDeath = GVector4(0, 0, 0, 0);
    p.m_fLifetime = life;
    return p;
  }
  // Fills one slot in all the arrays, growing them when the slot lies past the end. Slots added by
  // growing start dead, so gaps need no setting up. Passing a zero scale makes a dead particle on
  // purpose.
  static void Put(CParticleArray& a, unsigned i, const GVector4& pos, const GVector4& vel, float age,
                  ORV::CPointEmitter* emitter = nullptr, const GVector4& scale = GVector4(1, 1, 0, 0)) {
    if (a.size() <= i) a.resize(i + 1);
    *a.GetPositionArrayAt(i) = pos;
    *a.GetVelocityArrayAt(i) = vel;
    *a.GetScaleXYRotZWArrayAt(i) = scale;
    *a.GetColorArrayAt(i) = GVector4(1, 1, 1, 1);
    *a.GetAgeArrayAt(i) = age;
    *a.GetEmitterArrayAt(i) = emitter;
  }
  ORV::CPointEmitter* Emitter(const GMatrix& world) {
    auto* e = static_cast<ORV::CPointEmitter*>(ORV::CPointEmitter::Create());
    e->SetWorldMatrix(world);
    emitters_.push_back(e);
    return e;
  }
  // The translation is set after the rotation, so the emitter stands exactly at the given point
  // however far it is turned.
  static GMatrix Turned(float yDeg, const GVector3& at) {
    GMatrix m(ORV::IdentityFlag);
    m.BuildRotationOnYAxisDeg(yDeg);
    m.SetTranslation(at);
    return m;
  }
  std::vector<ORV::CPointEmitter*> emitters_;
};

using MakeAffector = std::function<std::unique_ptr<ORV::ORV_SmokeAffector>()>;

// The four classes share the ageing rules, so one table serves them through the smoke base class.
// Sparks are missing because they age in pairs and have their own test. The particle sits at x =
// 10 since water fades alpha near the origin, and just the red component is checked.
TEST_F(AffectorTest, EveryClassAgesAndKillsAlike) {
  const struct {
    const char* name;
    MakeAffector make;
  } classes[] = {
      {"smoke", [] { return std::make_unique<ORV::ORV_SmokeAffector>(); }},
      {"local", [] { return std::make_unique<ORV::ORV_LocalParticleAffector>(); }},
      {"exhaust", [] { return std::make_unique<ORV::ORV_ExhaustParticleAffector>(); }},
      {"water", [] { return std::make_unique<ORV::ORV_WaterParticleAffector>(); }},
  };
  // A particle survives if its age is not negative and age + dt stays below the lifetime: 1.8 +
  // 0.1 lives, 1.95 + 0.1 dies, and reaching 2.0 exactly dies too. A negative age is killed rather
  // than left waiting, and a lifetime of 0 must not lead to a division.
  const struct {
    float life, age, dt;
    bool alive;
    float t;
  } cases[] = {
      {2.0f, 1.95f, 0.1f, false, 0},   // the step would pass the lifetime
      {2.0f, 1.8f, 0.1f, true, 0.95f},
      {2.0f, 0.0f, 0.1f, true, 0.05f},  // newborn
      {2.0f, -0.5f, 0.1f, false, 0},  // not started
      {2.0f, 2.0f, 0.0f, false, 0},
      {0.0f, 0.0f, 0.1f, false, 0},  // a lifetime of 0 dies at once
  };
  for (const auto& k : classes) {
    for (const auto& c : cases) {
      auto affector = k.make();
      ORV::SKD_AffectorParams p = Params(1, c.life);
      // Growth is per second and touches width and height, so 0.1 s gives 1.2 and 1.4. Rotation
      // advances by the particle's own spin, the scale's w: 0.5 + 3 * 0.1 = 0.8.
      p.m_vGrowth = GVector4(2, 4, 0, 0);
      affector->SetParams(p);
      CParticleArray a;
      Put(a, 0, GVector4(10, 0, 0, 0), GVector4(0, 0, 0, 0), c.age, nullptr, GVector4(1, 1, 0.5f, 3));
      affector->Update(&a, 0.0f, c.dt);
      EXPECT_EQ(!a.IsDead(0), c.alive) << k.name << " age " << c.age << " life " << c.life;
      if (!c.alive) {
        ExpectVec(*a.GetScaleXYRotZWArrayAt(0), 0, 0, 0, 0, "killed");
        continue;
      }
      EXPECT_NEAR(*a.GetAgeArrayAt(0), c.age + c.dt, kEps) << k.name;
      EXPECT_NEAR(a.GetPositionArrayAt(0)->w, c.t, kEps) << k.name;
      EXPECT_NEAR(a.GetColorArrayAt(0)->x, 1.0f - c.t, kEps) << k.name;
      ExpectVec(*a.GetScaleXYRotZWArrayAt(0), 1 + 2 * c.dt, 1 + 4 * c.dt, 0.5f + 3 * c.dt, 3, k.name);
    }
  }
}

// Traced for dt 0.5: the position uses the velocity from before the step, 1 + 4 * 0.5 = 3, and y
// stays 2 because gravity comes in afterwards. The velocity becomes (4, -5) and is then scaled by
// 0.99 to (3.96, -4.95). Its w, 0.5 before, comes out 0. The age fraction is 1.5 / 10.
TEST_F(AffectorTest, SmokeMovesFallsAndDrags) {
  ORV::ORV_SmokeAffector smoke;
  ORV::SKD_AffectorParams p = Params(2, 10.0f);
  p.m_vAcceleration = GVector4(0, -10, 0, 0);
  smoke.SetParams(p);
  CParticleArray a;
  Put(a, 0, GVector4(1, 2, 3, 0), GVector4(4, 0, 0, 0.5f), 1.0f);
  Put(a, 1, GVector4(0, 0, 0, 0), GVector4(1, 1, 1, 0), 0.0f, nullptr, GVector4(0, 0, 0, 0));  // dead
  smoke.Affect(a, 0, 0.5f);
  ExpectVec(*a.GetPositionArrayAt(0), 3, 2, 3, 0.15f, "position by the old velocity, w = t");
  ExpectVec(*a.GetVelocityArrayAt(0), 3.96f, -4.95f, 0, 0, "velocity with gravity and drag");
  ExpectVec(*a.GetPositionArrayAt(1), 0, 0, 0, 0, "dead particles are left alone");
}

// A lead particle moves on and is written out, then copies are laid behind it along its streak.
// The number written, lead included, is density times streak length: 6 * 0.5 = 3, spaced 0.5 / 3
// apart, so x is 1, 0.833 and 0.667.
TEST_F(AffectorTest, SmokeTrailWritesStreaksFromTheStartOfTheRange) {
  struct Lead {
    float x, vx, age;
  };
  const struct {
    const char* name;
    float density, length;
    std::vector<Lead> leads;
    // Both the array's size and the end of the affector's range, so it caps how many particles can
    // be written. With room for four, the second lead gets its own slot but no copies.
    unsigned range;
    std::vector<float> outX;  // position x of the written particles
    std::vector<float> outVw;
  } cases[] = {
      // |V| = 10 * 0.1 * 1 * 1 / 2 = 0.5; density 0 still writes the lead.
      {"density 0", 0.0f, 1.0f, {{0, 10, 1}}, 4, {1.0f}, {0}},
      // density 6: n = 3 copies laid back along V = 0.5.
      {"three copies", 6.0f, 1.0f, {{0, 10, 1}}, 4, {1.0f, 1.0f - 0.5f / 3, 1.0f - 1.0f / 3}, {0, 1, 1}},
      // The first lead's copies overwrite the second lead's slot: it must
      // still be read as it was.
      {"outputs overtake inputs", 6.0f, 1.0f, {{0, 10, 1}, {100, 10, 1}}, 8,
       {1.0f, 1.0f - 0.5f / 3, 1.0f - 1.0f / 3, 101.0f, 101.0f - 0.5f / 3, 101.0f - 1.0f / 3}, {0, 1, 1, 0, 1, 1}},
      // The range is full after four outputs.
      {"range full", 6.0f, 1.0f, {{0, 10, 1}, {100, 10, 1}}, 4, {1.0f, 1.0f - 0.5f / 3, 1.0f - 1.0f / 3, 101.0f},
       {0, 1, 1, 0}},
      // A huge density is held to the range.
      {"huge density", 1e30f, 1.0f, {{0, 10, 1}}, 3, {1.0f, 1.0f - 0.5f / 3, 1.0f - 1.0f / 3}, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    ORV::ORV_SmokeAffector smoke;
    ORV::SKD_AffectorParams p = Params(c.range, 2.0f);
    p.m_bTrail = true;
    p.m_fTrailDensity = c.density;
    p.m_fTrailLength = c.length;
    smoke.SetParams(p);
    CParticleArray a;
    // Sized to the whole range first, because copies need slots beyond the leads. Those not
    // written must still be dead afterwards.
    a.resize(c.range);
    for (unsigned i = 0; i < c.leads.size(); ++i)
      Put(a, i, GVector4(c.leads[i].x, 0, 0, 0), GVector4(c.leads[i].vx, 0, 0, 0), c.leads[i].age);
    smoke.Affect(a, 0, 0.1f);
    for (unsigned i = 0; i < c.range; ++i) {
      if (i >= c.outX.size()) {
        EXPECT_TRUE(a.IsDead(i)) << c.name << " slot " << i;
        continue;
      }
      ASSERT_FALSE(a.IsDead(i)) << c.name << " slot " << i;
      EXPECT_NEAR(a.GetPositionArrayAt(i)->x, c.outX[i], 1e-4f) << c.name << " slot " << i;
      EXPECT_EQ(a.GetVelocityArrayAt(i)->w, c.outVw[i]) << c.name << " slot " << i;
      // Copies take their lead's new age, 1 + 0.1.
      EXPECT_NEAR(*a.GetAgeArrayAt(i), 1.1f, kEps) << c.name;
    }
  }
}

// If the old copy in slot 1 were taken for a lead, it would lay a streak of its own and fill slots
// 2 and 3. Skipped, it is overwritten by the first lead's new copy. The third particle reaches
// 2.05, past its lifetime of 2, so two live slots remain.
TEST_F(AffectorTest, SmokeTrailSkipsLastFramesCopiesAndShrinksTheTail) {
  ORV::ORV_SmokeAffector smoke;
  ORV::SKD_AffectorParams p = Params(4, 2.0f);
  p.m_bTrail = true;
  p.m_fTrailDensity = 4.0f;  // |V| = 0.5: two copies
  p.m_fTrailLength = 1.0f;
  smoke.SetParams(p);
  CParticleArray a;
  a.resize(4);
  Put(a, 0, GVector4(0, 0, 0, 0), GVector4(10, 0, 0, 0), 1.0f, nullptr, GVector4(2, 2, 1, 1));
  Put(a, 1, GVector4(5, 0, 0, 0), GVector4(10, 0, 0, 1), 1.0f);  // a copy
  Put(a, 2, GVector4(9, 0, 0, 0), GVector4(10, 0, 0, 0), 1.95f);  // expires: dropped
  smoke.Affect(a, 0, 0.1f);
  ASSERT_FALSE(a.IsDead(1));
  ExpectVec(*a.GetScaleXYRotZWArrayAt(0), 2, 2, 1.1f, 1, "lead keeps its size");
  // With two particles in the streak the copy lies halfway along: its size is 2 * 0.5 = 1, and of
  // this step's turn of 0.1 it gets half, 1.05 against the lead's 1.1.
  ExpectVec(*a.GetScaleXYRotZWArrayAt(1), 1, 1, 1.05f, 1, "the copy is half as large and turned half as far");
  EXPECT_TRUE(a.IsDead(2));
  EXPECT_TRUE(a.IsDead(3));
}

// Velocity is stored in the emitter's frame and turned just for the move, using the matrix the
// affector holds for that emitter. Gravity is therefore added to the unturned velocity. The second
// particle's emitter was not given to the affector, so its velocity is used as it stands.
TEST_F(AffectorTest, LocalParticlesFollowTheEmittersOrientation) {
  ORV::ORV_LocalParticleAffector local;
  ORV::SKD_AffectorParams p = Params(2, 10.0f);
  p.m_vAcceleration = GVector4(0, -10, 0, 0);
  local.SetParams(p);
  ORV::CPointEmitter* e = Emitter(Turned(90, GVector3(0, 0, 0)));
  local.AddEmitter(e);
  CParticleArray a;
  Put(a, 0, GVector4(0, 0, 0, 0), GVector4(1, 0, 0, 0), 0.0f, e);
  Put(a, 1, GVector4(0, 0, 0, 0), GVector4(1, 0, 0, 0), 0.0f, Emitter(GMatrix(ORV::IdentityFlag)));  // unknown
  local.Affect(a, 0, 1.0f);
  // The expected direction is computed with the same matrix, so the test does not depend on which
  // way a positive turn goes.
  const GVector3 turned = GVector3(1, 0, 0).GetTransformedVect(Turned(90, GVector3(0, 0, 0)));
  ExpectVec(*a.GetPositionArrayAt(0), turned.x, turned.y, turned.z, 0.1f, "moved along the turned velocity");
  ExpectVec(*a.GetVelocityArrayAt(0), 1, -10, 0, 0, "velocity itself stays in the emitter's frame");
  ExpectVec(*a.GetPositionArrayAt(1), 1, 0, 0, 0.1f, "an unknown emitter leaves the velocity unturned");

  // The frame is taken at birth: a later matrix turns the flight.
  local.SetEmitterMatrix(e, Turned(180, GVector3(0, 0, 0)));
  // The stored velocity is (1, -10, 0) by now; half a turn about y makes its x -1, so x drops by 1
  // in this one-second step.
  local.Affect(a, 0, 1.0f);
  EXPECT_NEAR(a.GetPositionArrayAt(0)->x, turned.x - 1.0f, kEps);
}

// The position is replaced by the outlet's, not moved: the starting (9, 9, 9) leaves no trace, and
// the velocity of 5 has no effect on it. Ageing still runs, so w goes 0.25, then 0.5.
TEST_F(AffectorTest, ExhaustParticlesSitOnTheOutlet) {
  ORV::ORV_ExhaustParticleAffector exhaust;
  exhaust.SetParams(Params(1, 1.0f));
  ORV::CPointEmitter* e = Emitter(Turned(0, GVector3(1, 2, 3)));
  exhaust.AddEmitter(e);
  CParticleArray a;
  Put(a, 0, GVector4(9, 9, 9, 0), GVector4(5, 5, 5, 0), 0.0f, e);
  exhaust.Affect(a, 0, 0.25f);
  ExpectVec(*a.GetPositionArrayAt(0), 1, 2, 3, 0.25f, "on the outlet");
  exhaust.SetEmitterMatrix(e, Turned(0, GVector3(4, 5, 6)));
  exhaust.Affect(a, 0, 0.25f);
  ExpectVec(*a.GetPositionArrayAt(0), 4, 5, 6, 0.5f, "moved with the pipe");
  ExpectVec(*a.GetVelocityArrayAt(0), 5, 5, 5, 0, "velocity unchanged");
}

// Even slots are tails and the odd slots after them heads. The tail moves and ages; the head is
// then placed from it along the velocity. Streak length is 0.1 plus up to 1.4 with speed: 0.8 at
// 50 and the full 1.5 at 300. At rest there is no direction, so both ends coincide.
TEST_F(AffectorTest, SparkPairsStreakAlongTheirVelocity) {
  const struct {
    const char* name;
    GVector4 velocity;
    float streakX;  // head ahead of tail along x
  } cases[] = {
      {"at rest", GVector4(0, 0, 0, 0), 0.0f},
      {"slow", GVector4(50, 0, 0, 0), 0.1f + 1.4f * 0.5f},
      {"fast", GVector4(300, 0, 0, 0), 1.5f},
  };
  for (const auto& c : cases) {
    ORV::ORV_SparksParticleAffector sparks;
    sparks.SetParams(Params(5, 1.0f));  // the odd fifth particle is ignored
    CParticleArray a;
    Put(a, 0, GVector4(0, 0, 0, 0), c.velocity, 0.0f, nullptr, GVector4(0.2f, 0.2f, 0, 0));
    // The head starts dead at (7, 7, 7) with no velocity. Coming out alive beside its tail shows
    // that its whole state is taken from the tail.
    Put(a, 1, GVector4(7, 7, 7, 0), GVector4(0, 0, 0, 0), 0.0f, nullptr, GVector4(0, 0, 0, 0));  // head not yet alive
    // Slot 4 makes the array five long and leaves the pair in slots 2 and 3 dead. Having no
    // partner, it is not even aged: its position's w must stay 0.
    Put(a, 4, GVector4(3, 3, 3, 0), GVector4(0, 0, 0, 0), 0.0f);
    sparks.Affect(a, 0, 0.01f);
    ASSERT_FALSE(a.IsDead(1)) << c.name << ": the head was activated by its tail";
    const GVector4& tail = *a.GetPositionArrayAt(0);
    const GVector4& head = *a.GetPositionArrayAt(1);
    EXPECT_NEAR(tail.x, c.velocity.x * 0.01f, 1e-4f) << c.name;
    EXPECT_NEAR(head.x - tail.x, c.streakX, 1e-4f) << c.name;
    EXPECT_EQ(head.y, tail.y) << c.name;
    EXPECT_NEAR(*a.GetAgeArrayAt(0), 0.01f, kEps) << c.name;
    EXPECT_EQ(*a.GetAgeArrayAt(1), *a.GetAgeArrayAt(0)) << c.name;
    ExpectVec(*a.GetPositionArrayAt(4), 3, 3, 3, 0, "the partnerless particle is untouched");
  }
  // Both ends reach 1.05, past the lifetime of 1. A surviving half would leave the next pass with
  // a broken pair.
  ORV::ORV_SparksParticleAffector sparks;
  sparks.SetParams(Params(2, 1.0f));
  CParticleArray a;
  Put(a, 0, GVector4(0, 0, 0, 0), GVector4(1, 0, 0, 0), 0.95f);
  Put(a, 1, GVector4(0, 0, 0, 0), GVector4(1, 0, 0, 0), 0.95f);
  sparks.Affect(a, 0, 0.1f);
  EXPECT_TRUE(a.IsDead(0) && a.IsDead(1)) << "a pair dies whole";
}

// Two steps separate the influences: the first has an emitter standing still, so velocity, gravity
// and tint show alone; the second has no velocity or gravity, so just the emitter's movement
// shows.
TEST_F(AffectorTest, WaterIsCarriedByTheEmitterAndFadesNearTheCamera) {
  ORV::ORV_WaterParticleAffector water;
  ORV::SKD_AffectorParams p = Params(1, 10.0f);
  p.m_vAcceleration = GVector4(0, -10, 0, 0);
  water.SetParams(p);
  // Emitter turned 90 degrees about z: its y axis points along world -x.
  GMatrix turned(ORV::IdentityFlag);
  turned.BuildRotationOnZAxisDeg(90);
  turned.SetTranslation(GVector3(0, 5, 0));
  ORV::CPointEmitter* e = Emitter(turned);
  e->SetColor(ORV::GColor(0x80FF0000u));
  water.AddEmitter(e);
  CParticleArray a;
  // More than 11 from the origin, well outside the near fade that ends at 2, so the alpha checked
  // below comes from age and emitter alone.
  Put(a, 0, GVector4(0, 5, 10, 0), GVector4(0, 0, 1, 0), 0.0f, e);
  water.Affect(a, 0, 1.0f);
  const GVector3 g = GVector3(0, -10, 0).GetTransformedVect(turned);
  ExpectVec(*a.GetPositionArrayAt(0), 0, 5, 11, 0.1f, "an unmoved emitter: own velocity only");
  ExpectVec(*a.GetVelocityArrayAt(0), g.x, g.y, 1, 0, "gravity acts along the emitter's axes");
  const GVector4& colour = *a.GetColorArrayAt(0);
  EXPECT_NEAR(colour.x, 0.9f, kEps) << "tinted by the emitter's red";
  EXPECT_NEAR(colour.y, 0.0f, kEps);
  // Age leaves 0.9 and the emitter's alpha byte is 0x80 = 128, so about 0.45 is expected.
  EXPECT_NEAR(colour.w, 0.9f * 128 / 255.0f, kEps) << "and its alpha";

  // The emitter moves: the particle moves with it.
  turned.SetTranslation(GVector3(0, 5, 3));
  water.SetEmitterMatrix(e, turned);
  *a.GetVelocityArrayAt(0) = GVector4(0, 0, 0, 0);
  // Changing the parameters must not disturb the emitter matrices the affector holds: the step is
  // measured from the old one, z 0 to z 3, which takes the particle from 11 to 14.
  water.SetParams([&] {
    ORV::SKD_AffectorParams q = p;
    q.m_vAcceleration = GVector4(0, 0, 0, 0);
    return q;
  }());
  water.Affect(a, 0, 1.0f);
  EXPECT_NEAR(a.GetPositionArrayAt(0)->z, 14.0f, 1e-4f);

  // Without a camera the fade is measured from the origin with factor 1.
  const struct {
    // The fade is linear in the squared distance, (d * d - 1) / 3 held between 0 and 1: nothing at
    // 1 or nearer, full from 2 on, and 1.25 / 3 = 0.417 at 1.5.
    float distance, alpha;
  } fades[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.5f, (2.25f - 1) / 3}, {2.0f, 1.0f}, {50.0f, 1.0f}};
  for (const auto& f : fades) {
    ORV::ORV_WaterParticleAffector plain;
    ORV::SKD_AffectorParams q = Params(1, 10.0f);
    // With equal birth and death colours, ageing leaves alpha at 1 and the fade is the only thing
    // measured.
    q.m_vColourDeath = q.m_vColourBirth;
    plain.SetParams(q);
    CParticleArray b;
    Put(b, 0, GVector4(f.distance, 0, 0, 0), GVector4(0, 0, 0, 0), 0.0f);
    plain.Affect(b, 0, 0.1f);
    EXPECT_NEAR(b.GetColorArrayAt(0)->w, f.alpha, 1e-5f) << "distance " << f.distance;
  }
}

// A pair is kept or dropped by its tail, and kept pairs move to the front in their old order. For
// "x.x" slots 0, 1, 4 and 5 end up in slots 0 to 3, and the last two are dead.
TEST(RaceParticleMaintenance, CompactParticlePairs) {
  const struct {
    const char* tailsAlive;  // one letter per pair: 'x' alive, '.' dead
    unsigned size;
  } cases[] = {{"x.x", 6}, {"..x", 6}, {"...", 6}, {"xx", 5}, {".x", 5}, {"", 1}, {"x", 2}};
  for (const auto& c : cases) {
    CParticleArray a;
    a.resize(c.size);
    std::vector<float> kept;
    for (unsigned pair = 0; c.tailsAlive[pair]; ++pair) {
      // Position and age both hold the slot's number, which shows that the arrays moved together.
      // The head is alive even when its tail is dead, so a dropped pair proves that the head's
      // state does not count.
      for (unsigned k = 0; k < 2; ++k) {
        const unsigned i = 2 * pair + k;
        *a.GetPositionArrayAt(i) = GVector4(static_cast<float>(i), 0, 0, 0);
        *a.GetAgeArrayAt(i) = static_cast<float>(i);
        *a.GetScaleXYRotZWArrayAt(i) =
            c.tailsAlive[pair] == 'x' || k == 1 ? GVector4(1, 1, 0, 0) : GVector4(0, 0, 0, 0);
        if (c.tailsAlive[pair] == 'x') kept.push_back(static_cast<float>(i));
      }
    }
    // A live particle without a partner belongs to no pair, so it must not survive compaction.
    if (c.size % 2) *a.GetScaleXYRotZWArrayAt(c.size - 1) = GVector4(1, 1, 0, 0);  // odd last
    RaceParticles::CompactParticlePairs(a);
    for (unsigned i = 0; i < c.size; ++i) {
      if (i < kept.size()) {
        EXPECT_EQ(a.GetPositionArrayAt(i)->x, kept[i]) << c.tailsAlive << " slot " << i;
        EXPECT_EQ(*a.GetAgeArrayAt(i), kept[i]) << c.tailsAlive << " slot " << i;
      } else if (c.size >= 2) {
        // Left unchecked for an array of a single particle, where there is no pair to compact.
        EXPECT_TRUE(a.IsDead(i)) << c.tailsAlive << " slot " << i;
      }
    }
  }
}

// The order comes from the keys alone: no scale is set here, so by scale these particles are all
// dead. The dead key is so far negative that sorting from large to small puts it behind ordinary
// depths.
TEST(RaceParticleMaintenance, SortParticlesByDepthFarthestFirstDeadLast) {
  const float dead = RaceParticles::DeadParticleKey();
  EXPECT_EQ(dead, -1.7014117e38f);
  const struct {
    const char* name;
    std::vector<float> keys;
  } cases[] = {
      {"descending", {1, 5, 3, 9, 2}},
      {"with dead", {dead, 4, dead, 8, 1}},
      {"all dead", {dead, dead, dead}},
      {"equal keys", {2, 2, 7, 2, 2}},
      {"many", {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4}},
  };
  for (const auto& c : cases) {
    CParticleArray a;
    a.resize(static_cast<unsigned>(c.keys.size()));
    std::vector<float> keys = c.keys;
    for (unsigned i = 0; i < keys.size(); ++i) {
      *a.GetPositionArrayAt(i) = GVector4(keys[i], static_cast<float>(i), 0, 0);
      *a.GetColorArrayAt(i) = GVector4(keys[i], 0, 0, 0);
      *a.GetAgeArrayAt(i) = keys[i];
    }
    // The last index is inclusive, hence the minus one.
    RaceParticles::SortParticlesByDepth(a, keys, 0, static_cast<int>(keys.size()) - 1);
    for (unsigned i = 0; i < keys.size(); ++i) {
      if (i > 0) {
        EXPECT_GE(keys[i - 1], keys[i]) << c.name << " at " << i;
      }
      EXPECT_EQ(a.GetPositionArrayAt(i)->x, keys[i]) << c.name << ": position moved with its key";
      EXPECT_EQ(a.GetColorArrayAt(i)->x, keys[i]) << c.name;
      EXPECT_EQ(*a.GetAgeArrayAt(i), keys[i]) << c.name;
    }
    // The y component still holds the starting slot, so equal y and index show that a list of dead
    // particles is left in place. The name is made a std::string because comparing the raw
    // pointers would not compare the text.
    if (std::string(c.name) == "all dead") {
      for (unsigned i = 0; i < keys.size(); ++i) EXPECT_EQ(a.GetPositionArrayAt(i)->y, static_cast<float>(i));
    }
  }
  // Bad ranges are refused.
  CParticleArray a;
  a.resize(2);
  std::vector<float> keys = {1, 2};
  // First an end past the two keys, then a negative start. The keys are ascending, so a sort that
  // went ahead would have swapped them; finding {1, 2} unchanged shows the refusal.
  RaceParticles::SortParticlesByDepth(a, keys, 0, 5);
  RaceParticles::SortParticlesByDepth(a, keys, -1, 1);
  EXPECT_EQ(keys, (std::vector<float>{1, 2}));
}

// A key is the distance from the camera along its axis: 5 - 10 = -5 for the particle behind it and
// 20 - 10 = 10 for the one ahead. Those behind still count as live, hence 2. The third slot was
// never given a scale, so it gets the dead key. The function sizes the empty key list itself.
TEST(RaceParticleMaintenance, DepthKeysAlongTheCameraAxis) {
  CParticleArray a;
  a.resize(3);
  *a.GetPositionArrayAt(0) = GVector4(0, 0, 5, 0);
  *a.GetPositionArrayAt(1) = GVector4(0, 0, 20, 0);
  *a.GetScaleXYRotZWArrayAt(0) = GVector4(1, 1, 0, 0);
  *a.GetScaleXYRotZWArrayAt(1) = GVector4(1, 1, 0, 0);
  std::vector<float> keys;
  EXPECT_EQ(2u, RaceParticles::FillParticleDepthKeys(a, keys, GVector3(0, 0, 10), GVector3(0, 0, 1)));
  EXPECT_EQ(keys, (std::vector<float>{-5, 10, RaceParticles::DeadParticleKey()}));
}

}  // namespace
