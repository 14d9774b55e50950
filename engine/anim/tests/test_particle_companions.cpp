// The particle system's companions: the smoke affector's ageing, fading,
// growth and kill, the particle-system manager's references, and the
// texture sequence player.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/ParticleArray.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/ParticleSystemTextureLoader.h"
#include "engine/anim/ParticleSystemsManager.h"
#include "engine/anim/SmokeAffector.h"
#include "engine/render/IParticleMaterial.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/tests/MeshTestSupport.h"
#include "orv/ClassIds.h"

namespace ORV {
namespace {

// Steps a smoke affector over a four-slot array and compares the slots with values worked out by
// hand, then checks reference counts and textures on whole particle systems. The affector tests
// need no device, as they read and write the array directly, and they compare within a tolerance
// because the results come from float arithmetic. The later tests run on a device fixture that
// registers the class types before it creates the texture its systems start with. Objects passed
// to Own are not released by the tests, while the one made outside it is released by hand.
void ExpectNear4(const GVector4& a, const GVector4& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
  EXPECT_NEAR(a.w, b.w, tolerance);
}

class SmokeAffectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(particles.resize(4));
    // Each slot starts alive because its x and y scale are not zero. The unequal velocity
    // components would show up a mix-up of axes.
    for (unsigned i = 0; i < 4; ++i) {
      *particles.GetPositionArrayAt(i) = GVector4(0, 0, 0, 0);
      *particles.GetVelocityArrayAt(i) = GVector4(1, 2, 3, 4);
      *particles.GetScaleXYRotZWArrayAt(i) = GVector4(1, 1, 0, 0.5f);
      *particles.GetColorArrayAt(i) = GVector4(0, 0, 0, 0);
      *particles.GetAgeArrayAt(i) = 0.0f;
    }
    // Black to white (opaque) over a 2-second life, rising at 10 per second².
    affector.Initialize(GVector4(0, 10, 0, 0), 0, 4, GColor(0xFF000000u), GColor(0xFFFFFFFFu), 2.0f,
                        GVector3(1, 2, 5));
  }
  CParticleArray particles;
  CSmokeAffector affector;
};

// The scale grows by (1, 2) * 0.2 to (1.2, 1.4), and the growth's third component, 5, goes
// nowhere. The rotation in z gains the spin in w times the step, 0.5 * 0.2 = 0.1.
TEST_F(SmokeAffectorTest, AgesMovesFadesThenKillsAtTheLifetime) {
  *particles.GetAgeArrayAt(0) = 1.9f;
  // The lifetime test and the fade use the age from before the step: 1.9 is still below 2, the
  // colour becomes 1.9 / 2 = 0.95, and only then does the age reach 2.1. The 123 given as time
  // plays no part in the expected values.
  affector.Update(&particles, 123.0f, 0.2f);
  // Moved by the velocity before this step's acceleration.
  ExpectNear4(*particles.GetPositionArrayAt(0), GVector4(0.2f, 0.4f, 0.6f, 0.8f));
  // Only y accelerates, by 10 * 0.2 = 2.
  ExpectNear4(*particles.GetVelocityArrayAt(0), GVector4(1, 4, 3, 4));
  ExpectNear4(*particles.GetColorArrayAt(0), GVector4(0.95f, 0.95f, 0.95f, 1.0f));
  EXPECT_NEAR(*particles.GetAgeArrayAt(0), 2.1f, 1e-5f);
  // Growth on x and y only; spin turns the rotation.
  ExpectNear4(*particles.GetScaleXYRotZWArrayAt(0), GVector4(1.2f, 1.4f, 0.1f, 0.5f));
  affector.Update(&particles, 0.0f, 0.2f);
  EXPECT_TRUE(particles.IsDead(0));
  EXPECT_NEAR(particles.GetPositionArrayAt(0)->x, 0.2f, 1e-5f);  // killed without moving
}

TEST_F(SmokeAffectorTest, KillsAtExactLifetimeSkipsTheDeadAndKeepsToItsRange) {
  *particles.GetAgeArrayAt(1) = 2.0f;
  *particles.GetScaleXYRotZWArrayAt(2) = GVector4(0, 0, 0, 0);
  CSmokeAffector wide = affector;
  wide.Initialize(GVector4(0, 10, 0, 0), 1, 1000, GColor(0xFF000000u), GColor(0xFFFFFFFFu), 2.0f, GVector3(1, 2, 5));
  wide.Update(&particles, 0.0f, 0.1f);  // a range past the array stops at its end
  // The age was exactly 2.0, so reaching the lifetime is enough to be killed; it need not be
  // passed.
  EXPECT_TRUE(particles.IsDead(1));
  ExpectNear4(*particles.GetPositionArrayAt(1), GVector4(0, 0, 0, 0));
  ExpectNear4(*particles.GetPositionArrayAt(2), GVector4(0, 0, 0, 0));  // dead: untouched
  EXPECT_EQ(*particles.GetAgeArrayAt(2), 0.0f);
  ExpectNear4(*particles.GetPositionArrayAt(0), GVector4(0, 0, 0, 0));  // below the range
  EXPECT_NEAR(*particles.GetAgeArrayAt(3), 0.1f, 1e-6f);
  CSmokeAffector empty;
  // With 2 as both bounds the range holds nothing, so the live slot 3 keeps the age it got from
  // the update above.
  empty.Initialize(GVector4(0, 0, 0, 0), 2, 2, GColor(0u), GColor(0u), 0.0f, GVector3(0, 0, 0));
  empty.Update(&particles, 0.0f, 0.1f);
  EXPECT_NEAR(*particles.GetAgeArrayAt(3), 0.1f, 1e-6f);
}

class ParticleCompanionTest : public MeshDeviceTest {
 protected:
  void SetUp() override {
    MeshDeviceTest::SetUp();
    RegisterMaterialArchiveTypes();
    RegisterTextureArchiveTypes();
    RegisterSceneClasses();
    texture_ = Own(CTextureManager::Create(ClassId::CDX9Texture2d));
    ASSERT_NE(nullptr, texture_);
  }
  // Gives a ready system with a pool of 64 particles and two buffers, which the test must not
  // release.
  CParticleSystem* System() {
    auto* system = Own(static_cast<CParticleSystem*>(CParticleSystem::Create()));
    EXPECT_EQ(eParticleSystem_Success,
              system->Initialize(4, 64, 2, TString<char>("GenericParticle.fxobj"), *texture_, nullptr, false));
    return system;
  }
  ITexture* texture_ = nullptr;
};

TEST_F(ParticleCompanionTest, ManagerCreatesSystemsAndCopiesHoldTheirOwnReferences) {
  // The caller owns the reference Create returns; the Release at the end of the test gives it
  // back.
  CObject3d* made = CParticleSystemsManager::Create(ClassId::CParticleSystem);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetClassId(), CParticleSystem().GetClassId());
  EXPECT_EQ(CParticleSystemsManager::Create(0x12345678u), nullptr);
  CParticleSystem* system = static_cast<CParticleSystem*>(made);
  {
    CParticleSystemsManager first;
    first.Add(system);
    CParticleSystemsManager copy(first);
    CParticleSystemsManager assigned;
    assigned = first;
    // One reference from Create and one from each of the three managers make 4. A copy or an
    // assignment that took the pointer without a reference would release the system too often when
    // the scope closes.
    EXPECT_EQ(system->GetRefCounter(), 4);
    EXPECT_EQ(assigned.GetAt(0), system);
  }
  EXPECT_EQ(system->GetRefCounter(), 1);
  system->Release();
}

TEST_F(ParticleCompanionTest, TextureSequencePlaysUntilTheFirstMissingNumber) {
  CParticleSystem* system = System();
  ScratchDataFolder folder;
  // Only numbers 0 and 1 exist, so the third Load looks for a number 2 that is not there.
  folder.Write("smoke0.tga", ScratchDataFolder::SolidTga(4, 4, 0xFF0000));
  folder.Write("smoke1.tga", ScratchDataFolder::SolidTga(4, 4, 0x00FF00));
  const ITexture* original = system->GetParticleMaterial()->GetTexture(0);
  ParticleSystemTextureLoader loader(system, TString<char>("smoke"));
  ASSERT_TRUE(loader.Load());
  const ITexture* first = system->GetParticleMaterial()->GetTexture(0);
  EXPECT_NE(first, original);
  ASSERT_TRUE(loader.Load());
  const ITexture* second = system->GetParticleMaterial()->GetTexture(0);
  EXPECT_NE(second, first);
  // A count of 1 shows that the loader keeps no reference once the material has the texture.
  EXPECT_EQ(second->GetRefCounter(), 1);  // the material's own
  // A miss neither advances the number nor touches the material, so repeating it changes nothing
  // and the last picture stays.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(loader.Load());
    EXPECT_EQ(loader.GetNextNumber(), 2u);
    EXPECT_EQ(system->GetParticleMaterial()->GetTexture(0), second);
  }
  // Without a system Load fails even though the first picture of the sequence is there.
  ParticleSystemTextureLoader unbound(nullptr, TString<char>("smoke"));
  EXPECT_FALSE(unbound.Load());
}

}  // namespace
}  // namespace ORV
