// The menu background's still picture drawn by the menu layer on the
// headless OpenGL device and read back: the background manager joins the
// menu layer's display list through the shell's link, the picture's two
// textures come from its graphic library through the menu player's link,
// and its four quads show where they belong, the bottom strips taken from
// the second texture's turned columns.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/TextureArchive.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/shell/adapters/CKD_MenuPlayerLink.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/background/CKD_BackgroundMng.h"
#include "gamelib/shell/background/CKD_Menu2DLink.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZGfxLibWriter.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"

namespace {

constexpr unsigned kWidth = 128, kHeight = 72;  // a tenth of the 1280 x 720 menu screen
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

class BackgroundPicture : public ORV::HeadlessGLTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!OpenDevice(kWidth, kHeight, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    ORV::RegisterCoreArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    ORV::RegisterSceneClasses();
    RegisterZ2dWorld();
    m_mode = CKD_AbsXmlMng::Instance().m_uMode;
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    char dir[] = "/tmp/bg_picture_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    std::filesystem::create_directory("GfxPak");
    // The first texture red; the second green where quad 1 reads it and
    // blue in the columns the bottom strips are stored turned in.
    SKD_ZGfxPicture second = SKD_ZGfxPicture::Solid("bg_test_B", 256, 256, kGreen);
    for (uint32_t y = 0; y < 256; ++y)
      for (uint32_t x = 224; x < 256; ++x) second.argb[y * 256 + x] = kBlue;
    std::string error;
    ASSERT_TRUE(CKD_ZGfxLibWriter::Write("GfxPak", "bg_test",
                                         {SKD_ZGfxPicture::Solid("bg_test_A", 256, 256, kRed), second}, 256, device_,
                                         &error))
        << error;
    // A picture whose library lacks the second texture.
    ASSERT_TRUE(CKD_ZGfxLibWriter::Write("GfxPak", "bg_half", {SKD_ZGfxPicture::Solid("bg_half_A", 256, 256, kRed)},
                                         256, device_, &error))
        << error;

    CKD_ZDisplayList::SetMenuScreenSize(1280, 720);
    m_player.reset(new CKD_ZPlayer(nullptr));
    ASSERT_NE(nullptr, m_player->Get2dWorld());
    m_player->GetGfxLibMng()->SetRenderDevice(device_);
    m_menuPlayer.reset(new CKD_MenuPlayerLink(m_player.get()));
    m_menu2D.reset(new CKD_Menu2DLink(nullptr, m_player->Get2dWorld()));
    Shell::SNeighbours set{};
    set.menuPlayer = m_menuPlayer.get();
    set.menu2D = m_menu2D.get();
    m_neighbours.reset(new Shell::CScopedNeighbours(set));
  }
  void TearDown() override {
    if (!device_) return;
    m_background.reset();  // gives its textures and library back
    m_neighbours.reset();
    m_menu2D.reset();
    m_menuPlayer.reset();
    m_player.reset();  // the libraries' textures go before the device
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
    CKD_AbsXmlMng::Instance().m_uMode = m_mode;
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    CloseDevice();
  }
  // One menu frame on a cleared screen: the lists handed to the render
  // side, then the render (which clears only the stencil).
  void Frame() {
    device_->ClearRenderTarget(3, ORV::GColor(kBlack), 1.0f, 0);
    m_player->GetThreadSync()->SynchronizeMT();
    m_player->GetThreadSync()->UpdateMT();
    m_player->Get2dWorld()->Render(device_, 1.0f / 30.0f);
  }
  // The pixel under a point of the menu screen.
  uint32_t At(float x, float y) { return Pixel(unsigned(x * kWidth / 1280), unsigned(y * kHeight / 720)); }

  ORV::CPCFileSystem m_fs;
  uint32_t m_mode = 0;
  std::string m_dir;
  std::filesystem::path m_previous;
  std::unique_ptr<CKD_ZPlayer> m_player;
  std::unique_ptr<CKD_MenuPlayerLink> m_menuPlayer;
  std::unique_ptr<CKD_Menu2DLink> m_menu2D;
  std::unique_ptr<Shell::CScopedNeighbours> m_neighbours;
  std::unique_ptr<CKD_BackgroundMng> m_background{new CKD_BackgroundMng};
};

TEST_F(BackgroundPicture, TheMenuLayerDrawsTheStillPictureFromItsTwoTextures) {
  m_background->m_oPicture.SetPicture("bg_test");
  ASSERT_TRUE(m_background->m_oPicture.HasQuads()) << "the picture's textures were not found";
  m_background->Activate(CKD_BackgroundMng::eLayer_Picture);
  Frame();
  // Quad 0 from the first texture, quad 1 from the second, the bottom
  // strips from its turned columns; nothing outside 480 by 272.
  const struct {
    float x, y;
    uint32_t colour;
  } points[] = {{60, 60, kRed},   {200, 200, kRed},  {300, 60, kGreen},  {450, 230, kGreen},
                {60, 265, kBlue}, {400, 265, kBlue}, {600, 100, kBlack}, {100, 400, kBlack}};
  for (const auto& p : points) EXPECT_EQ(p.colour, At(p.x, p.y)) << "at " << p.x << "," << p.y;

  // Suspended, the manager leaves the list and the picture goes.
  m_background->Suspend();
  EXPECT_FALSE(m_background->m_oPicture.HasQuads());
  Frame();
  EXPECT_EQ(kBlack, At(60, 60));
}

TEST_F(BackgroundPicture, APictureWithoutItsLibraryOrSecondTextureDrawsNothing) {
  for (const char* name : {"bg_missing", "bg_half"}) {
    m_background->m_oPicture.SetPicture(name);
    EXPECT_FALSE(m_background->m_oPicture.HasQuads()) << name;
  }
  m_background->Activate(CKD_BackgroundMng::eLayer_Picture);
  Frame();
  EXPECT_EQ(kBlack, At(60, 60));
}

}  // namespace
