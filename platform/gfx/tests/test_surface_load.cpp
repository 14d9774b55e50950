// Pictures loaded into surfaces from memory: rows in order or bottom-up,
// alpha kept or forced, clipped to the surface, other formats refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace {

using namespace pl::gfx;

// Each test makes a managed texture on a recording device, takes its level 0 surface, loads pixels
// from a plain byte vector and checks the returned code or the pixels read back through a
// read-only lock. The device is made afresh for each test, and a failed creation in SetUp keeps
// the test body from running. Tests release the surface and then the texture by hand, before
// TearDown lets the device go.
class SurfaceLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PresentParams pp;
    pp.backBufferWidth = 8;
    pp.backBufferHeight = 8;
    pp.backBufferFormat = Format::A8R8G8B8;
    ASSERT_EQ(kOk, CreateRecordingDevice(pp, &device_));
  }
  void TearDown() override { SafeRelease(device_); }
  // Copies row by row because the locked pitch can be larger than w * 4. The result has no
  // padding: pixel (x, y) is at out[y * w + x].
  std::vector<uint32_t> Contents(ISurface* s, uint32_t w, uint32_t h) {
    std::vector<uint32_t> out(w * h);
    LockedRect r;
    EXPECT_EQ(kOk, s->LockRect(&r, nullptr, kLockReadOnly));
    for (uint32_t y = 0; y < h; ++y) std::memcpy(&out[y * w], static_cast<uint8_t*>(r.bits) + y * r.pitch, w * 4);
    s->UnlockRect();
    return out;
  }
  IDevice* device_ = nullptr;
};

TEST_F(SurfaceLoadTest, RowsAlphaAndClipping) {
  // A 3 x 2 picture with a padded pitch: rows 0x1n and 0x2n, alpha 0x40.
  const uint32_t pitch = 16;
  // The 0xEE fill stays in the four bytes after each 12-byte row, so a load that took rows as
  // packed would bring 0xEEEEEEEE into the compared pixels.
  std::vector<uint8_t> picture(pitch * 2, 0xEE);
  const uint32_t px[2][3] = {{0x40000011u, 0x40000012u, 0x40000013u}, {0x40000021u, 0x40000022u, 0x40000023u}};
  for (int y = 0; y < 2; ++y) std::memcpy(&picture[y * pitch], px[y], 12);
  struct Case {
    uint32_t surfaceW, surfaceH, flags;
    std::vector<uint32_t> expected;
  } cases[] = {
      {3, 2, 0, {0x40000011u, 0x40000012u, 0x40000013u, 0x40000021u, 0x40000022u, 0x40000023u}},
      {3, 2, kLoadOpaque, {0xFF000011u, 0xFF000012u, 0xFF000013u, 0xFF000021u, 0xFF000022u, 0xFF000023u}},
      {3, 2, kLoadOpaque | kLoadBottomUp,
       {0xFF000021u, 0xFF000022u, 0xFF000023u, 0xFF000011u, 0xFF000012u, 0xFF000013u}},
      // Smaller surfaces take the top-left part; bottom-up, the last row is on top.
      {2, 1, 0, {0x40000011u, 0x40000012u}},
      {2, 1, kLoadBottomUp, {0x40000021u, 0x40000022u}},
  };
  for (const Case& c : cases) {
    ITexture* texture = nullptr;
    ASSERT_EQ(kOk, device_->CreateTexture(c.surfaceW, c.surfaceH, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture));
    ISurface* surface = nullptr;
    ASSERT_EQ(kOk, texture->GetSurfaceLevel(0, &surface));
    EXPECT_EQ(kOk, LoadSurfaceFromMemory(surface, picture.data(), pitch, 3, 2, c.flags));
    EXPECT_EQ(c.expected, Contents(surface, c.surfaceW, c.surfaceH)) << c.flags << " " << c.surfaceW;
    surface->Release();
    texture->Release();
  }
}

TEST_F(SurfaceLoadTest, RefusesOtherFormatsAndShortPitches) {
  ITexture* texture = nullptr;
  ASSERT_EQ(kOk, device_->CreateTexture(4, 4, 1, 0, Format::R5G6B5, Pool::Managed, &texture));
  ISurface* surface = nullptr;
  ASSERT_EQ(kOk, texture->GetSurfaceLevel(0, &surface));
  std::vector<uint8_t> picture(64);
  // A pitch of 16 is exactly four 32-bit pixels, which leaves the R5G6B5 surface as the ground for
  // the refusal.
  EXPECT_EQ(kErrInvalidCall, LoadSurfaceFromMemory(surface, picture.data(), 16, 4, 4, 0));
  surface->Release();
  texture->Release();
  ASSERT_EQ(kOk, device_->CreateTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture));
  ASSERT_EQ(kOk, texture->GetSurfaceLevel(0, &surface));
  // Four pixels of four bytes need 16 bytes a row, so 12 is too short.
  EXPECT_EQ(kErrInvalidCall, LoadSurfaceFromMemory(surface, picture.data(), 12, 4, 4, 0));
  EXPECT_EQ(kErrInvalidCall, LoadSurfaceFromMemory(nullptr, picture.data(), 16, 4, 4, 0));
  surface->Release();
  texture->Release();
}

}  // namespace
