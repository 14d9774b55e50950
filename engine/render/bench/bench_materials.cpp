// One draw's material work on the recording device: BeginMaterial, one pass
// and EndMaterial of a parameter-block material whose effect declares 20
// internal and external parameters, with nothing changed since the last
// draw, against the same effect's Begin / BeginPass / EndPass / End alone
// (goal: at most 2x the reference; the value cache makes the unchanged
// upload a comparison).
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "pl/gfx/device.h"

namespace {

using namespace ORV;

const char kBenchEffect[] = R"(effect 1;
float4 g_v4MaterialAmbient = {0.1, 0.1, 0.1, 1};
float4 g_v4MaterialDiffuse = {1, 1, 1, 1};
float4 g_v4MaterialSpecular = {1, 1, 1, 1};
float4 g_v4MaterialEmissive;
float4 g_v4FogColor;
float g_fMaterialGlossiness = 0.5;
float g_fMaterialSpecularPower = 16;
float g_fEnvMapReflectivity = 0.25;
float g_fFogDensity = 0.01;
float g_fShadowIntensity = 0.5;
float4x4 g_mWorld;
float4x4 g_mWorldI;
float4x4 g_mViewProj;
float4x4 g_mWorldViewProj;
float3 g_v3WorldCamPos;
float3 g_aV3LightDirection[4];
float4 g_aV4LightColor[4];
bool g_aBLightEnable[4];
float g_fTotalElapsedTime;
float g_fFrameDurationTime;
technique Main { pass { VertexShader = VS; PixelShader = PS; } }
glsl vertex { in vec3 POSITION; void VS() { gl_Position = vec4(POSITION, 1.0) * g_mWorldViewProj; } }
glsl pixel { void PS() { pl_FragColor = g_v4MaterialDiffuse * g_fShadowIntensity; } }
)";

struct BenchDevice : RecordingBenchDevice {
  BenchDevice() {
    RegisterMaterialArchiveTypes();
    EffectWrapper::CreateEffectFromFileInMemory(kBenchEffect, sizeof kBenchEffect - 1, "BenchMaterial.fxobj", &effect);
    material = static_cast<NGEffectMaterial*>(CMaterialManager::Create(ClassId::NGEffectMaterial));
    material->LoadEffect(TString<char>("BenchMaterial.fxobj"), SInitEffectParams::DEFAULT, eLoadEffectMode_Fresh);
  }
  ~BenchDevice() {
    material->Release();
    ReleaseIfNotNull(effect);
  }
  EffectWrapper* effect = nullptr;
  NGEffectMaterial* material = nullptr;
};

BenchDevice& Bench() {
  static BenchDevice bench;
  return bench;
}

void BM_MaterialDrawUnchanged(benchmark::State& state) {
  BenchDevice& b = Bench();
  CRenderDeviceStateContext context(b.device);
  const unsigned pass = 0;
  for (auto _ : state) {
    const int passes = b.material->BeginMaterial(context);
    b.material->BeginPass(pass, context);
    b.material->EndPass();
    b.material->EndMaterial(context);
    benchmark::DoNotOptimize(passes);
  }
}
BENCHMARK(BM_MaterialDrawUnchanged);

void BM_EffectPassAlone(benchmark::State& state) {
  pl::gfx::IEffect* fx = Bench().effect->GetEffect();
  for (auto _ : state) {
    uint32_t passes = 0;
    fx->Begin(&passes, 0);
    fx->BeginPass(0);
    fx->EndPass();
    fx->End();
    benchmark::DoNotOptimize(passes);
  }
}
BENCHMARK(BM_EffectPassAlone);

}  // namespace
