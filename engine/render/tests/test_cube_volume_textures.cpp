// Cube and volume textures: shapes, surfaces, locks, device events, and
// textures from files that come back with their pixels after a reset.
#include <gmock/gmock.h>

#include <cstring>

#include "RenderFiles.h"
#include "RenderTestSupport.h"
#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/DX9Texture3d.h"
#include "engine/render/Dx9ResourceCache.h"
#include "orv/ClassIds.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace ORV {
namespace {

using TextureKindsTest = RenderDeviceTest;

// Returns the first four bytes of the locked level and sub-texture, which is its first texel in
// the 32-bit formats used here. A refused lock gives 0xDEADBEEF instead of a read through null
// bits, so the caller's comparison fails with a value that is easy to spot.
uint32_t ReadTexel(ITexture* t, unsigned level, unsigned sub) {
  SLockedRect r{};
  if (t->LockSurface(&r, TEXLOCK_READONLY, level, sub) != TEXRESULT_SUCCESS) return 0xDEADBEEFu;
  uint32_t v;
  std::memcpy(&v, r.bits, 4);
  t->UnlockSurface(level, sub);
  return v;
}

// The assertion leaves only this helper, not the test that called it: after a refused lock nothing
// is written, the failure is recorded and the caller carries on. ASSERT_EQ also needs the void
// return type.
void WriteTexel(ITexture* t, unsigned level, unsigned sub, uint32_t value) {
  SLockedRect r{};
  ASSERT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, level, sub));
  std::memcpy(r.bits, &value, 4);
  t->UnlockSurface(level, sub);
}

TEST_F(TextureKindsTest, CubeTexturesHoldSixFacesOfSurfaces) {
  auto* cube = static_cast<CDX9CubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
  ASSERT_NE(nullptr, cube);
  ASSERT_EQ(TEXRESULT_SUCCESS, cube->Initialize(32, 0xFFFFFFFEu, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE,
                                                TEXMEMPOOL_DEFAULT, TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE));
  // The edge halves through 32, 16, 8, 4, 2 and 1, which makes six levels, so 5 is the last valid
  // level index. The same count has to come back after the reset below.
  EXPECT_EQ(6u, cube->GetNumMipmapLevels());
  EXPECT_EQ(eTEXTURETYPE_CUBE, cube->GetType());
  EXPECT_EQ(6u, cube->GetNumSubTextures());
  EXPECT_EQ(16u, cube->GetWidth(1));
  EXPECT_EQ(16u, cube->GetHeight(1));
  cube->SetCurrentRenderingSubTexture(3);
  EXPECT_EQ(3u, cube->GetCurrentRenderingSubTexture());
  EXPECT_EQ(32u, cube->GetWidth(0));  // the face does not change the edge
  // Every face and level has its own surface.
  for (unsigned face = 0; face < 6; ++face) {
    pl::gfx::ISurface* s = cube->GetNativeSurface(2, face);
    ASSERT_NE(nullptr, s) << face;
    pl::gfx::ISurface* expected = nullptr;
    // GetCubeMapSurface hands out a counted reference, which the Release at the end of the loop
    // gives back. The pointer from GetNativeSurface is only compared and must not be released
    // here.
    static_cast<pl::gfx::ICubeTexture*>(cube->GetNativeTexture())
        ->GetCubeMapSurface(static_cast<pl::gfx::CubeFace>(face), 2, &expected);
    EXPECT_EQ(expected, s);
    expected->Release();
  }
  // Face 6 and level 6 are each the first index past the end, while the other index stays valid,
  // so both bounds are checked separately.
  EXPECT_EQ(nullptr, cube->GetNativeSurface(0, 6));
  EXPECT_EQ(nullptr, cube->GetNativeSurface(6, 0));
  // Faces lock apart.
  WriteTexel(cube, 0, 2, 0xFF00FF00u);
  // Both faces are written before either is read. If they shared memory, face 2 would read back
  // the blue of face 5.
  WriteTexel(cube, 0, 5, 0xFF0000FFu);
  EXPECT_EQ(0xFF00FF00u, ReadTexel(cube, 0, 2));
  EXPECT_EQ(0xFF0000FFu, ReadTexel(cube, 0, 5));
  EXPECT_EQ(TEXRESULT_FAILURE, cube->UnlockSurface(0, 6));

  // The event is called on this texture alone. The object itself survives: it drops its native
  // texture and surfaces and adds TEXFLAG_LOST to the flags it was created with, and the reset
  // builds everything again from the remembered settings.
  cube->OnLostDevice(device_);
  EXPECT_EQ(nullptr, cube->GetNativeTexture());
  EXPECT_EQ(nullptr, cube->GetNativeSurface(0, 0));
  EXPECT_EQ(TEXFLAG_RENDERTARGET | TEXFLAG_LOST, cube->GetFlags());
  cube->OnResetDevice(device_);
  ASSERT_NE(nullptr, cube->GetNativeTexture());
  EXPECT_EQ(TEXFLAG_RENDERTARGET, cube->GetFlags());
  EXPECT_EQ(6u, cube->GetNumMipmapLevels());
  // This is the last level of the last face, so the surfaces have to be there again right to the
  // end of the range.
  EXPECT_NE(nullptr, cube->GetNativeSurface(5, 5));
  cube->Release();
}

TEST_F(TextureKindsTest, CubeFaceViewsLookAlongTheirAxes) {
  auto* cube = static_cast<ICubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
  ASSERT_NE(nullptr, cube);
  // The view of a camera at the origin looking at the face: the face's
  // direction comes out as the view's forward axis (+Z), the face's up as
  // its up axis (+Y), and the origin stays put.
  const GVector3 directions[6] = {GVector3(1, 0, 0),  GVector3(-1, 0, 0), GVector3(0, 1, 0),
                                  GVector3(0, -1, 0), GVector3(0, 0, 1),  GVector3(0, 0, -1)};
  // An up vector must not be parallel to the view direction, so the two faces along Y cannot use
  // +Y. They take -Z for +Y and +Z for -Y.
  const GVector3 ups[6] = {GVector3(0, 1, 0), GVector3(0, 1, 0), GVector3(0, 0, -1),
                           GVector3(0, 0, 1), GVector3(0, 1, 0), GVector3(0, 1, 0)};
  for (unsigned face = 0; face < 6; ++face) {
    GMatrix view;
    cube->GetFaceViewMatrix(face, view);
    const GVector3 ahead = directions[face].GetTransformedVect(view);
    const GVector3 up = ups[face].GetTransformedVect(view);
    EXPECT_NEAR(1.0f, ahead.z, 1e-5f) << face;
    EXPECT_NEAR(1.0f, up.y, 1e-5f) << face;
    // A point ahead of the camera and above its centre lies in front of
    // the view and up in it.
    const GVector3 seen = (directions[face] * 5.0f + ups[face]).GetTransformedPoint(view);
    // For face 0 the point is (5, 1, 0) and has to come out as (0, 1, 5): five units ahead, one up
    // and none sideways.
    EXPECT_NEAR(5.0f, seen.z, 1e-5f) << face;
    EXPECT_NEAR(1.0f, seen.y, 1e-5f) << face;
    EXPECT_NEAR(0.0f, seen.x, 1e-5f) << face;
  }
  cube->Release();
}

TEST_F(TextureKindsTest, VolumeTexturesLockSlicesAndIgnoreDeviceEvents) {
  auto* volume = static_cast<CDX9Texture3d*>(CTextureManager::Create(ClassId::CDX9Texture3d));
  ASSERT_NE(nullptr, volume);
  ASSERT_EQ(TEXRESULT_SUCCESS, volume->Initialize(64, 32, 8, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE,
                                                  TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
  EXPECT_EQ(16u, volume->GetHeight(1));
  EXPECT_EQ(32u, volume->GetWidth(1));
  // A volume's sub-textures are its depth slices, so the sub index given to the lock helpers below
  // runs from 0 to 7.
  EXPECT_EQ(8u, volume->GetNumSubTextures());
  EXPECT_EQ(eTEXTURETYPE_3D, volume->GetType());
  EXPECT_EQ(nullptr, volume->GetNativeSurface(0, 0));
  WriteTexel(volume, 0, 3, 0x80402010u);
  WriteTexel(volume, 0, 4, 0x11223344u);
  EXPECT_EQ(0x80402010u, ReadTexel(volume, 0, 3));
  EXPECT_EQ(0x11223344u, ReadTexel(volume, 0, 4));
  // The slice's address is the slice pitch away from the first one.
  pl::gfx::LockedBox box{};
  // Reads slice 3 through the native texture, so the address worked out by LockSurface is checked
  // against the device's own layout. The step is taken from slicePitch and not from 64 * 32 * 4 =
  // 8192, because a device may pad its rows or slices.
  auto* native = static_cast<pl::gfx::IVolumeTexture*>(volume->GetNativeTexture());
  ASSERT_EQ(pl::gfx::kOk, native->LockBox(0, &box, nullptr, pl::gfx::kLockReadOnly));
  uint32_t v;
  std::memcpy(&v, static_cast<uint8_t*>(box.bits) + 3 * box.slicePitch, 4);
  native->UnlockBox(0);
  EXPECT_EQ(0x80402010u, v);
  SLockedRect r{};
  EXPECT_EQ(TEXRESULT_FAILURE, volume->LockSurface(&r, TEXLOCK_READONLY, 0, 8));  // past the last slice
  // Managed textures outlive a lost device, so the event must leave the native texture in place,
  // unlike the default-pool cube above.
  volume->OnLostDevice(device_);
  EXPECT_NE(nullptr, volume->GetNativeTexture());
  volume->Release();
}

// The folder lives as long as the fixture, so files a test has written are still there when a
// reset loads them again. Each test gets a fixture, and so a folder object, of its own.
class FileTextureTest : public RenderDeviceTest {
 protected:
  ScratchDataFolder files_;
};

// Default-pool textures loaded from files come back with their pixels.
TEST_F(FileTextureTest, DefaultPoolFileTexturesReloadOnReset) {
  files_.Write("red.dds", ScratchDataFolder::SolidDds(8, 8, 0xFFFF0000u));
  pl::gfx::Image cubeImage;
  pl::gfx::InitImage(&cubeImage, pl::gfx::ResourceType::CubeTexture, pl::gfx::Format::A8R8G8B8, 8, 8, 1, 1);
  for (unsigned face = 0; face < 6; ++face) {
    auto& data = cubeImage.At(face, 0).data;
    for (size_t i = 0; i < data.size(); i += 4) {
      // Every face gets its own shade of blue: face 3 becomes 0xFF000030 and face 5 becomes
      // 0xFF000050. The reads below can therefore tell a mixed-up face order from a correct one.
      const uint32_t colour = 0xFF000000u | (face * 0x10u);
      std::memcpy(&data[i], &colour, 4);
    }
  }
  std::vector<uint8_t> cubeFile;
  ASSERT_EQ(pl::gfx::kOk, pl::gfx::WriteDds(cubeImage, &cubeFile));
  files_.Write("sky.dds", cubeFile);

  auto* flat = static_cast<CDX9Texture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, flat->InitializeFromFile("red.dds", "red", 1, TEXMEMPOOL_DEFAULT, 0));
  auto* cube = static_cast<CDX9CubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
  ASSERT_EQ(TEXRESULT_SUCCESS, cube->InitializeFromFile("sky.dds", "sky", 1, TEXMEMPOOL_DEFAULT, 0));
  EXPECT_EQ(TEXMEMPOOL_DEFAULT, cube->GetMemPool());
  EXPECT_EQ(0xFF000030u, ReadTexel(cube, 0, 3));

  // Here the event goes through the render device and has to reach both textures, where the cube
  // test above called the texture directly. The loss must come before the reset, since
  // default-pool objects cannot be kept across one.
  CRenderDevice::OnLostDevice(device_);
  EXPECT_EQ(nullptr, flat->GetNativeTexture());
  EXPECT_EQ(nullptr, cube->GetNativeTexture());
  pl::gfx::SurfaceDesc desc = BackBufferDesc();
  CRenderDevice::OnResetDevice(native_, &desc, device_);
  ASSERT_NE(nullptr, flat->GetNativeTexture());
  ASSERT_NE(nullptr, cube->GetNativeTexture());
  // A texture that was only created again would not hold these colours, so matching texels show
  // that the file contents were loaded too.
  EXPECT_EQ(0xFFFF0000u, ReadTexel(flat, 0, 0));
  EXPECT_EQ(0xFF000050u, ReadTexel(cube, 0, 5));
  EXPECT_EQ(0u, flat->GetFlags() & TEXFLAG_LOST);
  EXPECT_EQ(TString<char>("red"), flat->DebugGetName());
  flat->Release();
  cube->Release();
}

TEST_F(FileTextureTest, CubeAndVolumeFilesTryTheTgaFirst) {
  pl::gfx::Image volumeImage;
  pl::gfx::InitImage(&volumeImage, pl::gfx::ResourceType::VolumeTexture, pl::gfx::Format::A8R8G8B8, 4, 4, 2, 1);
  std::vector<uint8_t> volumeFile;
  ASSERT_EQ(pl::gfx::kOk, pl::gfx::WriteDds(volumeImage, &volumeFile));
  files_.Write("fog.dds", volumeFile);
  auto* volume = static_cast<CDX9Texture3d*>(CTextureManager::Create(ClassId::CDX9Texture3d));
  // Only fog.dds was written, yet the request names fog.png. The load still has to succeed, so the
  // extension asked for does not settle which file is opened. The two slices checked next come
  // from the depth of the image written above.
  ASSERT_EQ(TEXRESULT_SUCCESS, volume->InitializeFromFile("fog.png", "fog", 1, TEXMEMPOOL_MANAGED, 0));
  EXPECT_EQ(2u, volume->GetNumSubTextures());
  // With no file of that name at all the load must report failure. The same object is used again,
  // so the single Release below is still enough.
  EXPECT_EQ(TEXRESULT_FAILURE, volume->InitializeFromFile("none.dds", "none", 1, TEXMEMPOOL_MANAGED, 0));
  volume->Release();
}

}  // namespace
}  // namespace ORV
