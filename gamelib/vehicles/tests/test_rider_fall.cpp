// The rider thrown off: when, how he is launched, the body's contacts with
// ground and walls, the fall animations, and a whole fall on a track map
// that ends at rest in a final pose.
#include "gamelib/vehicles/rider/CKD_RiderTrackGround.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "gamelib/vehicles/tests/RiderRig.h"
#include "libs/physics/AdjMapWriter.h"

namespace {

using ORV::GVector3;

// Checks the fall by feeding a bike's state through host.in, running frames and reading back the
// rider's fall state, launch velocity, contact flags and animation. Thrown gives the rider one
// frame of riding before the crash kind is set, so the throw starts from a moving bike. Frame
// keeps one order: pose, body, then the host's synchronisation point. Most tests use the fixture's
// simple ground with a settable level and wall; the last one swaps in a real collision map. The
// host inputs are shared by the riders of a test, so loops over cases reset them.
class RiderFall : public riderrig::RiderFixture {
 protected:
  // A riding rider on a bike moving at v, one frame, then thrown off.
  CKD_RiderComponent& Thrown(bool human, const GVector3& v, int crashKind = 5, float pitch = 0.0f) {
    CKD_RiderComponent& r = NewRider(human);
    host.in.m_iRaceState = 4;
    host.in.m_vVelocity = v;
    host.in.m_fSpeed = v.Length();
    host.in.m_fPitch = pitch;
    // Falls close together take turns; these are far apart.
    clock += 10.0f;
    // The clock moves on by 10 at each throw, so a second fall in the same test comes at 20, not
    // right after the first.
    host.in.m_fClock = clock;
    host.in.m_mVehicle.SetTranslation(GVector3(0, 1.0f, 0));
    Frame(r);
    host.in.m_iCrashKind = crashKind;
    // A slide of -0.5 lets crash kind 4 throw the rider too; kind 5 does so even at slide 0.
    host.in.m_fSlide = -0.5f;
    Frame(r);
    return r;
  }
  void Frame(CKD_RiderComponent& r, float dt = 1.0f / 60.0f) {
    r.UpdatePose(dt);
    r.UpdateBody(dt);
    host.Synchronise();
  }
  float clock = 0.0f;
};

TEST_F(RiderFall, WhoIsThrownOff) {
  struct Case {
    int kind;
    float slide;
    bool thrown;
  };
  // Kind 5 throws at slide 0. Kind 4 needs a slide within a band: -0.5 and -0.9 throw, 0 and -0.95
  // do not. Kind 3 keeps him seated even at -0.5.
  const Case cases[] = {{5, 0.0f, true},   {4, -0.5f, true},  {4, -0.9f, true}, {4, 0.0f, false},
                        {4, -0.95f, false}, {3, -0.5f, false}, {0, 0.0f, false}};
  for (const Case& c : cases) {
    CKD_RiderComponent& r = NewRider(false);
    host.in.m_iCrashKind = c.kind;
    host.in.m_fSlide = c.slide;
    r.UpdateBody(0.02f);
    EXPECT_EQ(c.thrown, r.IsThrownOff()) << c.kind << " " << c.slide;
    EXPECT_EQ(c.thrown ? CKD_RiderComponent::kFallThrown : CKD_RiderComponent::kFallRiding, r.m_iFallState);
    host.in = SKD_RiderInputs();
  }
}

TEST_F(RiderFall, TimeToImpact) {
  // The first two values match free fall under 9.81: (2 + sqrt(4 + 2 * 9.81 * 1.8)) / 9.81 =
  // 0.843. A depth of zero or more means impact now, even when moving up at 5.
  const struct {
    float depth, vy, seconds;
  } cases[] = {{-1.8f, 2.0f, 0.843f}, {-1.8f, 0.0f, 0.6058f}, {0.0f, 5.0f, 0.0f}, {0.2f, -1.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(c.seconds, CKD_RiderComponent::ImpactTime(c.depth, c.vy), 1e-3f);
  CKD_RiderComponent& r = NewRider(true);
  EXPECT_EQ(1e9f, r.TimeToImpact()) << "riding";
  GVector3 p, v, e;
  int terrain = 0;
  EXPECT_FALSE(r.GetFallDustInfo(p, v, e, terrain)) << "no dust while on the bike";
}

TEST_F(RiderFall, LaunchByTheKindOfFall) {
  ground.level = -100.0f;  // far below: the first frames are flight
  struct Case {
    const char* what;
    int kind;
    float pitch;
    bool hit;
    GVector3 expected;  // horizontal launch velocity (x, z)
    int fallState;
  };
  // The launch factor shrinks with the square of the speed: at 10 it is 1.7 - 0.6 * 0.0494 =
  // 1.670, which gives 16.70.
  const float plain = 10.0f * (1.7f - 0.6f * (100.0f / 2025.0f));
  const Case cases[] = {
      {"plain", 5, 0.0f, false, GVector3(plain, 0, 0), 1},
      {"nose over", 5, 0.8f, false, GVector3(6.0f, 0, 0), 17},
      {"hit by another", 5, 0.0f, true, GVector3(15.0f, 0, 0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_RiderComponent* other = nullptr;
    if (c.hit) {
      // The other rider must be in place before Thrown runs, because the launch happens in its
      // second frame.
      other = &NewRider(false, 77);
      host.touching = other;
    }
    CKD_RiderComponent& r = Thrown(false, GVector3(10.0f, 0.0f, 0.0f), c.kind, c.pitch);
    EXPECT_NEAR(c.expected.x, r.GetFallBody().m_vVelocity.x, 1e-3f);
    EXPECT_EQ(c.hit, r.m_bHitByVehicle);
    if (other) {
      EXPECT_TRUE(other->m_bHitByVehicle) << "both riders are marked";
    }
    // The throw happens in UpdateBody, after that frame's UpdatePose, so another frame passes
    // before the fall animation is checked.
    Frame(r);
    EXPECT_EQ(c.fallState, r.GetFallAnimState());
    host.in = SKD_RiderInputs();
    host.touching = nullptr;
  }
  // Flying up with a pitched bike: the somersault animation.
  CKD_RiderComponent& r = Thrown(false, GVector3(10.0f, 0.0f, 0.0f), 5, 0.8f);
  Frame(r);
  Frame(r);
  EXPECT_EQ(46, SingleId(r));
}

TEST_F(RiderFall, ContactFlagsFromTheWalker) {
  const float wall = 0.3f;
  ground.level = 0.99f;  // just under the seat
  // The ground keeps the address of the local, which must live as long as frames run against it.
  ground.wallX = &wall;
  CKD_RiderComponent& r = Thrown(false, GVector3(6.0f, 0.0f, 0.0f));
  EXPECT_EQ(0x1 | 0x4, r.GetContactFlags() & 0x5) << "on the ground at once";
  // At about 10 m/s the wall is some two frames away; the cap of 30 ends the loop if it is never
  // touched.
  for (int i = 0; i < 30 && !(r.GetContactFlags() & 8); ++i) Frame(r);
  EXPECT_TRUE(r.GetContactFlags() & 0x8) << "the wall was touched";
  EXPECT_LE(r.GetFallBody().m_vVelocity.x, 1e-4f) << "nothing left into the wall";
  EXPECT_LT(r.GetFallBody().m_vPosition.x, wall);
  // Thrown at it again (a metre in the step): contact in this step, and
  // pushed back out.
  r.FallBody().m_vMomentum = GVector3(70.0f * 60.0f, 0, 0);
  // Velocity follows from momentum, so it is refreshed after the write: 4200 at a mass of 70 is 60
  // m/s, one metre in a sixtieth of a second.
  r.FallBody().UpdateVelocities();
  Frame(r);
  EXPECT_EQ(0x2 | 0x8, r.GetContactFlags() & 0xA);
  EXPECT_LE(r.GetFallBody().m_vVelocity.x, 1e-4f);
  GVector3 p, v, e;
  int terrain = -1;
  // One metre per second along the wall, so the body slides on the ground without pressing into
  // it.
  r.FallBody().m_vMomentum = GVector3(0, 0, -70.0f);
  r.FallBody().UpdateVelocities();
  Frame(r);
  ASSERT_TRUE(r.GetFallDustInfo(p, v, e, terrain));
  EXPECT_EQ(3, terrain);
  EXPECT_FLOAT_EQ(0.1f, e.y);
  EXPECT_TRUE(r.IsFallContactFlagSet());
}

TEST_F(RiderFall, BackOnTheBikeWhenTheCrashEnds) {
  ground.level = 0.0f;
  CKD_RiderComponent& r = Thrown(true, GVector3(5.0f, 0.0f, 0.0f));
  ASSERT_EQ(CKD_RiderComponent::kFallThrown, r.m_iFallState);
  host.in.m_iCrashKind = 0;
  Frame(r);
  EXPECT_EQ(CKD_RiderComponent::kFallRiding, r.m_iFallState);
  EXPECT_EQ(16, r.GetFallAnimState());
  EXPECT_EQ(0, r.GetContactFlags());
  EXPECT_FLOAT_EQ(-1.0f, r.m_fFallTime);
  // The seat is offset along z, so on a level bike the body is at the bike's own height of 1.
  EXPECT_FLOAT_EQ(1.0f - 0.1f * 0.0f, r.m_mBody.GetTranslation().y) << "seat x bike again";
}

// A fall at speed on a flat track map with borders: the rider lands,
// slides, comes to rest and ends in a final pose.
TEST_F(RiderFall, AFallOnTheTrackComesToRest) {
  // Eight cells of 10 from -40 cover -40 to 40 on both axes, leaving 60 metres ahead of the start
  // at z = -20.
  adjbuild::Mesh m = adjbuild::MakeFlatGrid(8, 8, 10.0f, -40.0f, -40.0f);
  m.terrainNames = {"TARMAC"};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(adjbuild::BuildAdjMapFile(m, bytes, error)) << error;
  data.WriteBytes("Data/Fall.adj", bytes);
  CKD_CollisionManager collisions;
  uint32_t handle = 0;
  CKD_AdjMap* map = collisions.LoadAdjMap("Data\\Fall.adj", &handle);
  ASSERT_NE(nullptr, map);
  CKD_RiderTrackGround track(map);

  CKD_RiderComponent& r = NewRider(false);
  r.SetCollisionMng(&track, 3);
  host.in.m_iRaceState = 4;
  host.in.m_vVelocity = GVector3(0, 0, 20.0f);
  host.in.m_fSpeed = 20.0f;
  host.in.m_mVehicle.SetTranslation(GVector3(0, 0.6f, -20.0f));
  Frame(r);
  host.in.m_iCrashKind = 5;
  Frame(r);
  ASSERT_EQ(CKD_RiderComponent::kFallThrown, r.m_iFallState);
  float simulated = 0.0f;
  bool landed = false;
  // State 16 ends the loop; the limit of 30 simulated seconds keeps a rider who never settles from
  // hanging the test.
  while (simulated < 30.0f && r.GetFallAnimState() != 16) {
    Frame(r);
    simulated += 1.0f / 60.0f;
    // Latched, since the contact flag is sampled frame by frame and one touch is enough.
    landed = landed || r.IsFallContactFlagSet();
  }
  EXPECT_TRUE(landed);
  EXPECT_TRUE(track.IsPlaced());
  EXPECT_EQ(16, r.GetFallAnimState()) << "a final pose";
  // The stop parameter is compared with the squared speed, not the speed.
  EXPECT_LT(r.GetFallBody().m_vVelocity.Length2(), SKD_RiderAnimParams::Instance().Fall_Max_Vel_Stop + 0.01f);
  const GVector3 at = r.m_mBody.GetTranslation();
  EXPECT_GT(at.z, -20.0f) << "slid forward";
  EXPECT_LT(at.z, 40.0f) << "inside the map";
  EXPECT_NEAR(0.0f, at.y, 0.1f) << "on the ground";
  const SKD_RiderAnimTable& t = SKD_RiderAnimTable::Instance();
  const int shown = SingleId(r);
  EXPECT_TRUE(shown == t.m_aiFinales[0] || shown == t.m_aiFinales[2] || shown == 49 || shown == 50) << shown;
  // The map is released after the last frame that reads it through the track.
  collisions.ReleaseAll();
}

}  // namespace
