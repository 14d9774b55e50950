// A render device over the recording device, a scratch data folder made
// current, and a fresh resource cache and shared-parameter manager for every
// test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderFiles.h"
#include "RenderTestSupport.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/SharedEffectParams.h"
#include "test_effect_support.h"

namespace ORV {

struct ResourceCacheTestAccess {
  // Destroys the singletons (when they exist) and lets the next GetInstance
  // make new ones.
  static void Fresh() {
    TSingleton<CDX9ResourceCache>::ReleaseInstance();
    CDX9ResourceCache::m_poSingleton = nullptr;
    TSingleton<CSharedParamManager>::ReleaseInstance();
    CSharedParamManager::m_poSingleton = nullptr;
  }
  static void ReleaseCacheOnly() { TSingleton<CDX9ResourceCache>::ReleaseInstance(); }
  static pl::gfx::IEffect* SharedEffect(const CDX9ResourceCache& c, unsigned i) { return c.m_apSharedParamEffects[i]; }
};

class ResourceCacheTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    RenderDeviceTest::SetUp();
    cache_ = TSingleton<CDX9ResourceCache>::GetInstance();
    ASSERT_NE(nullptr, cache_);
  }
  void TearDown() override {
    RenderDeviceTest::TearDown();
    ResourceCacheTestAccess::Fresh();
  }
  // Copies one of the project's effect files into the scratch folder.
  void CopyEffect(const char* stem, const std::string& to) {
    std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + stem + ".FXOBJ");
    ASSERT_FALSE(bytes.empty()) << stem;
    folder_.Write(to, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  void WriteText(const std::string& to, const std::string& text) {
    folder_.Write(to, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // References the effect holds: one taken and given back to read it.
  static uint32_t Refs(EffectWrapper* w) {
    uint32_t n = w->GetEffect()->AddRef();
    w->GetEffect()->Release();
    return n - 1;
  }
  static uint32_t Refs(pl::gfx::IBaseTexture* t) {
    uint32_t n = t->AddRef();
    t->Release();
    return n - 1;
  }

  ScratchDataFolder folder_;
  CDX9ResourceCache* cache_ = nullptr;
};

}  // namespace ORV
