// The damaged-bike pictures: their file names, and when a hard impact
// marks the damage pending, shows it and clears it.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/tests/WorldTestSupport.h"
#include "gamelib/racerender/bikes/CKD_BikeDamagePictures.h"
#include "gamelib/renderlib/CMaterialResourceList.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"

namespace {

// The cases sit on both sides of the entry ranges: 33 still gives a bike picture, 34 and 38 give
// rider pictures, and -1 and 39 are refused. Rider entries also need a rider number, which is why
// 34 with rider -1 has no path.
TEST(BikeDamagePicturesTest, PicturePathsOfBikeAndRiderEntries) {
  const struct Case {
    int32_t entry;
    int32_t rider;
    const char* path;  // null: no picture
  } cases[] = {
      {0, 7, "Bikes\\Bike03\\Pictures\\Damage_brake.dds"},
      {2, 7, "Bikes\\Bike03\\Pictures\\Damage_ChassisA.dds"},
      {33, 7, "Bikes\\Bike03\\Pictures\\Damage_rimE.dds"},
      {34, 7, "Rider\\Pictures\\Damage_suit07.dds"},
      {38, 12, "Rider\\Pictures\\Damage_visiera12_mask.dds"},
      {34, -1, nullptr},
      {39, 7, nullptr},
      {-1, 7, nullptr},
  };
  for (const Case& c : cases) {
    char path[128] = "untouched";
    const bool ok = CKD_BikeDamagePictures::PicturePath(c.entry, "Bike03", c.rider, path, sizeof path);
    EXPECT_EQ(c.path != nullptr, ok) << c.entry;
    if (c.path) {
      EXPECT_EQ(std::string(c.path), path) << c.entry;
    }
  }
  // Eight bytes cannot hold the path, so the call must report failure instead of passing off a
  // shortened name as good.
  char tiny[8];
  EXPECT_FALSE(CKD_BikeDamagePictures::PicturePath(0, "Bike03", 7, tiny, sizeof tiny));
}

// The velocity lies along x alone, so its length equals the given speed and can be compared
// directly with the damage speed.
SKD_ColliData Contact(float speed) {
  SKD_ColliData c{};
  c.m_vVelocity = ORV::GVector3(speed, 0.0f, 0.0f);
  return c;
}

// A bike material whose first slot has a damaged replacement.
class BikeDamageSwapTest : public RenderLib::SectionObjectsTest {
 protected:
  void SetUp() override {
    RenderLib::SectionObjectsTest::SetUp();
    material_ = Effect("Generic.fx", "TexturedMaterial");
    ASSERT_NE(nullptr, material_);
    saved_ = Own(ORV::ProbeObject::Create());
    damaged_ = Own(ORV::ProbeObject::Create());
    // Slot 0 starts with the undamaged object; the tests tell the two states apart by which
    // pointer the slot holds.
    ASSERT_TRUE(material_->SetResourceBySlot(0, saved_));
  }
  ORV::NGEffectMaterial* material_ = nullptr;
  ORV::Object *saved_ = nullptr, *damaged_ = nullptr;
};

TEST_F(BikeDamageSwapTest, HardImpactsPendUntilShownAndClearedDamageCanComeBack) {
  CKD_BikeDamagePictures damage;
  const SKD_ColliData fast[2] = {Contact(1.0f), Contact(20.0f)};
  // Two contacts with one at 20 would be enough once the limit of 15 is set up, so it is the
  // absence of a list that keeps this from pending.
  damage.Check(fast, 2);  // no list yet: a computer rider's bike
  EXPECT_FALSE(damage.IsPending());

  damage.Setup(nullptr, 0, "Bike03", 7, 15.0f, nullptr);
  ASSERT_TRUE(damage.HasList());
  damage.GetList()->AddMaterial(material_);
  ASSERT_TRUE(damage.GetList()->SetReplacement(0, damaged_));
  // Each step starts from the state the one before it left, so their order matters. A single
  // contact does not count even at 40; with two, one reaching the limit is enough, and 15.0 itself
  // counts while 14.9 does not. Impacts while the damage is shown are ignored, and clearing makes
  // the next one count again.
  const struct Step {
    const char* what;
    int action;  // 0 check contacts, 1 show, 2 clear
    float speeds[2];
    int32_t count;
    bool pending, shown;
  } steps[] = {
      {"one fast contact alone", 0, {40.0f, 0.0f}, 1, false, false},
      {"two slow contacts", 0, {14.0f, 14.9f}, 2, false, false},
      {"a contact at the damage speed", 0, {1.0f, 15.0f}, 2, true, false},
      {"shown at the fade", 1, {}, 0, false, true},
      {"an impact while shown", 0, {30.0f, 30.0f}, 2, false, true},
      {"cleared", 2, {}, 0, false, false},
      {"a new impact", 0, {30.0f, 30.0f}, 2, true, false},
  };
  for (const Step& s : steps) {
    if (s.action == 0) {
      const SKD_ColliData contacts[2] = {Contact(s.speeds[0]), Contact(s.speeds[1])};
      damage.Check(contacts, s.count);
    } else if (s.action == 1) {
      damage.Show();
    } else {
      damage.Clear();
    }
    EXPECT_EQ(s.pending, damage.IsPending()) << s.what;
    EXPECT_EQ(s.shown, damage.IsShown()) << s.what;
    // Pending damage leaves the material alone; the replacement is in the slot just while the
    // damage is shown.
    EXPECT_EQ(s.shown ? damaged_ : saved_, material_->GetResourceBySlot(0)) << s.what;
  }
  // The last step left damage pending, so this shows it again, and Release has to put the original
  // back as well as drop the list.
  damage.Show();
  damage.Release();
  EXPECT_FALSE(damage.HasList());
  EXPECT_EQ(saved_, material_->GetResourceBySlot(0));
}

}  // namespace
