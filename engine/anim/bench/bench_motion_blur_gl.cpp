// The camera motion blur on the headless OpenGL device at 1280 x 720, over
// a painted road scene (sky, ground running to the horizon, a post in
// front) with its depth, for a still camera, a slow one (short smears) and
// a fast turning one (most smears at the longest); each frame also reads
// one pixel back, which waits for the picture. Goal: a still camera's
// frame costs no more than a fast one's. Run with LP_NUM_THREADS=0: the
// software rasteriser then works in the benchmark's own thread and the CPU
// column holds all of its work, which depends far less on the machine's
// load than the wall time; under callgrind the instructions of the
// compiled shader code (the unnamed code addresses) are the pass's cost
// independent of the load.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/AFX_EffectBased_MotionBlur.h"
#include "engine/anim/AfterFXManager.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"
#include "pl/gfx/device.h"

namespace {

using namespace ORV;

constexpr unsigned kWidth = 1280, kHeight = 720;
constexpr float kNear = 0.5f, kFar = 2000.0f;

uint32_t Argb(float r, float g, float b) {
  auto byte = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return 0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b);
}

ITexture2d* Upload(const std::vector<uint32_t>& pixels) {
  ITexture2d* t = AfterFXCreateTarget(kWidth, kHeight, TEXFMT_A8R8G8B8);
  SLockedRect r{};
  if (!t || t->LockSurface(&r, TEXLOCK_READWRITE, 0, 0) != TEXRESULT_SUCCESS) return t;
  for (unsigned y = 0; y < kHeight; ++y)
    std::memcpy(static_cast<uint8_t*>(r.bits) + size_t(y) * r.pitch, &pixels[size_t(y) * kWidth], kWidth * 4);
  t->UnlockSurface(0, 0);
  return t;
}

// The headless device, the effect and the painted scene.
struct MotionBlurBench {
  MotionBlurBench() {
    std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + "MOTIONBLUR.FXOBJ");
    folder.Write("Media/Shaders/MOTIONBLUR.FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = kWidth;
    pp.backBufferHeight = kHeight;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    std::string reason;
    if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native, &reason))) {
      error = "no headless OpenGL: " + reason;
      return;
    }
    device = new CRenderDevice;
    pl::gfx::SurfaceDesc desc{};
    CRenderDevice::OnCreateDevice(native, &desc, device);
    CRenderDevice::OnResetDevice(native, &desc, device);
    CDX9ResourceCache::GetInstance()->SetEffectWorkingDirectory(TString<char>("Media/Shaders/"));
    RegisterAfterEffectClasses();
    camera = static_cast<CCamera*>(CCamera::Create());
    camera->SetProjPerspective(60.0f, float(kWidth) / float(kHeight), kNear, kFar);
    camera->SetViewport(0, 0, kWidth, kHeight);
    device->SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
    Paint();
    blur = dynamic_cast<AFX_EffectBased_MotionBlur*>(AfterFXManager::Create(ClassId::AFX_EffectBased_MotionBlur));
    if (!blur || !blur->GetEffect() || !scene || !depth || !output) {
      error = "the motion blur or its pictures did not load";
      return;
    }
    blur->SetInputTexture(scene);
    blur->SetInputDepthTexture(depth);
    blur->SetSmoothing(false, 0.0f);
    blur->SetBlurStrength(0.4f);
  }
  ~MotionBlurBench() {
    if (blur) blur->Release();
    for (ITexture2d* t : {scene, depth, output})
      if (t) t->Release();
    if (camera) camera->Release();
    if (device) {
      CRenderDevice::OnLostDevice(device);
      CRenderDevice::OnDestroyDevice(device);
      delete device;
    }
    pl::gfx::SafeRelease(native);
  }
  MotionBlurBench(const MotionBlurBench&) = delete;
  MotionBlurBench& operator=(const MotionBlurBench&) = delete;

  // Sky above the horizon, ground 1.5 m below the eye in stripes of a
  // metre, a post 3 m ahead; the device depth in red.
  void Paint() {
    std::vector<uint32_t> colour(size_t(kWidth) * kHeight), z(size_t(kWidth) * kHeight);
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f), aspect = float(kWidth) / float(kHeight);
    for (unsigned y = 0; y < kHeight; ++y)
      for (unsigned x = 0; x < kWidth; ++x) {
        const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
        float d = kFar;
        uint32_t c = Argb(0.35f + 0.3f * v, 0.55f + 0.3f * v, 0.95f);
        if (v >= 0.5f) {
          d = std::fmin(kFar, 1.5f / std::fmax((v - 0.5f) * 2.0f * tanHalf, 1e-4f));
          const float worldX = (u - 0.5f) * 2.0f * tanHalf * aspect * d;
          c = int(std::floor(worldX)) % 2 == 0 ? Argb(0.25f, 0.45f, 0.2f) : Argb(0.35f, 0.55f, 0.25f);
        }
        if (u > 0.2f && u < 0.26f && v > 0.3f) {
          d = 3.0f;
          c = Argb(0.55f, 0.2f, 0.15f);
        }
        colour[size_t(y) * kWidth + x] = c;
        const float device = kFar / (kFar - kNear) - kNear * kFar / ((kFar - kNear) * d);
        z[size_t(y) * kWidth + x] = Argb(device, 0.0f, 0.0f);
      }
    scene = Upload(colour);
    depth = Upload(z);
    output = AfterFXCreateTarget(kWidth, kHeight, TEXFMT_A8R8G8B8);
  }

  // The camera moved forward by `ahead` metres and turned by `turn`
  // radians since the frame the blur measures against.
  void Move(float ahead, float turn) {
    camera->SetLocalMatrix(GMatrix(IdentityFlag));
    blur->SetCamera(*camera, false);
    GMatrix moved;
    moved.BuildRotationOnYAxisRad(turn);
    moved.SetTranslation(GVector3(0.0f, 0.0f, ahead));
    camera->SetLocalMatrix(moved);
    blur->SetCamera(*camera, true);
  }

  void Frame() {
    CRenderDeviceTargetContext targets;
    targets.OpenContext(device);
    ITexture* list[1] = {output};
    targets.SetRenderTarget(list, 1, nullptr, 0);
    device->BeginScene("bench");
    blur->Render(device, camera, 0);
    device->EndScene();
    targets.CloseContext();
    SLockedRect r{};
    if (output->LockSurface(&r, TEXLOCK_READONLY, 0, 0) == TEXRESULT_SUCCESS) {
      benchmark::DoNotOptimize(*static_cast<const uint32_t*>(r.bits));
      output->UnlockSurface(0, 0);
    }
  }

  ScratchDataFolder folder;
  pl::gfx::IDevice* native = nullptr;
  CRenderDevice* device = nullptr;
  CCamera* camera = nullptr;
  AFX_EffectBased_MotionBlur* blur = nullptr;
  ITexture2d* scene = nullptr;
  ITexture2d* depth = nullptr;
  ITexture2d* output = nullptr;
  std::string error;
};

// The argument: 0 still, 1 slow, 2 fast.
void BM_MotionBlurGL(benchmark::State& state) {
  MotionBlurBench bench;
  if (!bench.error.empty()) {
    state.SkipWithError(bench.error.c_str());
    return;
  }
  const float ahead[] = {0.0f, 0.3f, 3.0f}, turn[] = {0.0f, 0.0f, 0.03f};
  bench.Move(ahead[state.range(0)], turn[state.range(0)]);
  bench.Frame();  // the shaders compiled before the clock starts
  for (auto _ : state) bench.Frame();
  state.counters["pixels"] = benchmark::Counter(double(state.iterations()) * kWidth * kHeight,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MotionBlurGL)->ArgName("motion")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
