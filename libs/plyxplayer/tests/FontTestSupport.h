// Fonts for the menu player's tests: a render device (the recording device,
// or headless OpenGL where pixels are checked) and a small font written
// with the font writer into the fixture's scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "libs/plyxplayer/ZFontWriter.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "pl/gfx/device.h"

namespace plyxtest {

// The test font: a 32 x 16 texture, glyphs 12 pixels tall. Each glyph's
// rectangle is white where it has ink (its left half), clear elsewhere.
inline std::vector<SZFontGlyphRect> TestGlyphs() {
  return {
      {32, 0, 0, 4, 12},    // blank, 4 wide
      {65, 4, 0, 12, 12},   // 'A', 8 wide
      {66, 12, 0, 18, 12},  // 'B', 6 wide
      {95, 18, 0, 24, 12},  // '_', 6 wide
      {49, 24, 0, 30, 12},  // '1', 6 wide
  };
}
constexpr unsigned kTestFontW = 32, kTestFontH = 16;

inline std::vector<uint32_t> TestFontTexels() {
  std::vector<uint32_t> texels(kTestFontW * kTestFontH, 0x00000000u);
  for (const SZFontGlyphRect& g : TestGlyphs()) {
    if (g.code == 32) continue;
    for (int y = g.top; y < g.bottom; ++y)
      for (int x = g.left; x < g.left + (g.right - g.left) / 2; ++x) texels[y * kTestFontW + x] = 0xFFFFFFFFu;
  }
  return texels;
}

class DeviceFixture : public PlyxFixture {
 public:
  void SetUp() override {
    PlyxFixture::SetUp();
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = kBackW;
    pp.backBufferHeight = kBackH;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    if (UseGL()) {
      std::string reason;
      if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &m_native, &reason)))
        GTEST_SKIP() << "no headless OpenGL: " << reason;
    } else {
      ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &m_native));
    }
    m_device = new ORV::CRenderDevice;
    pl::gfx::SurfaceDesc desc{};
    ASSERT_EQ(0, ORV::CRenderDevice::OnCreateDevice(m_native, &desc, m_device));
    ORV::CRenderDevice::OnResetDevice(m_native, &desc, m_device);
    // Quads of the 2D sprites face either way once flipped to y down.
    m_device->SetRenderState(ORV::RS_CULLMODE, reinterpret_cast<void*>(uintptr_t{ORV::CULL_NONE}), 0);
    m_fontDir = m_dir + "/";
  }
  void TearDown() override {
    m_player.reset();
    if (m_device) {
      ORV::CRenderDevice::OnLostDevice(m_device);
      ORV::CRenderDevice::OnDestroyDevice(m_device);
      delete m_device;
    }
    pl::gfx::SafeRelease(m_native);
    PlyxFixture::TearDown();
  }
  virtual bool UseGL() const { return false; }

  // Writes the test font under fileName (all four files).
  void WriteTestFont(const std::string& fileName, float spacing = 0.0f) {
    std::string error;
    ASSERT_TRUE(CZFontWriter::Write(m_fontDir, fileName, kTestFontW, kTestFontH, TestFontTexels(), TestGlyphs(),
                                    spacing, m_device, &error))
        << error;
    for (const char* ext : {".met", ".spc", ".bin", ".res"}) m_files.push_back(m_fontDir + fileName + ext);
  }

  static constexpr unsigned kBackW = 64, kBackH = 48;
  pl::gfx::IDevice* m_native = nullptr;
  ORV::CRenderDevice* m_device = nullptr;
  std::string m_fontDir;
};

}  // namespace plyxtest
