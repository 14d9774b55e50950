// A human rider's pad feedback: which effect the play component starts, how
// strong, and that computer riders and ghosts never drive a pad.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "gamelib/vehicles/vehicle/IKD_PadMotors.h"
#include "gamelib/vehicles/tests/RaceRig.h"
#include "libs/physics/TerrainMaterial.h"

namespace {

// Stands in for the pads' motors. Each write replaces the stored values, so a test sees only the
// latest one, while the call count shows whether a write happened at all.
struct MotorLog : IKD_PadMotors {
  void SetMotors(int, int count, const float* values, uint32_t) override {
    motors.assign(values, values + count);
    ++calls;
  }
  std::vector<float> motors;
  int calls = 0;
};

const char* kPadEffects =
    "<E><Effect name=\"WallColli\"><C><P val=\"1\"/><P val=\"1\"/></C><C><P val=\"1\"/><P val=\"1\"/></C></Effect>"
    "<Effect name=\"VehicleColli\"><C><P val=\"1\"/><P val=\"1\"/></C></Effect>"
    "<Effect name=\"Grass\"><C><P val=\"1\"/><P val=\"1\"/></C></Effect>"
    "<Effect name=\"Tarmac2\"><C><P val=\"1\"/><P val=\"1\"/></C></Effect></E>";

// A track's terrain table: terrain type t is bound to the material at
// position classes[t] of the terrain file.
struct TerrainBinding {
  // An entry's place in the list becomes its terrain type. The list may hold at most 32 entries,
  // the size of both arrays. The table points into this object's own materials, so a copy would
  // still point at the source's.
  explicit TerrainBinding(std::initializer_list<int32_t> classes) {
    for (int32_t c : classes) {
      materials[size].m_iMaterialIndex = c;
      table[size] = &materials[size];
      ++size;
    }
  }
  // The component borrows the table, so the binding must outlive every update made with it.
  void Bind(CKD_PhysicsComponent& p) const {
    p.m_ppTerrainTable = table;
    p.m_iTerrainTableSize = size;
  }
  SKD_TerrainMaterial materials[32] = {};
  const SKD_TerrainMaterial* table[32] = {};
  int32_t size = 0;
};

// Type t maps to material position t, so a surface number in the cases below serves as both.
const TerrainBinding kIdentity{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                               16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

TEST(PadFeedback, EffectsByCollisionSurfaceAndSpeed) {
  struct Case {
    const char* what;
    uint16_t flags;
    float speed;
    // 0 records no hit, 2 is a wall and 4 another bike.
    uint8_t collision;
    float intensity;
    int surface;
    int kind;
    float strength;
  };
  // At 1 m/s a wall hit of 500 starts nothing and one of 1500 gives half strength, while at 18 m/s
  // even a hit of 10 gives full strength. Both surface rows fit speed / 25: 10 gives 0.4 and 20
  // gives 0.8. The last two rows carry a hard hit as well as a surface, so only the flags can
  // account for their silence.
  const Case cases[] = {
      {"wall at walking pace, light", 1, 1.0f, 2, 500.0f, 0, 0, 0.0f},
      {"wall at walking pace, hard", 1, 1.0f, 2, 1500.0f, 0, 1, 0.5f},
      {"wall at speed", 1, 18.0f, 2, 10.0f, 0, 1, 1.0f},
      {"bike hit 200", 1, 10.0f, 4, 200.0f, 0, 2, 0.5f},
      {"bike hit 30: the surface", 1, 10.0f, 4, 30.0f, 1, 3, 0.4f},
      {"tarmac at 20 m/s", 1, 20.0f, 0, 0.0f, 10, 6, 0.8f},
      {"computer rider", 2, 20.0f, 2, 1500.0f, 10, 0, 0.0f},
      {"ghost copy", 1 | 8, 20.0f, 2, 1500.0f, 10, 0, 0.0f},
  };
  for (const Case& c : cases) {
    racerig::FakeVehicle v;
    v.Judge(nullptr, nullptr);
    ASSERT_TRUE(v.play.m_oRumble.LoadEffectsFromText(kPadEffects, std::strlen(kPadEffects)));
    v.physics.m_wFlags = c.flags;
    v.physics.m_State.m_fSpeed = c.speed;
    kIdentity.Bind(v.physics);
    v.physics.m_aWheels[1].m_oPatch.m_iSurfaceType = c.surface;
    if (c.collision) v.play.RecordCollision(c.collision, c.intensity, 0, 0);
    MotorLog log;
    v.play.UpdatePadFeedback(&log, 0, 60.0f);
    EXPECT_EQ(v.play.m_iFeedbackKind, c.kind) << c.what;
    EXPECT_FLOAT_EQ(v.play.m_fFeedbackStrength, c.strength) << c.what;
    // The motors are written once even when no effect is chosen.
    EXPECT_EQ(log.calls, 1) << c.what;
    if (c.kind == 0) {
      EXPECT_EQ(v.play.m_oRumble.GetSlot(0, 0).m_iEffectId, -1) << c.what;
    }
  }
}

// The lookup goes through the table: type 2 holds material position 1 and gives grass, type 1
// holds position 3 and gives the strip. Types 3 and -1 fall outside the three entries and give
// none.
TEST(PadFeedback, TheSurfaceRumbleIsTheClassOfTheRearWheelsTerrain) {
  // The test track's binding: TARMAC, CORDOLO, GRASS at positions 0, 3, 1.
  const TerrainBinding track{0, 3, 1};
  struct Case {
    int type;
    int kind;
  } cases[] = {
      {0, CRumbleManager::KIND_NONE},         {1, CRumbleManager::KIND_RUMBLE_STRIP}, {2, CRumbleManager::KIND_GRASS},
      {3, CRumbleManager::KIND_NONE},  // past the table
      {-1, CRumbleManager::KIND_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    racerig::FakeVehicle v;
    v.Judge(nullptr, nullptr);
    ASSERT_TRUE(v.play.m_oRumble.LoadEffectsFromText(kPadEffects, std::strlen(kPadEffects)));
    v.physics.m_wFlags = 1;
    // Fast enough for a surface to rumble, so a result of none comes from the terrain and not from
    // the speed.
    v.physics.m_State.m_fSpeed = 20.0f;
    track.Bind(v.physics);
    v.physics.m_aWheels[1].m_oPatch.m_iSurfaceType = c.type;
    MotorLog log;
    v.play.UpdatePadFeedback(&log, 0, 60.0f);
    EXPECT_EQ(v.play.m_iFeedbackKind, c.kind);
  }
}

// The steps share one vehicle and one log, so their order matters.
TEST(PadFeedback, AJoltAnswersItsHitOnceAndReachesTheMotors) {
  racerig::FakeVehicle v;
  v.Judge(nullptr, nullptr);
  ASSERT_TRUE(v.play.m_oRumble.LoadEffectsFromText(kPadEffects, std::strlen(kPadEffects)));
  v.physics.m_wFlags = 1;
  v.physics.m_State.m_fSpeed = 12.0f;
  v.play.RecordCollision(CKD_PlayComponent::kCollisionWall, 800.0f, 0, 0);
  MotorLog log;
  v.play.UpdatePadFeedback(&log, 3, 60.0f);
  EXPECT_EQ(v.play.m_iFeedbackKind, 1);
  v.play.UpdatePadFeedback(&log, 3, 60.0f);
  EXPECT_EQ(v.play.m_iFeedbackKind, 0);  // the surface (none here) again
  // These values come from the second update: the kind has already gone back to 0, yet the jolt
  // still drives both motors.
  ASSERT_EQ(log.motors.size(), 2u);
  EXPECT_GT(log.motors[0], 0.0f);
  EXPECT_GT(log.motors[1], 0.0f);
  // Pads outside 0-15 are refused before any table is touched.
  const int calls = log.calls;
  v.play.UpdatePadFeedback(&log, 16, 60.0f);
  v.play.UpdatePadFeedback(&log, -1, 60.0f);
  EXPECT_EQ(log.calls, calls);
  // Handed to its pilot, the bike stops the pad.
  v.physics.m_wFlags = 2;
  v.play.UpdatePadFeedback(&log, 3, 60.0f);
  // The stop arrives as a single zero, not one per motor.
  EXPECT_EQ(log.motors, std::vector<float>{0.0f});
}

}  // namespace
