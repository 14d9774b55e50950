// The resource cache's effects: loading by stem from the folders, sharing
// by key, references and Remove, shared-parameter links, and wrappers that
// outlive the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/SharedEffectParams.h"
#include "test_resource_cache_support.h"

namespace ORV {
namespace {

using pl::gfx::kErrFail;
using pl::gfx::kErrInvalidCall;
using pl::gfx::kErrInvalidData;
using pl::gfx::kOk;

// Drives the resource cache's effects from loading to the last release, through the cache itself
// and through the static EffectWrapper functions that use it. A request is reduced to an
// upper-case stem plus its init parameters; in shared mode a matching entry is handed out again,
// otherwise the effect is read and a new entry made. Callers and the cache hold references, and an
// entry goes when its last caller lets go, unless a shared parameter keeps the effect. Wrappers
// still held when the device or the cache goes become orphans, which their last holder frees. The
// technique name FromOther in kTiny tells this effect from the copied ones.
const char* kTiny = "effect 1; float fValue = 1; technique FromOther { pass { } }";

TEST_F(ResourceCacheTest, BlurringLoadsFromTheShaderFolderAndIsShared) {
  CopyEffect("BLURRING", "Media/Shaders/BLURRING.FXOBJ");
  EffectWrapper* first = nullptr;
  // No folder is named, so the file comes from the working directory. The request says .fx, but
  // the file found is the .FXOBJ.
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Blurring.fx", &first));
  ASSERT_NE(nullptr, first);
  EXPECT_NE(0u, first->GetTechniqueByName("Blur9_CUBE_NEG_Z"));
  EXPECT_NE(0u, first->GetParamIndexByName("InverseTextureToBlurSize"));
  DX9ResourceCache_Effect entry;
  ASSERT_TRUE(cache_->Find(first, entry));
  // The entry keeps the upper-case stem without folder or extension, which is why other spellings
  // find it.
  EXPECT_STREQ("BLURRING", entry.m_szName);
  EXPECT_EQ(0u, entry.m_uReserved);
  EXPECT_EQ(2u, Refs(first));  // the caller's and the cache's

  // Another extension and letter case: the same key, one more reference.
  EffectWrapper* second = nullptr;
  ASSERT_EQ(kOk, cache_->CreateEffectFromFile("blurring.FXOBJ", &second, SInitEffectParams::DEFAULT,
                                              eCreateEffectMode_Shared));
  EXPECT_EQ(first, second);
  EXPECT_EQ(3u, Refs(first));
  EXPECT_EQ(1u, cache_->GetEffectCount());

  // This wrapper lives on the stack and was never entered, so Remove must refuse it without
  // freeing it.
  EffectWrapper stranger;
  EXPECT_FALSE(cache_->Remove(&stranger));
  // False does not mean that nothing happened: the caller's reference is given back, taking the
  // count from 3 to 2.
  EXPECT_FALSE(cache_->Remove(second));  // two holders: the entry stays
  EXPECT_EQ(1u, cache_->GetEffectCount());
  EXPECT_EQ(2u, Refs(first));
  // The count falls to the cache's own reference, so the entry and the wrapper go. Neither first
  // nor second may be used after this.
  EXPECT_TRUE(cache_->Remove(first));  // the last holder: gone with its wrapper
  EXPECT_EQ(0u, cache_->GetEffectCount());
}

TEST_F(ResourceCacheTest, TheNamedFolderComesBeforeTheWorkingDirectory) {
  CopyEffect("BLURRING", "Media/Shaders/BLURRING.FXOBJ");
  WriteText("Other/BLURRING.FXOBJ", kTiny);
  EffectWrapper *other = nullptr, *shared = nullptr, *fallback = nullptr;
  // The folder in the request is tried first, again without regard to letter case.
  ASSERT_EQ(kOk, cache_->CreateEffectFromFile("other\\Blurring.fx", &other, SInitEffectParams::DEFAULT,
                                              eCreateEffectMode_Shared));
  EXPECT_NE(0u, other->GetTechniqueByName("FromOther"));
  // The key is the stem: a request naming another folder shares it.
  ASSERT_EQ(kOk, cache_->CreateEffectFromFile("Missing/Blurring.fx", &shared, SInitEffectParams::DEFAULT,
                                              eCreateEffectMode_Shared));
  EXPECT_EQ(other, shared);
  // A new effect from a folder without the file comes from the working directory.
  ASSERT_EQ(kOk, cache_->CreateEffectFromFile("Missing/Blurring.fx", &fallback, SInitEffectParams::DEFAULT,
                                              eCreateEffectMode_New));
  EXPECT_NE(other, fallback);
  EXPECT_NE(0u, fallback->GetTechniqueByName("Blur5_2D"));
  // Two entries now have the stem BLURRING, one from each file.
  EXPECT_EQ(2u, cache_->GetEffectCount());
  // other and shared are one wrapper with two references, so both have to be given back before its
  // entry can go.
  ReleaseIfNotNull(other);
  ReleaseIfNotNull(shared);
  ReleaseIfNotNull(fallback);
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(0u, cache_->GetEffectCount());
}

TEST_F(ResourceCacheTest, VariantsAndModesMakeSeparateEffects) {
  WriteText("Media/Shaders/TINY.FXOBJ", kTiny);
  EffectWrapper *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &a));
  // The init parameters belong to the key, so the same file with another value makes a second
  // effect.
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &b, SInitEffectParams(1)));
  EXPECT_NE(a, b);
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &c, SInitEffectParams::DEFAULT, eCreateEffectMode_New));
  EXPECT_NE(a, c);
  EXPECT_EQ(3u, cache_->GetEffectCount());
  // a and c now have equal keys; a shared request takes the older one.
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &d));
  EXPECT_EQ(a, d);  // the first entry of the key
  // Four releases for three effects, because d is a second reference to a. The loop goes through
  // pointers to the variables so that the variables themselves are cleared.
  for (EffectWrapper** w : {&a, &b, &c, &d}) ReleaseIfNotNull(*w);
  EXPECT_EQ(0u, cache_->GetEffectCount());
}

TEST_F(ResourceCacheTest, FailuresAnswerTheirCodes) {
  WriteText("Media/Shaders/BROKEN.FXOBJ", "effect 1; float x = ;");
  EffectWrapper* w = nullptr;
  // A file that is not found gives kErrFail, while one that is found but does not parse gives
  // kErrInvalidData below.
  EXPECT_EQ(kErrFail, cache_->CreateEffectFromFile("Missing.fx", &w, SInitEffectParams::DEFAULT,
                                                   eCreateEffectMode_Shared));
  EXPECT_EQ(kErrInvalidData, cache_->CreateEffectFromFile("Broken.fx", &w, SInitEffectParams::DEFAULT,
                                                          eCreateEffectMode_Shared));
  EXPECT_EQ(kErrInvalidCall,
            cache_->CreateEffectFromFile(nullptr, &w, SInitEffectParams::DEFAULT, eCreateEffectMode_Shared));
  EXPECT_EQ(kErrInvalidCall,
            cache_->CreateEffectFromFile("Missing.fx", nullptr, SInitEffectParams::DEFAULT, eCreateEffectMode_Shared));
  // Stems that do not fit an entry are refused before anything is read.
  const std::string fits(259, 'A'), tooLong(260, 'A');
  // 259 characters pass the length check, and the request fails just because there is no such
  // file. With 260 the answer changes to kErrInvalidCall.
  EXPECT_EQ(kErrFail, cache_->CreateEffectFromFile((fits + ".fx").c_str(), &w, SInitEffectParams::DEFAULT,
                                                   eCreateEffectMode_Shared));
  // The length is that of the stem, so the folder and extension around it do not matter.
  EXPECT_EQ(kErrInvalidCall, cache_->CreateEffectFromFile(("Dir\\" + tooLong + ".fx").c_str(), &w,
                                                          SInitEffectParams::DEFAULT, eCreateEffectMode_Shared));
  EXPECT_EQ(kErrInvalidCall, cache_->CreateEffectFromMemory(kTiny, 10, tooLong.c_str(), &w, SInitEffectParams::DEFAULT,
                                                            eCreateEffectMode_Shared));
  EXPECT_EQ(kErrInvalidCall, cache_->CreateEffectFromMemory(kTiny, 10, nullptr, &w, SInitEffectParams::DEFAULT,
                                                            eCreateEffectMode_Shared));
  // The first 8 bytes of kTiny are "effect 1", cut before the semicolon, so the text does not
  // parse. The name is valid, unlike in the two calls above.
  EXPECT_EQ(kErrInvalidData, cache_->CreateEffectFromMemory(kTiny, 8, "Tiny", &w, SInitEffectParams::DEFAULT,
                                                            eCreateEffectMode_Shared));
  // The failed calls above must leave the output pointer as it was and enter nothing in the cache.
  EXPECT_EQ(nullptr, w);
  EXPECT_FALSE(EffectWrapper::CreateEffectFromFile("Missing.fx", &w));
  EXPECT_EQ(0u, cache_->GetEffectCount());

  // From memory the key is the name's stem.
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFileInMemory(kTiny, static_cast<unsigned>(std::strlen(kTiny)),
                                                          "Packs\\tiny.fxobj", &w));
  DX9ResourceCache_Effect entry;
  ASSERT_TRUE(cache_->Find(w, entry));
  EXPECT_STREQ("TINY", entry.m_szName);
  EffectWrapper* again = nullptr;
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &again));  // shared, no file needed
  EXPECT_EQ(w, again);
  ReleaseIfNotNull(w);
  ReleaseIfNotNull(again);
}

TEST_F(ResourceCacheTest, WorkingDirectoryGetsItsSeparator) {
  EXPECT_STREQ("Media\\Shaders\\", cache_->GetEffectWorkingDirectory().c_str());
  // A backslash is added when the path ends in neither kind of slash. A closing forward slash is
  // kept, and an empty path stays empty, since a lone backslash would mean the root.
  cache_->SetEffectWorkingDirectory(TString<char>("Data/FX"));
  EXPECT_STREQ("Data/FX\\", cache_->GetEffectWorkingDirectory().c_str());
  cache_->SetEffectWorkingDirectory(TString<char>("Data/FX/"));
  EXPECT_STREQ("Data/FX/", cache_->GetEffectWorkingDirectory().c_str());
  cache_->SetEffectWorkingDirectory(TString<char>(""));
  EXPECT_STREQ("", cache_->GetEffectWorkingDirectory().c_str());
  WriteText("Data/FX/TINY.FXOBJ", kTiny);
  // Written in another case and with another slash than the file above, the folder must still be
  // found.
  cache_->SetEffectWorkingDirectory(TString<char>("data\\fx"));
  EffectWrapper* w = nullptr;
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &w));
  ReleaseIfNotNull(w);
}

// Two parameters are marked shared and one is not. In the manager's numbering the texture is
// parameter 0 and the ambient colour parameter 1.
const char* kSharing = R"(effect 1;
shared texture g_DynRefTexture;
shared float4 g_v4NoShadingMaterialAmbient = {0, 0, 0, 0};
float4 own;
technique T { pass { } }
)";

TEST_F(ResourceCacheTest, SharedParametersLinkTheFirstEffectThatSharesThem) {
  CSharedParamManager* shared = TSingleton<CSharedParamManager>::GetInstance();
  ASSERT_NE(nullptr, shared);
  // A value set before any effect is linked reaches the first one linked.
  const float ambient[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  shared->SetParamValue(1, ambient);
  EffectWrapper *a = nullptr, *b = nullptr;
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFileInMemory(kSharing, static_cast<unsigned>(std::strlen(kSharing)),
                                                          "SharingA", &a));
  EXPECT_TRUE(shared->HasShaderParamLink(0));
  EXPECT_TRUE(shared->HasShaderParamLink(1));
  // The effect does not declare parameter 2, so that one stays without a link.
  EXPECT_FALSE(shared->HasShaderParamLink(2));
  EXPECT_EQ(a->GetEffect(), ResourceCacheTestAccess::SharedEffect(*cache_, 1));
  float v[4];
  a->GetEffect()->GetVector(a->GetEffect()->GetParameterByName(0, "g_v4NoShadingMaterialAmbient"), v);
  // The effect's own initial value is 0, so 0.5 can come just from the value set before the load.
  EXPECT_EQ(0.5f, v[1]);
  // A second effect of the pool sees the shared values; later values reach both.
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFileInMemory(kSharing, static_cast<unsigned>(std::strlen(kSharing)),
                                                          "SharingB", &b));
  const float brighter[4] = {1, 1, 1, 1};
  // Set once through the manager, the value is then read through b although a is the linked
  // effect.
  shared->SetParamValue(1, brighter);
  b->GetEffect()->GetVector(b->GetEffect()->GetParameterByName(0, "g_v4NoShadingMaterialAmbient"), v);
  EXPECT_EQ(1.0f, v[0]);
  pl::gfx::ITexture* native = nullptr;
  ASSERT_EQ(kOk, native_->CreateTexture(4, 4, 1, 0, pl::gfx::Format::A8R8G8B8, pl::gfx::Pool::Managed, &native));
  effect_test::FakeTexture reflection(native);
  ITexture* value = &reflection;
  // SetParamValue takes the address of the value; for a texture that is the address of an ITexture
  // pointer. The effect receives the native texture behind it.
  shared->SetParamValue(0, &value);
  pl::gfx::IBaseTexture* bound = nullptr;
  b->GetEffect()->GetTexture(b->GetEffect()->GetParameterByName(0, "g_DynRefTexture"), &bound);
  EXPECT_EQ(static_cast<pl::gfx::IBaseTexture*>(native), bound);
  pl::gfx::SafeRelease(bound);
  // A reset sends the kept values again.
  b->GetEffect()->SetVector(b->GetEffect()->GetParameterByName(0, "g_v4NoShadingMaterialAmbient"), ambient);
  shared->OnResetDevice(device_);
  b->GetEffect()->GetVector(b->GetEffect()->GetParameterByName(0, "g_v4NoShadingMaterialAmbient"), v);
  EXPECT_EQ(1.0f, v[0]);
  // Clears the parameter before reflection, a local object, goes out of scope.
  ITexture* none = nullptr;
  shared->SetParamValue(0, &none);
  // The linked effect stays with the cache, so removing the holder's
  // reference leaves its entry.
  EffectWrapper* held = a;
  // This second reference keeps the wrapper alive through the Remove below, so that held can be
  // used after the device goes.
  AddRefIfNotNull(held);
  EXPECT_FALSE(cache_->Remove(a));
  ReleaseIfNotNull(b);
  EXPECT_EQ(1u, cache_->GetEffectCount());
  // The device goes while someone still holds it: the last holder frees the
  // wrapper, the effect lives on for the shared parameters.
  cache_->OnDestroyDevice(device_);
  EXPECT_TRUE(held->IsOrphan());
  // held has no entry any more, so true here says that the orphan was freed.
  EXPECT_TRUE(cache_->Remove(held));
  native->Release();
}

TEST_F(ResourceCacheTest, AParameterNotMarkedSharedIsNotLinked) {
  const std::string text = "effect 1; float4 g_v4NoShadingMaterialAmbient; technique T { pass { } }";
  EffectWrapper* w = nullptr;
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFileInMemory(text.data(), static_cast<unsigned>(text.size()), "Plain", &w));
  EXPECT_FALSE(TSingleton<CSharedParamManager>::GetInstance()->HasShaderParamLink(1));
  // The cache still records the effect for parameter 1, because it declares that name; the
  // manager's link additionally needs the shared mark.
  EXPECT_EQ(w->GetEffect(), ResourceCacheTestAccess::SharedEffect(*cache_, 1));
  ReleaseIfNotNull(w);
}

TEST_F(ResourceCacheTest, HeldWrappersOutliveTheDeviceAndTheCache) {
  WriteText("Media/Shaders/TINY.FXOBJ", kTiny);
  EffectWrapper *held = nullptr, *second = nullptr;
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &held));
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &second, SInitEffectParams(3)));
  ReleaseIfNotNull(second);
  // The device goes: the cache drops its entries, the held wrapper lives on.
  cache_->OnDestroyDevice(device_);
  EXPECT_EQ(0u, cache_->GetEffectCount());
  ASSERT_TRUE(held->IsOrphan());
  // An orphan must go on working: its parameters can still be looked up and written.
  HwHandle value = held->GetParamIndexByName("fValue");
  EXPECT_NE(0u, value);
  held->SetFloatParam(value, 4.0f);
  // The cache has given back its reference, so the holder's is the last one.
  EXPECT_EQ(1u, Refs(held));
  ReleaseIfNotNull(held);  // frees it (the sanitizer sees a leak or a stale use)

  // The cache itself goes while a holder still has an effect.
  ASSERT_TRUE(EffectWrapper::CreateEffectFromFile("Tiny.fx", &held));
  // Two holders are needed here to show that the first release of an orphan leaves it alive for
  // the other.
  EffectWrapper* copy = held;
  AddRefIfNotNull(copy);
  // The shared-parameter manager stays; just the cache is destroyed.
  ResourceCacheTestAccess::ReleaseCacheOnly();
  EXPECT_TRUE(held->IsOrphan());
  held->SetFloatParam(held->GetParamIndexByName("fValue"), 2.0f);
  ReleaseIfNotNull(held);
  EXPECT_EQ(1u, Refs(copy));
  ReleaseIfNotNull(copy);
}

TEST_F(ResourceCacheTest, TwoThreadsLoadingOneEffectShareIt) {
  CopyEffect("GENERIC", "Media/Shaders/GENERIC.FXOBJ");
  EffectWrapper* got[2] = {nullptr, nullptr};
  std::atomic<int> ready{0};
  auto load = [&](int i) {
    // Each thread counts itself in and waits for the other, so that both requests start close
    // together.
    ++ready;
    while (ready < 2) std::this_thread::yield();
    EffectWrapper::CreateEffectFromFile("Generic.fx", &got[i]);
  };
  std::thread t0(load, 0), t1(load, 1);
  t0.join();
  t1.join();
  ASSERT_NE(nullptr, got[0]);
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(1u, cache_->GetEffectCount());
  // Two callers and the cache. A load that lost the race must not leave an extra reference or a
  // second entry.
  EXPECT_EQ(3u, Refs(got[0]));
  ReleaseIfNotNull(got[0]);
  ReleaseIfNotNull(got[1]);
  EXPECT_EQ(0u, cache_->GetEffectCount());
}

}  // namespace
}  // namespace ORV
