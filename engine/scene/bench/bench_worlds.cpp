// Worlds and particles at race sizes. CWorld::Render of 5,000 null objects
// (a quarter of them alpha objects) on the recording device, against a loop
// that only computes each object's world sphere and classifies it (goal: at
// most 3x). CParticleSystem::Update of 4,096 live particles with one
// emitter and no affector, against a loop that adds velocity x time to the
// positions of the same arrays (goal: at most 4x).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/anim/ParticleSystem.h"
#include "engine/anim/PointEmitter.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldManager.h"

namespace {

using namespace ORV;

constexpr unsigned kWorldObjects = 5000;
constexpr unsigned kParticles = 4096;

// Each benchmark function makes its own instance, so a run never sees objects or particles changed
// by another. The setup lies outside the timed loops, but it is repeated whenever the library
// calls the function again with a new iteration count.
struct WorldBench : RecordingBenchDevice {
  WorldBench() {
    RegisterSceneClasses();
    world = CWorldManager::Create(ClassId::CGenericWorld);
    world->Initialize();
    camera = static_cast<CCamera*>(CCamera::Create());
    camera->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
    camera->SetLocalMatrix(GMatrix(IdentityFlag));
    world->SetCurrentCamera(camera);
    uint32_t seed = 777;
    // Yields values from 0 up to but not including 1: 16777216 is 2^24, matching the 24 bits left
    // after the shift. The fixed seed gives both world benchmarks the same scene.
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (unsigned i = 0; i < kWorldObjects; ++i) {
      CObject3d* o = CNullObject::Create();
      // x spans -200 to 200, y -20 to 20 and z -100 to 700. With the camera at the origin, objects
      // lie both ahead of it and behind it, so culling meets both outcomes.
      o->SetTranslation(GVector3(next() * 400 - 200, next() * 40 - 20, next() * 800 - 100));
      o->SetLocalBoundingSphere(CBoundingSphere(GVector3(0, 0, 0), 1 + next() * 3));
      // Indices 0, 4, 8 and so on give 1,250 alpha objects. Here an object goes into one list or
      // the other, not both, so walking the two lists visits each of the 5,000 once.
      if (i % 4 == 0) {
        o->SetFlags(CObject3d::FLAG_ALPHA_OBJECT, ~0u);
        world->GetAlphaObjects3dManager().Add(o);
      } else {
        world->GetObjects3dManager().Add(o);
      }
      // Drops the creating reference once the object is listed; from here on it is reached through
      // the world's lists.
      o->Release();
    }
  }
  ~WorldBench() {
    // Detaches the camera before either is released, so the world is not left pointing at it.
    world->SetCurrentCamera(nullptr);
    world->Release();
    camera->Release();
  }
  CWorld* world = nullptr;
  CCamera* camera = nullptr;
};

void BM_WorldRender5000(benchmark::State& state) {
  WorldBench b;
  // Both times stay zero, so every iteration renders the same unmoving scene.
  float t = 0, dt = 0;
  for (auto _ : state) b.world->Render(b.device, t, dt);
}
BENCHMARK(BM_WorldRender5000);

void BM_WorldCullReference5000(benchmark::State& state) {
  WorldBench b;
  CFrustum frustum;
  // Built once, ahead of the timed loop: neither the camera nor the objects move.
  b.camera->BuildWorldFrustum(frustum);
  // Both lists are needed to cover the scene, 3,750 plain objects and 1,250 alpha ones.
  const CObjects3dManager* lists[] = {&b.world->GetObjects3dManager(), &b.world->GetAlphaObjects3dManager()};
  for (auto _ : state) {
    int inside = 0;
    for (const CObjects3dManager* list : lists)
      for (unsigned i = 0; i < list->GetSize(); ++i) {
        CBoundingSphere s;
        list->GetAt(i)->ComputeWorldBoundingSphere(s, true);
        // Adds 1 for every sphere that is not wholly outside, so those cut by a plane count as
        // well.
        inside += s.CalculateCollisionNormalized(frustum) != CFrustum::OUTSIDE;
      }
    benchmark::DoNotOptimize(inside);
  }
}
BENCHMARK(BM_WorldCullReference5000);

// Takes its device and scene registrations from WorldBench. The 5,000 objects are built along with
// them, but the particle benchmarks do not touch them.
struct ParticleBench : WorldBench {
  ParticleBench() {
    RegisterMaterialArchiveTypes();
    RegisterTextureArchiveTypes();
    texture = CTextureManager::Create(ClassId::CDX9Texture2d);
    system = static_cast<CParticleSystem*>(CParticleSystem::Create());
    system->Initialize(1, kParticles, 2, TString<char>("GenericParticle.fxobj"), *texture, nullptr, false);
    emitter = static_cast<CPointEmitter*>(CPointEmitter::Create());
    emitter->Initialize(kParticles, 1000.0f);  // the pool is full: it never emits
    system->AddEmitter(emitter);
    CParticleArray& source = system->GetSourceParticleArray();
    // Every slot is written by hand, as no emitter will fill them. Velocities repeat every seven
    // particles: x runs from 0 to 6 and y is 1.
    for (unsigned i = 0; i < kParticles; ++i) {
      *source.GetScaleXYRotZWArrayAt(i) = GVector4(1, 1, 0, 0);
      *source.GetVelocityArrayAt(i) = GVector4(float(i % 7), 1, 0, 0);
    }
  }
  ~ParticleBench() {
    emitter->Release();
    system->Release();
    texture->Release();
  }
  ITexture* texture = nullptr;
  CParticleSystem* system = nullptr;
  CPointEmitter* emitter = nullptr;
};

void BM_ParticleUpdate4096(benchmark::State& state) {
  ParticleBench b;
  float t = 0, dt = 1.0f / 60.0f;
  for (auto _ : state) {
    // Time moves on by a sixtieth of a second per iteration, so the particles keep drifting for
    // the whole run instead of repeating one step.
    t += dt;
    b.system->Update(t, dt);
  }
}
BENCHMARK(BM_ParticleUpdate4096);

void BM_ParticleIntegrateReference4096(benchmark::State& state) {
  // Using the same fixture gives the loop the arrays, and so the memory layout, that Update works
  // on.
  ParticleBench b;
  CParticleArray& source = b.system->GetSourceParticleArray();
  const float dt = 1.0f / 60.0f;
  for (auto _ : state) {
    for (unsigned i = 0; i < kParticles; ++i) {
      GVector4& p = *source.GetPositionArrayAt(i);
      const GVector4& v = *source.GetVelocityArrayAt(i);
      // Particle 6 has x velocity 6 and moves 6 / 60 = 0.1 per iteration. The w component is left
      // as it is.
      p.x += v.x * dt;
      p.y += v.y * dt;
      p.z += v.z * dt;
    }
    // The results go to memory and nothing reads them, so this forces the writes to happen;
    // otherwise the compiler might merge or drop them.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ParticleIntegrateReference4096);

}  // namespace
