// A camera bundle's bloom drawn by the engine's effect on the headless
// OpenGL device (128 x 80, the window's shape), pixels read back. The
// bundle names only the switch and the start, as the tracks' scripts do;
// every other key is the camera library's default.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/AFX_EffectBased_Bloom.h"
#include "engine/anim/AfterFXManager.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "orv/ClassIds.h"

namespace ORV {
namespace {

constexpr unsigned kW = 128, kH = 80;
// The test ring's sky and tarmac.
constexpr uint32_t kSky = 0xFF6E96C8u, kTrack = 0xFF4A4A50u, kWhite = 0xFFFFFFFFu;

int Channel(uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFFu); }
// The largest difference of a colour channel between two pixels.
int Apart(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(Channel(a, shift) - Channel(b, shift)));
  return worst;
}

class BundleBloomGL : public HeadlessGLTest {
 protected:
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + "BLOOM.FXOBJ");
    ASSERT_FALSE(bytes.empty());
    folder_.Write("Media/Shaders/BLOOM.FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::string reason;
    if (!OpenDevice(kW, kH, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    CDX9ResourceCache::GetExistingInstance()->SetEffectWorkingDirectory(TString<char>("Media/Shaders/"));
    RegisterAfterEffectClasses();
  }
  void TearDown() override {
    for (Object* o : owned_) o->Release();
    CloseDevice();
    ResourceCacheTestAccess::Fresh();
  }
  ITexture2d* Picture(const std::function<uint32_t(unsigned, unsigned)>& pixel) {
    ITexture2d* t = AfterFXCreateTarget(kW, kH, TEXFMT_A8R8G8B8);
    EXPECT_NE(nullptr, t);
    if (!t) return nullptr;
    owned_.push_back(t);
    SLockedRect r{};
    EXPECT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, 0, 0));
    for (unsigned y = 0; y < kH; ++y)
      for (unsigned x = 0; x < kW; ++x) {
        const uint32_t v = pixel(x, y);
        std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &v, 4);
      }
    t->UnlockSurface(0, 0);
    return t;
  }
  static uint32_t At(ITexture* t, unsigned x, unsigned y) {
    SLockedRect r{};
    if (t->LockSurface(&r, TEXLOCK_READONLY, 0, 0) != TEXRESULT_SUCCESS) return 0xDEADBEEFu;
    uint32_t v;
    std::memcpy(&v, static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, 4);
    t->UnlockSurface(0, 0);
    return v;
  }
  // The picture with the bundle's bloom drawn over it, the parameters handed
  // to the effect as the render pipeline hands them.
  ITexture2d* Bloomed(const cameralib::SKD_BloomParams& p, ITexture2d* source) {
    auto* bloom = dynamic_cast<AFX_EffectBased_Bloom*>(AfterFXManager::Create(ClassId::AFX_EffectBased_Bloom));
    EXPECT_NE(nullptr, bloom);
    if (!bloom) return nullptr;
    owned_.push_back(bloom);
    bloom->SetBloomMode(p.m_bBloomEnable ? AFX_EffectBased_Bloom::MODE_BRIGHT : 0);
    bloom->SetBloomStart(p.m_BloomStart);
    bloom->SetBloomExp(p.m_BloomExp);
    bloom->SetBloomDesat(p.m_BloomDesat);
    bloom->SetBlurSize(p.m_BlurSize);
    bloom->SetBlurStrength(p.m_BlurStrength);
    bloom->SetInputTexture(source);
    ITexture2d* out = Picture([](unsigned, unsigned) { return 0xFF000000u; });
    ITexture* targets[1] = {out};
    RenderDeviceTestAccess::SetTargets(*device_, targets, 1, nullptr);
    device_->BeginScene("bloom");
    bloom->Render(device_, nullptr, 0);
    device_->EndScene();
    return out;
  }

  ScratchDataFolder folder_;
  std::vector<Object*> owned_;
};

// A bright rider close to the camera, at the bottom of the view or in its
// corner: the glow lights the track beside him but not the sky far from
// him. A blur step of the whole picture averaged every glow with the
// picture's edge rows and columns and drew a light band from the rider up
// into the sky.
TEST_F(BundleBloomGL, ABrightRiderAtTheViewsEdgeGlowsAroundHimAndNotAcrossTheSky) {
  cameralib::CKD_AfxVirtualCameraMng m;
  m.CreateDefaults("InGame");
  cameralib::CKD_AfxVirtualCameraMng::SKD_VirtualCamera* bundle = m.GetEntry(0);
  ASSERT_NE(nullptr, bundle);
  ASSERT_TRUE(m.SetKey(*bundle, cameralib::CKD_AfxVirtualCameraMng::GROUP_BLOOM, "BloomEnable", "true"));
  ASSERT_TRUE(m.SetKey(*bundle, cameralib::CKD_AfxVirtualCameraMng::GROUP_BLOOM, "BloomStart", "0.75"));
  cameralib::CKD_AfterEffectsConfig config;
  m.ApplyTo(bundle, config);
  ASSERT_TRUE(config.m_BloomConfig.m_bBloomEnable);

  const struct Case {
    const char* name;
    unsigned x0, x1, y0, y1;  // the rider's box, touching the view's edges
    unsigned beside[2];       // track just beside him
    unsigned far[2];          // sky far from him
  } cases[] = {
      {"at the bottom, in the middle", 56, 72, 56, kH, {50, 70}, {64, 6}},
      {"in the bottom left corner", 0, 14, 44, kH, {20, 64}, {100, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto scene = [&c](unsigned x, unsigned y) {
      if (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) return kWhite;
      return y < 40 ? kSky : kTrack;
    };
    ITexture2d* out = Bloomed(config.m_BloomConfig, Picture(scene));
    ASSERT_NE(nullptr, out);
    if (HasFatalFailure()) return;
    // The sky's blue lies a little past the start, too little to glow.
    const uint32_t far = At(out, c.far[0], c.far[1]);
    EXPECT_LE(Apart(far, kSky), 1) << std::hex << far << ": light in the sky far from the rider";
    const uint32_t beside = At(out, c.beside[0], c.beside[1]);
    EXPECT_GE(Channel(beside, 8) - Channel(kTrack, 8), 4) << std::hex << beside << ": no glow beside the rider";
    EXPECT_EQ(At(out, (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2) & 0xFFFFFFu, 0xFFFFFFu) << "the rider stays white";
  }
}

}  // namespace
}  // namespace ORV
