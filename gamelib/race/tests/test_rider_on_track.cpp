// A rider thrown off at speed on the test track's collision map, as the
// track builder writes it: he lands, slides, comes to rest on the ground
// of the map and ends in a final pose, on the straight and where he flies
// straight on at a curve towards the map's outer border.
#include "gamelib/race/TrackBuilder.h"
#include "gamelib/vehicles/rider/CKD_RiderTrackGround.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "gamelib/vehicles/tests/RiderRig.h"

#include <fstream>
#include <sstream>

namespace {

using ORV::GVector3;

class RiderOnTrack : public riderrig::RiderFixture {
 protected:
  void SetUp() override {
    RiderFixture::SetUp();
    std::ifstream in(TEST_RING_SOURCE);
    std::stringstream text;
    text << in.rdbuf();
    trackbuild::Output out;
    std::string error;
    ASSERT_TRUE(trackbuild::Build(text.str(), out, error)) << error;
    data.WriteBytes("Data/testring.adj", out.adjacency);
    uint32_t handle = 0;
    map_ = collisions_.LoadAdjMap("Data\\testring.adj", &handle);
    ASSERT_NE(nullptr, map_);
  }
  void TearDown() override {
    collisions_.ReleaseAll();
    RiderFixture::TearDown();
  }
  void Frame(CKD_RiderComponent& r) {
    r.UpdatePose(kDt);
    r.UpdateBody(kDt);
    host.Synchronise();
  }
  static constexpr float kDt = 1.0f / 60.0f;
  CKD_CollisionManager collisions_;
  CKD_AdjMap* map_ = nullptr;
};

TEST_F(RiderOnTrack, AThrownRiderLandsSlidesAndRestsOnTheMap) {
  // The lap starts at the origin heading +z; the first curve (60 m,
  // turning towards +x) begins 150 m on. The road is 12 m wide, with a
  // 1 m kerb and 12 m of grass either side.
  const struct {
    const char* where;
    GVector3 from;
    float speed;
    bool offTheRoad;  // past the curve's outer kerb, 67 m from its centre
  } cases[] = {
      {"on the main straight", GVector3(0, 0.6f, -100.0f), 40.0f, false},
      {"straight on at the first curve", GVector3(-3.0f, 0.6f, 140.0f), 50.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    CKD_RiderTrackGround track(map_);
    CKD_RiderComponent& r = NewRider(false);
    r.SetCollisionMng(&track, 3);
    host.in = SKD_RiderInputs();
    host.in.m_uPhysicsFlags = 2;
    host.in.m_iRaceState = 4;
    host.in.m_vVelocity = GVector3(0, 0, c.speed);
    host.in.m_fSpeed = c.speed;
    host.in.m_mVehicle.SetTranslation(c.from);
    Frame(r);
    host.in.m_iCrashKind = 5;
    Frame(r);
    ASSERT_EQ(CKD_RiderComponent::kFallThrown, r.m_iFallState);
    bool landed = false;
    for (float simulated = 0.0f; simulated < 30.0f && r.GetFallAnimState() != 16; simulated += kDt) {
      Frame(r);
      landed = landed || r.IsFallContactFlagSet();
    }
    EXPECT_TRUE(landed);
    EXPECT_EQ(16, r.GetFallAnimState()) << "a final pose";
    EXPECT_LT(r.GetFallBody().m_vVelocity.Length2(), SKD_RiderAnimParams::Instance().Fall_Max_Vel_Stop + 0.01f)
        << "at rest";
    const GVector3 at = r.m_mBody.GetTranslation();
    EXPECT_GT(at.z, c.from.z + 5.0f) << "slid on along his way";
    if (c.offTheRoad) {
      EXPECT_GT((at - GVector3(60.0f, at.y, 150.0f)).Length(), 67.0f) << "onto the outer grass";
    }
    // At rest on the map's ground: a walker finds the spot and the body
    // lies on it.
    CKD_RiderTrackGround below(map_);
    below.Place(at);
    ASSERT_TRUE(below.IsPlaced()) << at.x << " " << at.z << " is off the map";
    EXPECT_NEAR(0.0f, below.Probe(at).m_fDepth, 0.1f) << "on the ground";
    r.SetCollisionMng(nullptr, 3);
  }
}

}  // namespace
