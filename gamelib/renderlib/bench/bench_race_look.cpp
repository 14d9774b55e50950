// The race look's per-frame costs on the recording device. The five
// after-effect sections' Render with unchanged parameters against the bare
// engine effects' Render with the same inputs (goal: at most 1.2 times);
// the wheel contact patches for 54 wheels (AddWheel each, then Upload)
// against a plain copy of 54 quads of 96 bytes (goal: at most 5 times).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/anim/AfterFXManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/renderlib/AfterEffectRenderSection.h"
#include "gamelib/renderlib/CWheelOcclusion.h"
#include "orv/Memory.h"

namespace {

// Builds the five after-effect objects once and keeps two matching lists, the sections and the
// engine effects beneath them, so that both after-effect benchmarks walk the same effects in the
// same order with the same settings.
class LookBench : public ORV::RecordingBenchDevice {
 public:
  LookBench() : RecordingBenchDevice(64, 48) {
    ORV::RegisterSceneClasses();
    ORV::RegisterAfterEffectClasses();
    camera_ = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
    camera_->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
    light_ = ORV::CDirectionalLight::Create();
    bloom_.AttachEffect();
    dof_.AttachEffect();
    fog_.AttachEffect();
    blur_.AttachEffect();
    drops_.AttachEffect(0.04f);
    // Each object keeps its parameters in two copies. Both are set alike, so the effect is active
    // whichever copy a render reads, and nothing changes between frames.
    for (unsigned i = 0; i < 2; ++i) {
      bloom_.Copy(i).SetLight(light_);
      bloom_.Copy(i).m_oParams.m_bBloomEnable = true;
      fog_.Copy(i).SetLight(light_);
      fog_.Copy(i).m_oParams.m_bActive = true;
      dof_.Copy(i).m_oParams.m_bActive = true;
      blur_.Copy(i).m_oParams.m_bActive = true;
      drops_.Copy(i).m_oParams.m_bDoRender = true;
    }
    Bind<ORV::AFX_EffectBased_Bloom, RenderLib::BloomRenderSection>(&bloom_);
    Bind<ORV::AFX_EffectBased_DOF, RenderLib::DofRenderSection>(&dof_);
    Bind<ORV::AFX_EffectBased_Fog, RenderLib::FogRenderSection>(&fog_);
    Bind<ORV::AFX_EffectBased_MotionBlur, RenderLib::MotionBlurRenderSection>(&blur_);
    Bind<ORV::AFX_EffectBased_WaterDrops, RenderLib::WaterDropRenderSection>(&drops_);
  }
  // The sections are released here, in the body, while the effect objects they were bound to still
  // exist; those members are destroyed only after the body ends, and the base with its device
  // after them.
  ~LookBench() {
    for (RenderLib::CWorldRenderSection* s : sections_) s->Release();
    light_->Release();
    camera_->Release();
  }
  template <class T, class S>
  void Bind(RenderLib::CKD_MT_AbstractAfx* object) {
    S* section = ORV::GMemNew<S>(ORV::gmem, __FILE__, __LINE__, __func__);
    section->BindParameterObject(object);
    section->SetFlags(0xFF);
    sections_.push_back(section);
    // Pushed together with the section, so index i means the same effect in both lists. The effect
    // is fetched here, which is why the constructor attaches all effects before it binds.
    effects_.push_back(object->GetEngineEffect());
  }

  ORV::CCamera* camera_ = nullptr;
  ORV::CObject3d* light_ = nullptr;
  RenderLib::CKD_MT_Bloom bloom_;
  RenderLib::CKD_MT_DepthOfField dof_;
  RenderLib::CKD_MT_Fog fog_;
  RenderLib::CKD_MT_MotionBlur blur_;
  RenderLib::CKD_MT_DropManager drops_;
  std::vector<RenderLib::CWorldRenderSection*> sections_;
  std::vector<ORV::AfterFXBase*> effects_;
};

// The baseline: the engine effects are called directly, without the section layer. Building the
// fixture stays outside the timed loop.
void BM_BareAfterEffects(benchmark::State& state) {
  LookBench b;
  for (auto _ : state)
    for (ORV::AfterFXBase* fx : b.effects_) fx->Render(b.device, b.camera_, 0);
}
BENCHMARK(BM_BareAfterEffects);

// The same five effects through their sections, so the difference from the baseline is what the
// section layer costs.
void BM_AfterEffectSections(benchmark::State& state) {
  LookBench b;
  for (auto _ : state)
    for (RenderLib::CWorldRenderSection* s : b.sections_) s->Render(b.device, b.camera_, nullptr, 0.0f, 0.0f);
}
BENCHMARK(BM_AfterEffectSections);

// The lower bound for the wheel patches: 54 * 96 = 5184 bytes per iteration, with both buffers
// allocated before timing starts.
void BM_PlainQuadCopy(benchmark::State& state) {
  std::vector<uint8_t> staging(54 * 96, 1), gpu(54 * 96);
  for (auto _ : state) {
    std::memcpy(gpu.data(), staging.data(), staging.size());
    // Makes the copied bytes count as used; otherwise the compiler could drop the memcpy.
    benchmark::DoNotOptimize(gpu.data());
  }
}
BENCHMARK(BM_PlainQuadCopy);

// Wheel i stands at x = i with its centre 0.3 above its ground point, so the 54 patches differ in
// place. The loop count matches the 54 given to Initialize, and both must change together with the
// copy baseline.
void BM_WheelOcclusion54(benchmark::State& state) {
  LookBench device;  // the buffers live on the device
  auto* occlusion = static_cast<CWheelOcclusion*>(CWheelOcclusion::Create());
  occlusion->Initialize(nullptr, 54, 1.0f, "");
  // A named variable because AddWheel takes the length by pointer.
  const float length = 1.4f;
  for (auto _ : state) {
    for (int i = 0; i < 54; ++i)
      occlusion->AddWheel(ORV::GVector3(float(i), 0.3f, 0.0f), ORV::GVector3(0, 0, 1), ORV::GVector3(1, 0, 0), &length,
                          ORV::GVector3(float(i), 0.0f, 0.0f), ORV::GVector3(0, 1, 0));
    occlusion->Upload();
  }
  // Released while the device is still in scope, since the buffers live on it.
  occlusion->Release();
}
BENCHMARK(BM_WheelOcclusion54);

}  // namespace
