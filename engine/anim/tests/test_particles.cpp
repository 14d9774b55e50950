// Particle systems and point emitters: pools padded to batches of 64, the
// buffer ring, emitter ranges, packed output, emission timing, the random
// start values and the refusals of a system used before it is set up.
#include <gmock/gmock.h>

#include "engine/anim/ParticleAffector.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/PointEmitter.h"
#include "engine/render/IParticleMaterial.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArchive.h"
#include "engine/scene/Mesh.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/tests/MeshTestSupport.h"

namespace ORV {
namespace {

// Takes particle systems through their cycle: emitters fill dead slots of a source array, Update
// packs the live particles into the updating buffer, and SwapBuffers moves the ring on so that
// Render can draw them. A slot is dead when its x and y scale are both zero, so tests bring a
// particle to life by writing a scale, and Emitter sets a start scale of (1, 1) so that what it
// emits counts as live. Emitter also enables what it returns. Objects made by the helpers go
// through Own and are not released by the tests.
class ParticleTest : public MeshDeviceTest {
 protected:
  void SetUp() override {
    MeshDeviceTest::SetUp();
    RegisterMaterialArchiveTypes();
    RegisterTextureArchiveTypes();
    texture_ = Own(CTextureManager::Create(ClassId::CDX9Texture2d));
    ASSERT_NE(nullptr, texture_);
  }
  // A null shape gives the default quad. A failed Initialize is reported but the system is still
  // returned, since a fatal assertion needs a function that returns void.
  CParticleSystem* System(unsigned particles, unsigned buffers = 2, bool shared = false,
                          const CParticleSystem::ParticleShape* shape = nullptr) {
    auto* system = Own(static_cast<CParticleSystem*>(CParticleSystem::Create()));
    EXPECT_EQ(eParticleSystem_Success,
              system->Initialize(4, particles, buffers, TString<char>("GenericParticle.fxobj"), *texture_, shape, shared));
    return system;
  }
  CPointEmitter* Emitter(unsigned slots, float rate) {
    auto* emitter = Own(static_cast<CPointEmitter*>(CPointEmitter::Create()));
    emitter->Initialize(slots, rate);
    emitter->GetEmissionParams().m_vStartScale = GVector2(1, 1);
    emitter->SetEnabled(true);
    return emitter;
  }
  // Copies the first indices, read as 16-bit values, while the buffer is locked. If the lock gives
  // null the list stays empty, so the caller's comparison fails instead of the test crashing.
  static std::vector<unsigned> MeshIndices(const CParticleSystem& system, unsigned count) {
    std::vector<unsigned> out;
    const IIndexBuffer* b = system.GetMesh()->GetIndexBuffer();
    const auto* data = static_cast<const uint16_t*>(b->Lock(BUFFERLOCK_READONLY));
    for (unsigned i = 0; i < count && data; ++i) out.push_back(data[i]);
    b->Unlock();
    return out;
  }
  ITexture* texture_ = nullptr;
};

TEST_F(ParticleTest, PoolsArePaddedToBatchesAndTheRingStartsApart) {
  // The pool is rounded up to a multiple of 64, so 65 becomes 128 and 130 becomes 192. Asking for
  // 0 buffers gives one. A single buffer is both updated and rendered at index 0; with more,
  // rendering starts at 1 and updating at 0.
  struct Case {
    unsigned particles, buffers, padded, count, rendering;
  } cases[] = {{1, 2, 64, 2, 1}, {65, 2, 128, 2, 1}, {130, 0, 192, 1, 0}, {10, 1, 64, 1, 0}, {10, 3, 64, 3, 1}};
  for (const Case& c : cases) {
    CParticleSystem* system = System(c.particles, c.buffers);
    EXPECT_EQ(c.padded, system->GetSourceParticleArray().size()) << c.particles;
    EXPECT_EQ(c.count, system->GetNumBuffers());
    EXPECT_EQ(c.rendering, system->GetRenderingIndex());
    EXPECT_EQ(0u, system->GetUpdatingIndex());
    // The ring buffers are padded like the source, so a full pool fits when it is packed.
    EXPECT_EQ(c.padded, system->GetRenderingParticleArray()->size());
    // 64 copies of the quad, told apart by w.
    EXPECT_EQ(256u, system->GetMesh()->GetNumVertices());
    // Six indices for each of the 64 quads. The mesh keeps this size for pools of 128 and 192 too,
    // because larger pools are drawn in several passes.
    EXPECT_EQ(384u, system->GetMesh()->GetNumIndices());
  }
  CParticleSystem* three = System(10, 3);
  // Both indices move on by one and wrap at the number of buffers: rendering goes 1, 2, 0 here,
  // with updating one behind it.
  three->SwapBuffers();
  EXPECT_EQ(1u, three->GetUpdatingIndex());
  EXPECT_EQ(2u, three->GetRenderingIndex());
  three->SwapBuffers();
  EXPECT_EQ(0u, three->GetRenderingIndex());
}

TEST_F(ParticleTest, ShapesWithoutIndicesBecomeFans) {
  CParticleSystem::ParticleShape triangle, pentagon;
  for (int i = 0; i < 3; ++i) triangle.AddVertex(GVector3(float(i), float(i * i), 0), nullptr, nullptr, nullptr);
  for (int i = 0; i < 5; ++i) pentagon.AddVertex(GVector3(float(i), float(i % 2), 0), nullptr, nullptr, nullptr);
  // Three corners make a single triangle, so the next three indices already belong to the second
  // copy, moved on by 3 vertices.
  EXPECT_THAT(MeshIndices(*System(1, 1, false, &triangle), 6), ::testing::ElementsAre(0, 1, 2, 3, 4, 5));
  // Five corners make three triangles around corner 0, which is 9 indices. The tenth begins the
  // second copy with 5 added to each index.
  EXPECT_THAT(MeshIndices(*System(1, 1, false, &pentagon), 12),
              ::testing::ElementsAre(0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7));
  EXPECT_THAT(MeshIndices(*System(1), 12), ::testing::ElementsAre(0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7));
}

// One system goes through every refusal and is then initialised for real, which shows that the
// failed attempts left nothing behind that gets in the way.
TEST_F(ParticleTest, RefusalsLeaveTheSystemAsItWas) {
  auto* fresh = Own(static_cast<CParticleSystem*>(CParticleSystem::Create()));
  EXPECT_EQ(nullptr, fresh->GetParticleMaterial());
  EXPECT_FALSE(fresh->SetTexture(*texture_));
  CRenderDeviceStateContext context(device_);
  fresh->Render(context, nullptr, 0);  // draws nothing, touches nothing
  // Before Initialize the pool has no slots, so there is no range to give an emitter.
  EXPECT_EQ(eParticleSystem_Failure, fresh->AddEmitter(Emitter(4, 0.1f)));
  EXPECT_EQ(eParticleSystem_Failure, fresh->AddAffector(nullptr));

  // Two corners cannot form a triangle, so this shape is refused.
  CParticleSystem::ParticleShape line, wild;
  line.AddVertex(GVector3(0, 0, 0), nullptr, nullptr, nullptr);
  line.AddVertex(GVector3(1, 0, 0), nullptr, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) wild.AddVertex(GVector3(float(i), 1, 0), nullptr, nullptr, nullptr);
  wild.AddIndex(0);
  wild.AddIndex(1);
  wild.AddIndex(7);  // outside the shape
  const TString<char> fx("GenericParticle.fxobj");
  EXPECT_EQ(eParticleSystem_Failure, fresh->Initialize(1, 10, 2, fx, *texture_, &line, false));
  EXPECT_EQ(eParticleSystem_Failure, fresh->Initialize(1, 10, 2, fx, *texture_, &wild, false));
  // Zero particles are refused, not rounded up to a batch of 64.
  EXPECT_EQ(eParticleSystem_Failure, fresh->Initialize(1, 0, 2, fx, *texture_, nullptr, false));
  // A material class that is no particle material.
  EXPECT_EQ(eParticleSystem_Failure,
            fresh->Initialize(1, 10, 2, fx, *texture_, nullptr, false, ClassId::CGenericEffectMaterial));
  EXPECT_FALSE(fresh->IsInitialized());
  EXPECT_EQ(0u, fresh->GetSourceParticleArray().size());

  EXPECT_EQ(eParticleSystem_Success, fresh->Initialize(1, 10, 2, fx, *texture_, nullptr, false));
  ASSERT_NE(nullptr, fresh->GetParticleMaterial());
  EXPECT_EQ(ClassId::CParticleEffectMaterial, fresh->GetParticleMaterial()->GetClassId()) << "the generic one untold";
  EXPECT_EQ(texture_, fresh->GetParticleMaterial()->GetTexture(0));
  EXPECT_TRUE(fresh->SetTexture(*texture_));
  // An initialised system refuses another Initialize, even with arguments that a fresh one would
  // accept.
  EXPECT_EQ(eParticleSystem_Failure, fresh->Initialize(1, 20, 2, fx, *texture_, nullptr, false));
  EXPECT_EQ(64u, fresh->GetSourceParticleArray().size());

  // The lit particle material when asked for, with the picture.
  auto* lit = Own(static_cast<CParticleSystem*>(CParticleSystem::Create()));
  ASSERT_EQ(eParticleSystem_Success, lit->Initialize(1, 10, 2, TString<char>("NGParticle.fxobj"), *texture_, nullptr,
                                                     false, ClassId::CNGParticleEffectMaterial));
  ASSERT_NE(nullptr, lit->GetParticleMaterial());
  EXPECT_EQ(ClassId::CNGParticleEffectMaterial, lit->GetParticleMaterial()->GetClassId());
  EXPECT_EQ(texture_, lit->GetParticleMaterial()->GetTexture(0));
}

TEST_F(ParticleTest, EmitterRangesAreCarvedFromTheFreeSlots) {
  // 150 is padded to 192, and the emitters share out the padded size: the first takes 0 to 99, the
  // second starts at 100 and gets the 92 that are left of its 100, and the third gets none.
  CParticleSystem* system = System(150);
  CPointEmitter* a = Emitter(100, 0.1f);
  CPointEmitter* b = Emitter(100, 0.1f);
  CPointEmitter* c = Emitter(5, 0.1f);
  // Adding an emitter succeeds even when no slots are left for it; it just gets an empty range.
  for (CPointEmitter* e : {a, b, c}) EXPECT_EQ(eParticleSystem_Success, system->AddEmitter(e));
  // The same emitter cannot be added twice, and the refusal takes no extra reference, as the count
  // of 2 below shows.
  EXPECT_EQ(eParticleSystem_Failure, system->AddEmitter(a));
  EXPECT_EQ(0u, a->GetParticleStart());
  EXPECT_EQ(100u, a->GetNumParticles());
  EXPECT_EQ(100u, b->GetParticleStart());
  EXPECT_EQ(92u, b->GetNumParticles());
  EXPECT_EQ(0u, c->GetNumParticles());
  EXPECT_EQ(2, a->GetRefCounter());  // the test's and the system's
  EXPECT_EQ(2, c->GetRefCounter());

  // In a shared system each emitter gets the whole pool from slot 0, whatever it asked for: both 7
  // and 500 become 150. That is the number requested of the system, not the padded 192.
  CParticleSystem* shared = System(150, 2, true);
  CPointEmitter* d = Emitter(7, 0.1f);
  CPointEmitter* e = Emitter(500, 0.1f);
  shared->AddEmitter(d);
  shared->AddEmitter(e);
  for (CPointEmitter* x : {d, e}) {
    EXPECT_EQ(0u, x->GetParticleStart());
    EXPECT_EQ(150u, x->GetNumParticles());
  }
}

TEST_F(ParticleTest, UpdatePacksTheLiveParticlesAtTheFront) {
  CParticleSystem* system = System(130);
  CParticleArray& source = system->GetSourceParticleArray();
  // The slots lie in different batches of 64, with 64 the first of the second batch, so packing
  // has to close gaps across a batch border.
  const unsigned live[] = {3, 64, 100};
  for (unsigned i : live) {
    *source.GetScaleXYRotZWArrayAt(i) = GVector4(0, 5, 0, 0);  // (0, 5) is alive
    *source.GetPositionArrayAt(i) = GVector4(float(i), 0, 0, 0);
  }
  *source.GetScaleXYRotZWArrayAt(7) = GVector4(0, 0, 3, 1);  // dead whatever its rotation
  float t = 0, dt = 0.1f;
  // No emitter or affector has been added, so this update only packs.
  system->Update(t, dt);
  const CParticleArray* out = system->GetUpdatingParticleArray();
  EXPECT_TRUE(system->AnyActiveUpdatingParticles());
  EXPECT_FALSE(system->AnyActiveRenderingParticles());
  EXPECT_EQ(3u, system->GetActiveCount(0));
  // Packing keeps the slot order, and x carries the old slot number to prove it.
  for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(float(live[k]), out->GetPositionArrayAt(k)->x);
  EXPECT_TRUE(out->IsDead(3));

  system->SwapBuffers();
  EXPECT_TRUE(system->AnyActiveRenderingParticles());
  // Clears the source only. After the swap, Update writes to the other buffer and must find
  // nothing alive to put there.
  system->ResetParticleArray();
  system->Update(t, dt);
  EXPECT_FALSE(system->AnyActiveUpdatingParticles());
}

// An affector that ages every particle by the step.
class AgeingAffector : public IParticleAffector {
 public:
  // Ages dead slots along with live ones.
  void Update(CParticleArray* particles, float, float step) override {
    for (unsigned i = 0; i < particles->size(); ++i) *particles->GetAgeArrayAt(i) += step;
    ++runs;
  }
  // Must equal the number of updates, so an affector that is skipped or run twice in a step is
  // noticed.
  int runs = 0;
};

TEST_F(ParticleTest, EmissionTimingDropsTheRemainder) {
  // The rate is the time between two particles, so 0.35 at a rate of 0.1 gives 3 and the spare
  // 0.05 is lost. Two steps of 0.04 then add up to 0.08 and give nothing; the third makes 0.12 and
  // gives one. Had the 0.05 been kept, the fourth particle would have come one step earlier.
  struct Case {
    float rate;
    std::vector<float> steps;
    std::vector<unsigned> emitted;  // live count after each step
  } cases[] = {
      {0.1f, {0.35f}, {3}},
      {0.1f, {0.35f, 0.04f, 0.04f, 0.04f}, {3, 3, 3, 4}},
      {0.0f, {1.0f, 1.0f}, {0, 0}},
      {-1.0f, {1.0f}, {0}},
  };
  for (const Case& c : cases) {
    CParticleSystem* system = System(64);
    CPointEmitter* emitter = Emitter(64, c.rate);
    system->AddEmitter(emitter);
    AgeingAffector ageing;
    system->AddAffector(&ageing);
    float time = 0;
    for (size_t s = 0; s < c.steps.size(); ++s) {
      float step = c.steps[s];
      // Update takes the running total as well as the step, because the emitter records its last
      // emission as a point in time.
      time += step;
      system->Update(time, step);
      EXPECT_EQ(c.emitted[s], system->GetActiveCount(system->GetUpdatingIndex())) << c.rate << " step " << s;
    }
    EXPECT_EQ(int(c.steps.size()), ageing.runs);
    // Without a positive rate only the restart of timing moves the time.
    if (c.rate <= 0) {
      // In the case with two steps the time ends at 2, yet the recorded value stays at 1 from the
      // first step.
      EXPECT_EQ(c.steps[0], emitter->GetLastEmissionTime());
    }
  }
}

TEST_F(ParticleTest, OnlyDeadSlotsOfTheRangeAreFilled) {
  CParticleSystem* system = System(64);
  CPointEmitter* emitter = Emitter(4, 0.1f);
  system->AddEmitter(emitter);
  CParticleArray& source = system->GetSourceParticleArray();
  // Slot 2 is the only dead one in the emitter's range of 0 to 3.
  for (unsigned i : {0u, 1u, 3u}) *source.GetScaleXYRotZWArrayAt(i) = GVector4(1, 1, 0, 0);
  float t = 0.5f, dt = 0.5f;
  // Half a second at a rate of 0.1 is time for about five particles, but only one slot is free.
  // The others are not emitted and do not spill past the range.
  system->Update(t, dt);
  EXPECT_EQ(4u, system->GetActiveCount(0));
  // A filled slot records the emitter it came from, which tells it apart from the slots set by
  // hand and from slot 4 outside the range.
  EXPECT_EQ(emitter, *source.GetEmitterArrayAt(2));
  EXPECT_EQ(nullptr, *source.GetEmitterArrayAt(4));
}

TEST_F(ParticleTest, InterpolationSpreadsTheParticlesOfAStepAlongThePath) {
  CParticleSystem* system = System(64);
  // 0.125 and the times below are exact in binary, so 0.5 / 0.125 is exactly 4 and rounding cannot
  // add or lose a particle.
  CPointEmitter* emitter = Emitter(64, 0.125f);
  emitter->GetEmissionParams().m_bSubStepInterpolation = true;
  system->AddEmitter(emitter);
  float t = 0.125f, dt = 0.125f;
  system->Update(t, dt);  // the first step after enabling: one particle at the start
  // The emitter has moved 4 units by the next update, so its four particles land 1 unit apart, the
  // last at the new position. Slot 0 keeps the particle from the first step at 0.
  emitter->SetTranslation(GVector3(4, 0, 0));
  t = 0.625f;
  dt = 0.5f;
  system->Update(t, dt);
  const CParticleArray& source = system->GetSourceParticleArray();
  const float xs[] = {0, 1, 2, 3, 4};
  for (unsigned i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(xs[i], source.GetPositionArrayAt(i)->x) << i;
}

TEST_F(ParticleTest, EmittersAlikeEmitAlikeAndVelocityFollowsTheDirection) {
  System(64, 2, true);
  CPointEmitter* a = Emitter(64, 0.1f);
  CPointEmitter* b = Emitter(64, 0.1f);
  // Both emitters get the same spreads, so equal results need each to draw the same random
  // sequence. Drawing from one common stream would make them differ.
  for (CPointEmitter* e : {a, b}) {
    SPointEmissionParams& p = e->GetEmissionParams();
    p.m_fVelocityBias = 2;
    p.m_vDirectionBias = GVector3(1, 1, 1);
    p.m_vStartScaleBias = GVector2(0.5f, 0.5f);
    p.m_fStartRotationBias = 1;
    // The velocity is stored as a speed and a unit direction: (0, 3, 4) has length 5 and direction
    // (0, 0.6, 0.8).
    e->SetVelocity(GVector3(0, 3, 4));
  }
  EXPECT_FLOAT_EQ(5.0f, a->GetEmissionParams().m_fVelocity);
  EXPECT_FLOAT_EQ(0.6f, a->GetEmissionParams().m_vDirection.y);
  EXPECT_FLOAT_EQ(0.8f, a->GetEmissionParams().m_vDirection.z);
  CParticleArray one, two;
  one.resize(64);
  two.resize(64);
  // Emitters can fill a bare array without belonging to a system, which leaves only their own
  // state to affect the result.
  a->UpdateParticles(&one, 0.3f, 0.3f);
  b->UpdateParticles(&two, 0.3f, 0.3f);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(*one.GetVelocityArrayAt(i), *two.GetVelocityArrayAt(i));
    EXPECT_EQ(*one.GetScaleXYRotZWArrayAt(i), *two.GetScaleXYRotZWArrayAt(i));
  }
  // Guards the comparison above: if the spreads had no effect, the two emitters would agree for
  // the wrong reason.
  EXPECT_NE(*one.GetVelocityArrayAt(0), *one.GetVelocityArrayAt(1));

  // A zero direction without spread gives a zero velocity whatever the speed.
  CPointEmitter* still = Emitter(64, 0.1f);
  still->GetEmissionParams().m_fVelocity = 9;
  CParticleArray three;
  three.resize(64);
  still->UpdateParticles(&three, 0.1f, 0.1f);
  // Velocity is the direction times the speed. The zero direction has to stay zero and not become
  // NaN through a division by its length.
  EXPECT_EQ(GVector4(0, 0, 0, 0), *three.GetVelocityArrayAt(0));
  EXPECT_EQ(GVector4(1, 1, 0, 0), *three.GetScaleXYRotZWArrayAt(0));
}

// With its effect at hand, the system draws its live particles in passes of
// 64: 130 particles are three draws of the 64-copy mesh.
class ParticleDrawTest : public ParticleTest {
 protected:
  // The cache is emptied first so that nothing kept from an earlier test is used in place of the
  // effect file. The file has to be written before a test calls System, which names that effect.
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    ParticleTest::SetUp();
    const std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + "GENERICPARTICLE.FXOBJ");
    ASSERT_FALSE(bytes.empty());
    folder_.Write("Media/Shaders/GENERICPARTICLE.FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  // The base fixture is torn down before the cache is emptied, and the emptying keeps this effect
  // from reaching later tests that expect to run without it.
  void TearDown() override {
    ParticleTest::TearDown();
    ResourceCacheTestAccess::Fresh();
  }
  ScratchDataFolder folder_;
};

TEST_F(ParticleDrawTest, LiveParticlesDrawInBatchesOf64) {
  CParticleSystem* system = System(200);
  CParticleArray& source = system->GetSourceParticleArray();
  for (unsigned i = 0; i < 130; ++i) *source.GetScaleXYRotZWArrayAt(i) = GVector4(1, 1, 0, 0);
  float t = 0, dt = 0.1f;
  system->Update(t, dt);
  CRenderDeviceStateContext context(device_);
  system->Render(context, nullptr, 0);
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());  // the rendering buffer is still empty
  system->SwapBuffers();
  // The number of draws follows the live particles, 64 + 64 + 2, and not the pool, which is padded
  // to 256 and would take four.
  system->Render(context, nullptr, 0);
  EXPECT_EQ(3u, Calls("DrawIndexedPrimitive").size());
}

}  // namespace
}  // namespace ORV
