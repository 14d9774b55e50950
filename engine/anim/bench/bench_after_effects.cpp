// The after effects of one frame on the recording device: the seven effects
// rendered in sequence with unchanged settings, against seven bare
// sequences of technique, pass, quad, end pass and end on the same effect
// files (goal: at most 2x). Parameters go through the value cache and no
// effect allocates per frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/anim/AFX_EffectBased_Bloom.h"
#include "engine/anim/AFX_EffectBased_DOF.h"
#include "engine/anim/AFX_EffectBased_DepthInverter.h"
#include "engine/anim/AFX_EffectBased_Flare.h"
#include "engine/anim/AFX_EffectBased_Fog.h"
#include "engine/anim/AFX_EffectBased_MotionBlur.h"
#include "engine/anim/AFX_EffectBased_WaterDrops.h"
#include "engine/anim/AfterFXManager.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"

namespace {

using namespace ORV;

// Times two loops over the same set of loaded effects: one calls Render on each effect object, the
// other drives the native effect inside each object by hand. Each benchmark builds its own
// fixture, which copies the effect files to a scratch folder, points the resource cache there,
// registers the classes and only then creates the effects and hands them their inputs. All of
// this, and the opening of the scene, happens before the timed loop, so the clock covers just the
// per-frame calls.
const char* const kBenchStems[] = {"BLOOM", "DOF", "FOG", "DEPTHINVERTER", "MOTIONBLUR", "WATERDROPS", "FLARE"};
// This order decides how the effects are created, rendered and released. It is not indexed
// together with kBenchStems, so the lists must name the same effects but need not be sorted alike.
const uint32_t kBenchIds[] = {ClassId::AFX_EffectBased_Bloom,      ClassId::AFX_EffectBased_DOF,
                              ClassId::AFX_EffectBased_Fog,        ClassId::AFX_EffectBased_DepthInverter,
                              ClassId::AFX_EffectBased_MotionBlur, ClassId::AFX_EffectBased_WaterDrops,
                              ClassId::AFX_EffectBased_Flare};

// A recording device with the seven effects created and given inputs.
struct AfterFxBench : RecordingBenchDevice {
  AfterFxBench() : RecordingBenchDevice(320, 180) {
    for (const char* stem : kBenchStems) {
      std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + stem + ".FXOBJ");
      folder.Write(std::string("Media/Shaders/") + stem + ".FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    // Must match the prefix the files were written under above, and is set before the first effect
    // is created.
    CDX9ResourceCache::GetInstance()->SetEffectWorkingDirectory(TString<char>("Media/Shaders/"));
    RegisterAfterEffectClasses();
    picture = AfterFXCreateTarget(320, 180, TEXFMT_A8R8G8B8);
    camera = static_cast<CCamera*>(CCamera::Create());
    for (uint32_t id : kBenchIds) {
      AfterFXBase* fx = AfterFXManager::Create(id);
      // An id that yields no object is left out, so later counts use effects.size() and not a
      // fixed seven.
      if (!fx) continue;
      effects.push_back(fx);
      // Each cast gives null for an effect of another class, so one loop can feed every kind its
      // own inputs. The single picture serves as both colour and depth.
      if (auto* bloom = dynamic_cast<AFX_EffectBased_Bloom*>(fx)) bloom->SetInputTexture(picture);
      if (auto* dof = dynamic_cast<AFX_EffectBased_DOF*>(fx)) dof->SetTextures(picture, picture);
      if (auto* fog = dynamic_cast<AFX_EffectBased_Fog*>(fx)) {
        fog->SetCamera(*camera);
        fog->SetInputTexture(picture);
        fog->SetInputDepthTexture(picture);
      }
      if (auto* inverter = dynamic_cast<AFX_EffectBased_DepthInverter*>(fx)) inverter->SetInputDepthTexture(picture);
      if (auto* blur = dynamic_cast<AFX_EffectBased_MotionBlur*>(fx)) {
        blur->SetInputTexture(picture);
        blur->SetInputDepthTexture(picture);
        blur->SetCamera(*camera, false);
      }
      if (auto* drops = dynamic_cast<AFX_EffectBased_WaterDrops*>(fx)) drops->SetInputTexture(picture);
      if (auto* flare = dynamic_cast<AFX_EffectBased_Flare*>(fx)) {
        flare->Initialize(device, false);
        flare->AddFlare(GVector4(1, 1, 1, 1), 0.1f, 1.0f, true, picture);
      }
    }
  }
  ~AfterFxBench() {
    // The effects go first because they were handed the camera and the picture.
    for (AfterFXBase* fx : effects) fx->Release();
    camera->Release();
    if (picture) picture->Release();
  }

  ScratchDataFolder folder;
  ITexture2d* picture = nullptr;
  CCamera* camera = nullptr;
  std::vector<AfterFXBase*> effects;
};

void BM_SevenAfterEffects(benchmark::State& state) {
  AfterFxBench bench;
  CRenderDevice* device = bench.device;
  device->BeginScene("bench");
  for (auto _ : state)
    for (AfterFXBase* fx : bench.effects) fx->Render(device, bench.camera, 0);
  device->EndScene();
  // An item is one effect render, not one frame: 100 iterations over seven effects count as 700.
  state.SetItemsProcessed(state.iterations() * bench.effects.size());
}
BENCHMARK(BM_SevenAfterEffects);

// The floor: one technique, pass, quad, end pass and end per effect file.
void BM_SevenBareQuads(benchmark::State& state) {
  AfterFxBench bench;
  CRenderDevice* device = bench.device;
  std::vector<std::pair<pl::gfx::IEffect*, pl::gfx::FxHandle>> bare;
  for (AfterFXBase* fx : bench.effects) {
    // An effect object without a loaded effect is dropped here, and the item count below uses
    // bare.size() to match.
    pl::gfx::IEffect* effect = fx->GetEffect() ? fx->GetEffect()->GetEffect() : nullptr;
    if (effect) bare.emplace_back(effect, effect->GetTechnique(0));
  }
  device->BeginScene("bench");
  for (auto _ : state)
    for (auto& [effect, technique] : bare) {
      uint32_t passes = 0;
      effect->SetTechnique(technique);
      // Begin reports the pass count, but only pass 0 is drawn even if there are more, which keeps
      // this the least work per effect.
      effect->Begin(&passes, 0);
      effect->BeginPass(0);
      device->DrawFullscreenQuad2d(320, 180);
      effect->EndPass();
      effect->End();
    }
  device->EndScene();
  state.SetItemsProcessed(state.iterations() * bare.size());
}
BENCHMARK(BM_SevenBareQuads);

}  // namespace
