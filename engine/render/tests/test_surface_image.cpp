// Display buffers and depth-stencil surfaces in memory images: each kind
// loads with its description and its device surface made again, writes
// back to the same image, and damaged images are refused cleanly under an
// allocator that refuses large requests.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/DX9DisplayBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "orv/ClassIds.h"
#include "orv/GArchive.h"
#include "orvsdk/core/tests/TestAllocators.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// The root object starts after the image's root word; its reference
// count belongs to the live object, not to what the image describes.
constexpr size_t kRootCountAt = GArchive::kHeaderSize + 8;

// Image turns an object into bytes and Load turns bytes back into an object, so a test can compare
// images byte for byte or damage them in between. Both texture classes and image classes have to
// be registered first.
class SurfaceImageTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    RegisterRenderTextureClasses();
    RegisterRenderImageClasses();
  }

  // Returns empty bytes when the image cannot be built. The root's reference count is zeroed
  // because it depends on who holds the object at that moment; left in, it could make images of
  // equal objects differ.
  static Bytes Image(const Object* root) {
    GArchive writer("");
    CGrowableArray<uint8_t> file;
    if (!writer.BuildImage(root, file)) return {};
    Bytes bytes(file.begin(), file.end());
    std::memset(bytes.data() + kRootCountAt, 0, 4);
    return bytes;
  }

  // Returns null when the image is refused. The loaded object belongs to memory, which must
  // outlive it: the tests end it with ReleaseMemory and do not call Release on it.
  static ITexture* Load(const Bytes& bytes, GLoadArchiveMemory& memory) {
    GArchive archive("");
    if (archive.StartLoadFromMemory(bytes.data(), static_cast<unsigned>(bytes.size()), memory) != GARCHIVE_OK)
      return nullptr;
    ITexture* texture = archive.LoadRootObject<ITexture>();
    archive.EndLoad();
    return texture;
  }

  // Creates the object without initialising it, which by itself is the "never made" case.
  ITexture* DepthStencil() {
    return CTextureManager::Create(ClassId::CDX9DepthStencil);
  }
};

TEST_F(SurfaceImageTest, EachKindLoadsWithItsSurfaceMadeAgain) {
  struct Case {
    const char* name;
    std::function<ITexture*()> make;
    bool hasSurface;
  };
  const Case cases[] = {
      {"the device's display buffer",
       [&] {
         ITexture* t = device_->GetDisplayBuffer(0);
         // Balances the Release at the end of the loop, which treats the device's own buffer like
         // the objects made here.
         t->AddRef();
         return t;
       },
       true},
      {"a display buffer of no swap chain", [] { return CTextureManager::Create(ClassId::CDX9DisplayBuffer); }, false},
      {"a depth stencil of its own",
       [&] {
         auto* d = static_cast<IDepthStencil*>(DepthStencil());
         EXPECT_EQ(d->Initialize(8, 4, 0, TEXFMT_D24S8, MULTISAMPLE_NONE, nullptr), TEXRESULT_SUCCESS);
         return d;
       },
       true},
      {"the device's depth stencil",
       [&] {
         auto* d = static_cast<IDepthStencil*>(DepthStencil());
         EXPECT_EQ(d->Initialize(device_), TEXRESULT_SUCCESS);
         return d;
       },
       true},
      {"a depth stencil never made", [&] { return DepthStencil(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ITexture* original = c.make();
    // Set to see that sampler state and name survive; the name is compared by its hash.
    original->SetAttribute(TEXATTR_MAGFILTER, TEXFILTER_POINT);
    original->SetName("target");
    const Bytes image = Image(original);
    ASSERT_FALSE(image.empty());
    GLoadArchiveMemory memory;
    ITexture* loaded = Load(image, memory);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, original);
    EXPECT_EQ(loaded->GetClassId(), original->GetClassId());
    EXPECT_EQ(loaded->GetWidth(0), original->GetWidth(0));
    EXPECT_EQ(loaded->GetHeight(0), original->GetHeight(0));
    EXPECT_EQ(loaded->GetFormat(), original->GetFormat());
    EXPECT_EQ(loaded->GetFlags(), original->GetFlags());
    EXPECT_EQ(loaded->GetAttribute(TEXATTR_MAGFILTER), static_cast<unsigned>(TEXFILTER_POINT));
    EXPECT_EQ(loaded->GetId().GetNameHash(), original->GetId().GetNameHash());
    // Compares presence only, since a depth stencil made anew has a surface of its own. The back
    // buffer is compared by pointer below.
    EXPECT_EQ(loaded->GetNativeSurface(0, 0) != nullptr, c.hasSurface);
    if (auto* buffer = dynamic_cast<CDX9DisplayBuffer*>(loaded)) {
      auto* source = static_cast<CDX9DisplayBuffer*>(original);
      EXPECT_EQ(buffer->GetImplicitIndex(), source->GetImplicitIndex());
      EXPECT_EQ(buffer->GetBufferType(), source->GetBufferType());
      if (c.hasSurface) {
        // The back buffer belongs to the device, so loading has to look it up again and arrive at
        // the very same surface.
        EXPECT_EQ(buffer->GetNativeSurface(0, 0), source->GetNativeSurface(0, 0)) << "the same back buffer";
      }
    }
    // Writing the loaded object again exposes fields that the getters above do not cover.
    EXPECT_EQ(Image(loaded), image) << "written back to the same image";
    original->Release();
    memory.ReleaseMemory();
  }
}

TEST_F(SurfaceImageTest, DamagedImagesAreRefusedCleanly) {
  auto* depth = static_cast<IDepthStencil*>(DepthStencil());
  ASSERT_EQ(depth->Initialize(8, 4, 0, TEXFMT_D24S8, MULTISAMPLE_NONE, nullptr), TEXRESULT_SUCCESS);
  const Bytes image = Image(depth);
  depth->Release();
  ASSERT_FALSE(image.empty());
  // A size no device makes is a damaged image, not a request to honour.
  for (size_t sizeAt : {GArchive::kHeaderSize + 4 + 12, GArchive::kHeaderSize + 4 + 16}) {
    Bytes huge = image;
    // About a thousand million, far beyond the 8192 that the loop below accepts for a width or
    // height. One size field is overwritten at a time, so each must be refused by itself.
    const uint32_t big = 0x40000000u;
    std::memcpy(huge.data() + sizeAt, &big, 4);
    GLoadArchiveMemory memory;
    EXPECT_EQ(Load(huge, memory), nullptr) << sizeAt;
  }
  orvtest::CappedAllocator capped;
  // Declared after capped, so it is destroyed first and the allocator is still there when it is
  // switched out.
  orvtest::ScopedAllocator scope(&capped);
  // Tries every length short of the full image, zero included, and each must be refused.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    GLoadArchiveMemory memory;
    EXPECT_EQ(Load(Bytes(image.begin(), image.begin() + static_cast<long>(cut)), memory), nullptr) << cut;
  }
  for (size_t at = 0; at < image.size(); ++at) {
    // 0x01 makes a small change that can stay plausible, such as 8 becoming 9; 0xA5 flips four
    // bits at once.
    for (uint8_t flip : {uint8_t(0x01), uint8_t(0xA5)}) {
      Bytes bad = image;
      bad[at] ^= flip;
      GLoadArchiveMemory memory;
      // A changed byte may leave a valid image, so loading is allowed here. What does load must
      // still have dimensions within 8192.
      if (ITexture* loaded = Load(bad, memory)) {
        EXPECT_LE(loaded->GetWidth(0), 8192u) << at;
        EXPECT_LE(loaded->GetHeight(0), 8192u) << at;
      }
      memory.ReleaseMemory();
    }
  }
}

}  // namespace
}  // namespace ORV
