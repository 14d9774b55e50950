// The texture vocabulary, the conversions to the device's values, and the
// 2d texture, display buffer and depth-stencil classes.
#include <gmock/gmock.h>

#include "RenderFiles.h"
#include "RenderTestSupport.h"
#include "engine/render/D3DConversions.h"
#include "engine/render/DX9DisplayBuffer.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/Dx9ResourceCache.h"
#include "orv/ClassIds.h"

namespace ORV {
namespace {

using pl::gfx::Format;
using pl::gfx::Pool;

// Checks how texture values translate between the engine's numbering and the device's, then takes
// texture objects through creation, device loss, reset and file loading. The first two tests call
// the conversions directly, and the later ones work on the fixture's device_ and native_. Objects
// come from CTextureManager::Create by class id with one reference, are set up by an Initialize
// call and end with Release. Default-pool objects give up their device resource in OnLostDevice
// and get a new one in OnResetDevice, called either on the object itself or by the render device
// through the cache.
TEST(TextureVocabulary, AttributesTranslateBothWays) {
  RegisterRenderTextureClasses();
  ITexture* t = CTextureManager::Create(ClassId::CDX9Texture2d);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(1, t->GetRefCounter());
  EXPECT_EQ(ClassId::CDX9Texture2d, t->GetClassId());
  EXPECT_EQ(0u, t->GetFlags());
  // The native slots hold device values, indexed by attribute number 0 to 12.
  const uint32_t defaults[13] = {1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(defaults[i], t->GetNativeAttributes()[i]) << i;
  // The setter stores the translated value and the getter translates it back: this filter is 4 to
  // the engine and 6 in slot 4.
  t->SetAttribute(TEXATTR_MAGFILTER, TEXFILTER_PYRAMIDALQUAD);
  EXPECT_EQ(6u, t->GetNativeAttributes()[4]);
  EXPECT_EQ(4u, t->GetAttribute(TEXATTR_MAGFILTER));
  // The bias is a plain number, so 123 goes into slot 7 and comes back unchanged.
  t->SetAttribute(TEXATTR_MIPMAPLODBIAS, 123);
  EXPECT_EQ(123u, t->GetNativeAttributes()[7]);
  EXPECT_EQ(123u, t->GetAttribute(TEXATTR_MIPMAPLODBIAS));
  // The numberings differ here too: the engine's 4 is kept as the device's 5 in slot 1.
  t->SetAttribute(TEXATTR_ADDRESSV, TEXADDRESS_MIRRORONCE);
  EXPECT_EQ(5u, t->GetNativeAttributes()[1]);
  EXPECT_EQ(4u, t->GetAttribute(TEXATTR_ADDRESSV));
  // 13 is one past the last slot, so the write must not land in the array, and reading it answers
  // 0.
  t->SetAttribute(static_cast<eTEXTUREATTRIBUTE>(13), 9);  // ignored
  EXPECT_EQ(0u, t->GetAttribute(static_cast<eTEXTUREATTRIBUTE>(13)));
  // The flags were 0 before, so the result is 0x11 & 0xFFFFFFF0 = 0x10; bit 0 falls to the mask.
  t->SetFlags(0x11, 0xFFFFFFF0u);
  EXPECT_EQ(0x10u, t->GetFlags());
  t->Release();
  // An unregistered class id gives null, so a caller has to test the result before using it.
  EXPECT_EQ(nullptr, CTextureManager::Create(0x12345678u));
  // Device values without an engine value read as -1.
  EXPECT_EQ(0xFFFFFFFFu, ConvertAttributeFromD3D(TEXATTR_ADDRESSU, 0));
  EXPECT_EQ(0xFFFFFFFFu, ConvertAttributeFromD3D(TEXATTR_MINFILTER, 4));
  EXPECT_EQ(5u, ConvertAttributeFromD3D(TEXATTR_MIPFILTER, 7));
  // Towards the device an attribute out of range answers 0, not -1.
  EXPECT_EQ(0u, ConvertAttributeToD3D(13, 5));
}

TEST(TextureVocabulary, FormatsPoolsAndNamesConvert) {
  // Engine format numbers that have a device counterpart. The gaps, such as 19 and 27, are checked
  // below as unmapped.
  const int engine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 23,
                        24, 25, 26, 28, 31, 32, 33, 34, 35, 36, 37, 38, 39};
  for (int e : engine) {
    Format f = GetD3DFORMAT(static_cast<eTEXTUREFORMAT>(e));
    EXPECT_NE(Format::Unknown, f) << e;
    // Getting the same number back also shows that no two of these formats share a device format.
    EXPECT_EQ(e, GetEngineTEXTUREFORMAT(f)) << e;
  }
  // The gaps of the list above, then 40 and 1000 past its end.
  for (int e : {0, 19, 21, 22, 27, 29, 30, 40, 1000}) EXPECT_EQ(Format::Unknown, GetD3DFORMAT(static_cast<eTEXTUREFORMAT>(e)));
  // DXT1 has a printable name below but no engine format, so the two tables do not cover the same
  // set.
  EXPECT_EQ(TEXFMT_UNKNOWN, GetEngineTEXTUREFORMAT(Format::DXT1));
  EXPECT_EQ(Format::D24S8, GetD3DFORMAT(TEXFMT_D24S8));
  // The count is for a whole texel: 3 x 8 = 24 and 4 x 16 = 64.
  EXPECT_EQ(24u, GetTextureFormatBits(TEXFMT_R8G8B8));
  EXPECT_EQ(64u, GetTextureFormatBits(TEXFMT_A16B16G16R16));
  EXPECT_STREQ("D3DFMT_DXT1", GetD3DFORMATName(Format::DXT1).c_str());
  EXPECT_STREQ("D3DFMT_D24S8", GetD3DFORMATName(Format::D24S8).c_str());
  EXPECT_STREQ(": Unknown format!\n", GetD3DFORMATName(Format::A8B8G8R8).c_str());
  // The three device pools survive the round trip. Engine pools need not: DYNAMIC maps to Default
  // as well, so the device pool does not tell the two apart.
  for (Pool p : {Pool::Default, Pool::Managed, Pool::SystemMem}) EXPECT_EQ(p, GetD3DPOOL(GetEngineTEXTUREMEMPOOL(p)));
  EXPECT_EQ(Pool::Managed, GetD3DPOOL(TEXMEMPOOL_MANAGED));
  EXPECT_EQ(Pool::Default, GetD3DPOOL(TEXMEMPOOL_DYNAMIC));
  EXPECT_EQ(MULTISAMPLE_4_SAMPLES, GetEngineMultisampleType(4));
  EXPECT_EQ(MULTISAMPLE_NONE, GetEngineMultisampleType(8));
  EXPECT_STREQ("13i", SD3DSamplerState::c_pszStructFormat());

  // For DYNAMIC the flags decide the pool: 0 gives Managed, while 2, 4 and 6 give Default. They
  // also decide the usage: 4 gives 0x201, but 6, which adds bit 2, gives 0x1. Kind 9 is no listed
  // pool and ends as Default with usage 0.
  struct PoolCase {
    eTEXTUREMEMPOOL kind;
    unsigned flags;
    Pool pool;
    uint32_t usage;
  } pools[] = {{TEXMEMPOOL_MANAGED, 0, Pool::Managed, 0},
               {TEXMEMPOOL_DEFAULT, 5, Pool::Default, 0x401},
               {TEXMEMPOOL_SYSTEMMEM, 0, Pool::SystemMem, 0},
               {TEXMEMPOOL_DYNAMIC, 4, Pool::Default, 0x201},
               {TEXMEMPOOL_DYNAMIC, 6, Pool::Default, 0x1},
               {TEXMEMPOOL_DYNAMIC, 0, Pool::Managed, 0},
               {TEXMEMPOOL_DYNAMIC, 2, Pool::Default, 0},
               {static_cast<eTEXTUREMEMPOOL>(9), 0, Pool::Default, 0}};
  for (const PoolCase& c : pools) {
    Pool p;
    uint32_t u;
    // p and u start uninitialised, so the call has to write both for each row, the unlisted kind
    // included.
    GetD3DPoolAndUsage(c.kind, c.flags, &p, &u);
    EXPECT_EQ(c.pool, p) << c.kind << "/" << c.flags;
    EXPECT_EQ(c.usage, u) << c.kind << "/" << c.flags;
  }
}

using TextureTest = RenderDeviceTest;

TEST_F(TextureTest, EmptyTexturesAndTheirDeviceEvents) {
  auto* t = static_cast<CDX9Texture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  // The level count 0xFFFFFFFE asks for the full chain here: 256 halves eight times down to 1,
  // which makes 9 levels, numbered 0 to 8.
  ASSERT_EQ(TEXRESULT_SUCCESS, t->Initialize(256, 64, 0xFFFFFFFEu, TEXFMT_X8R8G8B8, PALETTEFORMAT_NONE,
                                             TEXMEMPOOL_DEFAULT, TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
  EXPECT_EQ(9u, t->GetNumMipmapLevels());
  // Level 3 is the base size shifted right by three: 256 >> 3 = 32 and 64 >> 3 = 8.
  EXPECT_EQ(32u, t->GetWidth(3));
  EXPECT_EQ(8u, t->GetHeight(3));
  // Level 9 is one past the last, which answers 0 for sizes and null for the surface below.
  EXPECT_EQ(0u, t->GetWidth(9));
  EXPECT_EQ(0u, t->GetHeight(9));
  EXPECT_EQ(TEXMEMPOOL_DEFAULT, t->GetMemPool());
  EXPECT_EQ(eTEXTURETYPE_2D, t->GetType());
  EXPECT_EQ(32u, t->GetDepthBits());
  EXPECT_NE(nullptr, t->GetNativeSurface(8, 0));
  EXPECT_EQ(nullptr, t->GetNativeSurface(9, 0));
  // The loss frees the device texture and marks the object with TEXFLAG_LOST; the object itself
  // stays usable for the reset.
  t->OnLostDevice(device_);
  EXPECT_EQ(nullptr, t->GetNativeTexture());
  EXPECT_EQ(TEXFLAG_RENDERTARGET | TEXFLAG_LOST, t->GetFlags());
  t->OnLostDevice(device_);  // nothing more
  // The texture is rebuilt from the values kept since Initialize, so levels, format and flags must
  // match those from before the loss.
  t->OnResetDevice(device_);
  ASSERT_NE(nullptr, t->GetNativeTexture());
  EXPECT_EQ(TEXFLAG_RENDERTARGET, t->GetFlags());
  EXPECT_EQ(9u, t->GetNumMipmapLevels());
  EXPECT_EQ(TEXFMT_X8R8G8B8, t->GetFormat());
  t->Release();

  auto* managed = static_cast<CDX9Texture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, managed->Initialize(4, 4, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED,
                                                   0, 0, MULTISAMPLE_NONE));
  managed->OnLostDevice(device_);
  EXPECT_NE(nullptr, managed->GetNativeTexture());  // managed textures survive
  managed->Release();
}

TEST_F(TextureTest, DeviceSurfacesAndDefaultPoolTexturesFollowTheDeviceThroughTheCache) {
  CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance();
  ASSERT_NE(nullptr, cache);  // made when the device was created
  // The device's own surfaces are registered already, so the checks below count from this number.
  const unsigned registered = cache->GetRegisteredTextureCount();
  auto* target = static_cast<CDX9Texture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, target->Initialize(16, 16, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                                  TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
  EXPECT_EQ(registered + 1, cache->GetRegisteredTextureCount());
  auto* managed = static_cast<CDX9Texture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, managed->Initialize(4, 4, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED,
                                                   0, 0, MULTISAMPLE_NONE));
  EXPECT_EQ(registered + 1, cache->GetRegisteredTextureCount());  // managed textures need no events

  // These pointers are taken before the loss and used after the reset: the objects stay, and just
  // their native surfaces are replaced.
  IDisplayBuffer* db = device_->GetDisplayBuffer(0);
  IDepthStencil* ds = device_->GetDepthStencilBuffer(SURFACEMODE_DEFAULT);
  CRenderDevice::OnLostDevice(device_);
  EXPECT_EQ(nullptr, target->GetNativeTexture());
  EXPECT_NE(nullptr, managed->GetNativeTexture());
  EXPECT_EQ(nullptr, db->GetNativeSurface(0, 0));
  EXPECT_EQ(nullptr, ds->GetNativeSurface(0, 0));
  pl::gfx::SurfaceDesc desc = BackBufferDesc();
  CRenderDevice::OnResetDevice(native_, &desc, device_);
  EXPECT_NE(nullptr, target->GetNativeTexture());
  EXPECT_EQ(TEXFLAG_RENDERTARGET, target->GetFlags());
  pl::gfx::ISurface* bb = nullptr;
  // GetBackBuffer hands out a reference, which is given back once the pointers are compared.
  native_->GetBackBuffer(0, 0, &bb);
  EXPECT_EQ(bb, db->GetNativeSurface(0, 0));
  bb->Release();
  EXPECT_NE(nullptr, ds->GetNativeSurface(0, 0));
  EXPECT_EQ(0x2000004u, db->GetFlags());
  // After the reset the display buffer must be render target 0 again.
  EXPECT_EQ(db, device_->GetRenderTarget(0));

  // The last Release also takes the texture out of the registry; otherwise the cache would send
  // events to a freed object.
  target->Release();
  EXPECT_EQ(registered, cache->GetRegisteredTextureCount());
  managed->Release();
}

TEST_F(TextureTest, DepthStencilsCarryTheirFormatsFlags) {
  // texelBits counts unused bits too, so D24X8 has 24 depth bits in a 32-bit texel. The flags of
  // the two lockable formats lack bit 0x2, which the other two carry.
  struct Case {
    eTEXTUREFORMAT format;
    unsigned depthBits, stencilBits, texelBits, flags;
  } cases[] = {{TEXFMT_D24S8, 24, 8, 32, 0x1000006},
               {TEXFMT_D16_LOCKABLE, 16, 0, 16, 0x1000004},
               {TEXFMT_D24X8, 24, 0, 32, 0x1000006},
               {TEXFMT_D32F_LOCKABLE, 32, 0, 32, 0x1000004}};
  for (const Case& c : cases) {
    auto* d = static_cast<IDepthStencil*>(CTextureManager::Create(ClassId::CDX9DepthStencil));
    ASSERT_EQ(TEXRESULT_SUCCESS, d->Initialize(32, 16, 0, c.format, MULTISAMPLE_NONE, nullptr));
    EXPECT_EQ(c.depthBits, d->GetDepthBufferBits());
    EXPECT_EQ(c.stencilBits, d->GetStencilBufferBits());
    EXPECT_EQ(c.texelBits, d->GetDepthBits());
    EXPECT_EQ(c.flags, d->GetFlags());
    EXPECT_EQ(eTEXTURETYPE_DEPTHSTENCIL, d->GetType());
    // A depth-stencil has no smaller levels, so level 5 still answers the full width.
    EXPECT_EQ(32u, d->GetWidth(5));
    d->OnLostDevice(device_);
    EXPECT_EQ(nullptr, d->GetNativeSurface(0, 0));
    d->OnResetDevice(device_);
    EXPECT_NE(nullptr, d->GetNativeSurface(0, 0));
    EXPECT_EQ(c.flags, d->GetFlags());
    d->Release();
  }
  // One made to match a texture takes its size.
  auto* d = static_cast<IDepthStencil*>(CTextureManager::Create(ClassId::CDX9DepthStencil));
  ASSERT_EQ(TEXRESULT_SUCCESS, d->Initialize(device_->GetDisplayBuffer(0), TEXFMT_D16));
  EXPECT_EQ(64u, d->GetWidth(0));
  EXPECT_EQ(48u, d->GetHeight(0));
  d->Release();
}

TEST_F(TextureTest, FilesComeFromTheEngineFileSystemTgaFirst) {
  ScratchDataFolder folder;
  // The two sign files differ in size, so the loaded width tells which one was read.
  folder.Write("textures/sign.tga", ScratchDataFolder::SolidTga(8, 4, 0x102030));
  folder.Write("textures/sign.dds", ScratchDataFolder::SolidDds(16, 16, 0xFF000000u));
  folder.Write("textures/only.dds", ScratchDataFolder::SolidDds(16, 16, 0xFF000000u));
  struct Case {
    const char* path;
    unsigned width;  // 8: the TGA file, 16: the DDS file, 0: nothing loads
  } cases[] = {{"TEXTURES\\SIGN.DDS", 8}, {"textures/sign.tga", 8}, {"textures/sign.png", 8}, {"textures/sign", 8},
               {"textures/only.tga", 16}, {"textures/only.bmp", 16}, {"textures/none.dds", 0}};
  // The extension asked for does not choose the file: SIGN.DDS loads the 8-wide TGA, and only.tga
  // falls through to the 16-wide DDS. Letter case and slash direction do not matter either.
  for (const Case& c : cases) {
    auto* t = static_cast<CDX9Texture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    eTEXTURERESULT r = t->InitializeFromFile(TString<char>(c.path), TString<char>("Sign"), 0xFFFFFFFEu,
                                             TEXMEMPOOL_MANAGED, 0);
    if (c.width == 0) {
      EXPECT_EQ(TEXRESULT_FAILURE, r) << c.path;
      EXPECT_EQ(nullptr, t->GetNativeTexture());
    } else {
      ASSERT_EQ(TEXRESULT_SUCCESS, r) << c.path;
      EXPECT_EQ(c.width, t->GetWidth(0)) << c.path;
      EXPECT_STREQ("Sign", t->DebugGetName().c_str());
      EXPECT_EQ(1u, t->GetNumMipmapLevels());  // the file's count
    }
    t->Release();
  }
  // Objects loading one file with the same values share one device texture
  // through the resource cache, which lets it go with its last user.
  CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance();
  ASSERT_NE(nullptr, cache);
  const unsigned cached = cache->GetTextureCount();
  ITexture2d* pair[2];
  for (ITexture2d*& p : pair) {
    p = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    // Both requests must use the same path, levels, pool and flags, since a different value could
    // make a second texture.
    ASSERT_EQ(TEXRESULT_SUCCESS, p->InitializeFromFile(TString<char>("Textures\\Sign.tga"), TString<char>("Sign"),
                                                       0xFFFFFFFEu, TEXMEMPOOL_MANAGED, 0));
  }
  EXPECT_EQ(pair[0]->GetNativeTexture(), pair[1]->GetNativeTexture());
  EXPECT_EQ(cached + 1, cache->GetTextureCount());
  pair[0]->Release();
  EXPECT_EQ(cached + 1, cache->GetTextureCount());
  pair[1]->Release();
  EXPECT_EQ(cached, cache->GetTextureCount());

  // Saving picks the file format from the extension.
  auto* t = static_cast<CDX9Texture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, t->InitializeFromFile(TString<char>("textures/sign.tga"), TString<char>("Sign"), 1,
                                                     TEXMEMPOOL_MANAGED, 0));
  EXPECT_EQ(TEXFMT_X8R8G8B8, t->GetFormat());
  // An unsupported extension fails and must not leave a file behind.
  EXPECT_EQ(TEXRESULT_FAILURE, t->SaveToFile(TString<char>("saved.gif")));
  EXPECT_FALSE(folder.Exists("saved.gif"));
  EXPECT_EQ(TEXRESULT_SUCCESS, t->SaveToFile(TString<char>("saved.PNG")));
  EXPECT_TRUE(folder.Exists("saved.PNG"));
  t->Release();
}

}  // namespace
}  // namespace ORV
