// The resource cache's textures: one texture per key, the cache-aware
// release, the registry of texture objects and the device events.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Dx9ResourceCache.h"
#include "pl/gfx/image.h"
#include "test_resource_cache_support.h"

namespace ORV {
namespace {

using pl::gfx::Format;
using pl::gfx::kDefault;
using pl::gfx::kOk;
using pl::gfx::Pool;

// Loads texture files through the resource cache and checks who holds each texture afterwards. A
// request that matches an entry in path, letter case aside, and in creation values gets the same
// texture and a further reference; other values make another texture. Callers give theirs back
// through SafeRelease, which also drops the entry when just the cache is left. Apart from these
// entries the cache keeps a registry of texture objects, to which it passes device loss, reset and
// destruction. The constant asks for the number of levels stored in the file.
constexpr unsigned kFileMips = 0xFFFFFFFEu;

class TextureCacheTest : public ResourceCacheTest {
 protected:
  // The base SetUp has to run first, because it makes the fresh cache that the tests load into.
  void SetUp() override {
    ResourceCacheTest::SetUp();
    folder_.Write("Tex/Stone.dds", ScratchDataFolder::SolidDds(8, 8, 0xFF102030u));
  }
  // Fixes the arguments the tests do not vary. Size, filters and format are left to the file, so
  // two calls differ in path, levels, pool or usage alone.
  pl::gfx::Result Load(const char* path, pl::gfx::ITexture** out, unsigned mips = kFileMips, Pool pool = Pool::Managed,
                       unsigned long usage = 0) {
    return cache_->CreateTextureFromGFileEx(path, kDefault, kDefault, mips, usage, Format::Unknown, pool, kDefault,
                                            kDefault, 0, nullptr, nullptr, out);
  }
};

TEST_F(TextureCacheTest, PathsDifferingInCaseShareOneTextureWithoutASecondRead) {
  pl::gfx::ITexture *first = nullptr, *second = nullptr;
  ASSERT_EQ(kOk, Load("tex/stone.dds", &first));
  folder_.Write("Tex/Stone.dds", {'x'});  // a second read would now fail
  ASSERT_EQ(kOk, Load("TEX/STONE.DDS", &second));
  EXPECT_EQ(first, second);
  EXPECT_EQ(3u, Refs(first));  // two holders and the cache
  DX9ResourceCache_Texture entry;
  ASSERT_TRUE(cache_->Find(first, entry));
  // The path is kept whole and in upper case, unlike an effect's key, which is just the stem.
  EXPECT_STREQ("TEX/STONE.DDS", entry.m_szPath);
  EXPECT_EQ(kFileMips, entry.m_uMipLevels);  // stored as requested
  EXPECT_EQ(pl::gfx::ResourceType::Texture, entry.m_eType);
  pl::gfx::SurfaceDesc d;
  first->GetLevelDesc(0, &d);
  EXPECT_EQ(8u, d.width);
  // SafeRelease clears the pointer it is given and takes a base pointer, so copies are passed;
  // first and second keep their old values.
  pl::gfx::IBaseTexture* a = first;
  pl::gfx::IBaseTexture* b = second;
  EXPECT_FALSE(cache_->SafeRelease(a));  // another holder remains
  EXPECT_EQ(nullptr, a);
  EXPECT_EQ(1u, cache_->GetTextureCount());
  EXPECT_TRUE(cache_->SafeRelease(b));  // the cache was the only other holder
  EXPECT_EQ(0u, cache_->GetTextureCount());
}

TEST_F(TextureCacheTest, OtherCreationValuesMakeOtherTextures) {
  folder_.Write("Tex/Stone.dds", ScratchDataFolder::SolidDds(8, 8, 0xFF102030u));
  pl::gfx::ITexture* t[4] = {};
  ASSERT_EQ(kOk, Load("Tex/Stone.dds", &t[0]));
  ASSERT_EQ(kOk, Load("Tex/Stone.dds", &t[1], 1));
  ASSERT_EQ(kOk, Load("Tex/Stone.dds", &t[2], kFileMips, Pool::SystemMem));
  // Pool and usage both differ from the first request. This is the one entry a device loss will
  // take.
  ASSERT_EQ(kOk, Load("Tex/Stone.dds", &t[3], kFileMips, Pool::Default, pl::gfx::kUsageDynamic));
  for (int i = 1; i < 4; ++i) EXPECT_NE(t[0], t[i]) << i;
  EXPECT_EQ(4u, cache_->GetTextureCount());
  // A device loss takes the default-pool entries; managed ones stay.
  cache_->OnLostDevice(device_);
  EXPECT_EQ(3u, cache_->GetTextureCount());
  EXPECT_EQ(1u, Refs(t[3]));  // only the caller's reference is left
  // A plain Release gives back the caller's reference and leaves the cache's entries alone;
  // TearDown destroys the cache.
  for (auto* texture : t) texture->Release();
}

TEST_F(TextureCacheTest, CubeAndVolumeFilesHaveTheirOwnKinds) {
  pl::gfx::Image cube;
  pl::gfx::InitImage(&cube, pl::gfx::ResourceType::CubeTexture, Format::A8R8G8B8, 4, 4, 1, 1);
  std::vector<uint8_t> file;
  ASSERT_EQ(kOk, pl::gfx::WriteDds(cube, &file));
  folder_.Write("Tex/Sky.dds", file);
  pl::gfx::Image volume;
  // The depth of 2 is what differs from the cube's arguments besides the kind.
  pl::gfx::InitImage(&volume, pl::gfx::ResourceType::VolumeTexture, Format::A8R8G8B8, 4, 4, 2, 1);
  ASSERT_EQ(kOk, pl::gfx::WriteDds(volume, &file));
  folder_.Write("Tex/Fog.dds", file);
  pl::gfx::ICubeTexture* sky = nullptr;
  pl::gfx::IVolumeTexture* fog = nullptr;
  ASSERT_EQ(kOk, cache_->CreateCubeTextureFromGFile("Tex\\Sky.dds", &sky));
  ASSERT_EQ(kOk, cache_->CreateVolumeTextureFromGFile("Tex\\Fog.dds", &fog));
  DX9ResourceCache_Texture entry;
  // One Find serves the 2d, cube and volume kinds, and m_eType tells them apart.
  ASSERT_TRUE(cache_->Find(sky, entry));
  EXPECT_EQ(pl::gfx::ResourceType::CubeTexture, entry.m_eType);
  ASSERT_TRUE(cache_->Find(fog, entry));
  EXPECT_EQ(pl::gfx::ResourceType::VolumeTexture, entry.m_eType);
  EXPECT_EQ(2u, cache_->GetTextureCount());
  EXPECT_TRUE(cache_->SafeRelease(sky));
  EXPECT_EQ(nullptr, sky);
  pl::gfx::IBaseTexture* base = fog;
  EXPECT_TRUE(cache_->SafeRelease(base));
  EXPECT_EQ(0u, cache_->GetTextureCount());
}

TEST_F(TextureCacheTest, FailuresAndUncachedTextures) {
  pl::gfx::ITexture* t = nullptr;
  EXPECT_EQ(static_cast<pl::gfx::Result>(0x88760B59u), Load("Tex/Missing.dds", &t));
  // The file starts with the DDS signature but ends after 7 bytes, so it is found and then fails
  // to parse.
  folder_.Write("Tex/Junk.dds", {'D', 'D', 'S', ' ', 1, 2, 3});
  EXPECT_EQ(pl::gfx::kErrInvalidData, Load("Tex/Junk.dds", &t));
  EXPECT_EQ(pl::gfx::kErrInvalidCall, Load(nullptr, &t));
  // 4 + 256 = 260 characters. The answer differs from that for a missing file, so the length is
  // refused before any lookup.
  EXPECT_EQ(pl::gfx::kErrInvalidCall, Load(("Tex/" + std::string(256, 'x')).c_str(), &t));
  EXPECT_EQ(nullptr, t);
  EXPECT_EQ(0u, cache_->GetTextureCount());

  // A texture the cache does not know is released; the answer is false.
  ASSERT_EQ(kOk, native_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &t));
  // The extra reference keeps t valid after SafeRelease, so that the Release below can show that
  // exactly one was given back: 2, then 1, then 0.
  t->AddRef();
  pl::gfx::IBaseTexture* base = t;
  EXPECT_FALSE(cache_->SafeRelease(base));
  EXPECT_EQ(nullptr, base);
  EXPECT_EQ(0u, t->Release());
  base = nullptr;
  EXPECT_FALSE(cache_->SafeRelease(base));
}

TEST_F(TextureCacheTest, RegisteredTexturesHearTheDeviceEventsInOrder) {
  std::vector<std::string> log;
  effect_test::FakeTexture a(nullptr, &log, "a"), b(nullptr, &log, "b"), c(nullptr, &log, "c");
  const unsigned before = cache_->GetRegisteredTextureCount();  // the device's own surfaces
  cache_->RegisterTexture(&a);
  cache_->RegisterTexture(&b);
  cache_->RegisterTexture(&a);  // once only
  cache_->RegisterTexture(&c);
  EXPECT_EQ(before + 3, cache_->GetRegisteredTextureCount());
  // b must not appear in the log, and the others must keep their order of registration.
  cache_->UnregisterTexture(&b);
  cache_->OnLostDevice(device_);
  cache_->OnResetDevice(device_);
  EXPECT_EQ((std::vector<std::string>{"a lost", "c lost", "a reset", "c reset"}), log);
  log.clear();
  pl::gfx::ITexture* t = nullptr;
  ASSERT_EQ(kOk, Load("Tex/Stone.dds", &t));
  // Destruction tells the registered objects, then leaves the registry and the texture entries
  // empty. The caller's own reference to t survives.
  cache_->OnDestroyDevice(device_);
  EXPECT_EQ((std::vector<std::string>{"a destroy", "c destroy"}), log);
  EXPECT_EQ(0u, cache_->GetRegisteredTextureCount());
  EXPECT_EQ(0u, cache_->GetTextureCount());
  EXPECT_EQ(1u, Refs(t));
  t->Release();
}

TEST_F(TextureCacheTest, TwoThreadsLoadingOneKeyEndWithOneTexture) {
  // Each round begins with an empty cache, so both threads race for a real load; repeating it
  // gives the race more chances to show.
  for (int round = 0; round < 4; ++round) {
    pl::gfx::ITexture* got[2] = {nullptr, nullptr};
    std::atomic<int> ready{0};
    auto load = [&](int i) {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      Load("Tex/Stone.dds", &got[i]);
    };
    std::thread t0(load, 0), t1(load, 1);
    t0.join();
    t1.join();
    ASSERT_NE(nullptr, got[0]);
    EXPECT_EQ(got[0], got[1]);
    // Whichever thread comes second must end up with the entered texture, not with one of its own.
    EXPECT_EQ(1u, cache_->GetTextureCount());
    pl::gfx::IBaseTexture* a = got[0];
    pl::gfx::IBaseTexture* b = got[1];
    cache_->SafeRelease(a);
    // Both pointers name one texture, so the second release is the one that finds just the cache
    // left and drops the entry.
    EXPECT_TRUE(cache_->SafeRelease(b));
    EXPECT_EQ(0u, cache_->GetTextureCount());
  }
}

}  // namespace
}  // namespace ORV
