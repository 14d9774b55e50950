// Graphic libraries written by the library builder and read back: the
// dependency table, shared loading and release, the 32-slot limit, the
// pictures' placement on their pages, and malformed descriptions.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Texture.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "libs/plyxplayer/ZGfxLib.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZGfxLibWriter.h"
#include "libs/plyxplayer/ZTextureDependencyList.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"

using namespace plyxtest;

namespace {

// Each test gets a scratch data folder with an empty GfxPak, a library manager and the engine's
// file system. Build writes a library there and adds it to the list that LoadFileList reads;
// dependency lists then load libraries and find sprites through Mng(). The process-wide state
// changed here, the XML mode and the current folder, is put back in TearDown.
class GfxLibs : public ORV::RenderDeviceTest {
 protected:
  void SetUp() override {
    ORV::RenderDeviceTest::SetUp();
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    ORV::RegisterCoreArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    m_mode = CKD_AbsXmlMng::Instance().m_uMode;
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    // Library paths are the game's, relative to the data folder: the
    // fixture works in a scratch folder of its own.
    char dir[] = "/tmp/plyx_gfx_XXXXXX";
    // mkdtemp writes the folder's real name over the six X's, so the template has to be a writable
    // array.
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    std::filesystem::create_directory("GfxPak");
    m_owned.reset(new CKD_ZGfxLibMng);
    m_owned->SetRenderDevice(device_);
  }
  void TearDown() override {
    m_owned.reset();  // its textures go before the device
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
    CKD_AbsXmlMng::Instance().m_uMode = m_mode;
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    ORV::RenderDeviceTest::TearDown();
  }
  // Each call adds one entry to Common.xml, so a later LoadFileList sees the libraries of all
  // earlier calls. A failing ASSERT here ends only this helper, not the test that called it.
  void Build(const std::string& name, uint32_t argb, const std::string& dependency = "") {
    std::string error;
    ASSERT_TRUE(CKD_ZGfxLibWriter::Write("GfxPak", name,
                                         {SKD_ZGfxPicture::Solid(name + "_pic", 8, 4, argb),
                                          SKD_ZGfxPicture::Solid(name + "_pic2", 4, 4, 0xFF000000u | argb)},
                                         32, device_, &error))
        << error;
    ASSERT_TRUE(CKD_ZGfxLibWriter::AddToList("GfxPak/Common.xml", name, dependency, &error)) << error;
  }
  // Reads one texel of the top level. A null texture or a failed lock gives 0, which cannot pass
  // for the opaque colours compared with it.
  static uint32_t Texel(ORV::ITexture* t, float u, float v) {
    ORV::SLockedRect r{};
    if (!t || t->LockSurface(&r, ORV::TEXLOCK_READONLY, 0, 0) != ORV::TEXRESULT_SUCCESS) return 0;
    uint32_t c;
    // Truncation picks the texel that holds the point; u and v must stay below 1, as 1 would give
    // an index one past the edge.
    const unsigned x = unsigned(u * t->GetWidth(0)), y = unsigned(v * t->GetHeight(0));
    std::memcpy(&c, static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, 4);
    t->UnlockSurface(0, 0);
    return c;
  }

  ORV::CPCFileSystem m_fs;
  uint32_t m_mode = 0;
  std::string m_dir;
  std::filesystem::path m_previous;
  // Held by pointer so that TearDown can destroy it while the device exists; a plain member would
  // go only after it.
  std::unique_ptr<CKD_ZGfxLibMng> m_owned;
  CKD_ZGfxLibMng& Mng() { return *m_owned; }
  ReportLog m_log;
};

TEST_F(GfxLibs, ALibraryLoadsWithItsDependencyAndBothGoWithTheLastRelease) {
  Build("common", 0xFF102030u);
  Build("menu", 0xFF405060u, "common");
  ASSERT_TRUE(Mng().LoadFileList("GfxPak\\Common.xml"));
  EXPECT_EQ(Mng().GetTableSize(), 2u);
  {
    CKD_ZTextureDependencyList first(&Mng()), second(&Mng());
    first.LoadFileList("menu.lib", false);
    // Asking for menu.lib alone also brings in common.lib through its dependency, hence two
    // entries.
    EXPECT_EQ(first.GetCount(), 2);
    EXPECT_EQ(Mng().GetLoadedCount(), 2u);
    second.LoadFileList("menu.lib", false);
    EXPECT_EQ(Mng().GetLoadedCount(), 2u);  // shared, loaded once
    const uint8_t slot = Mng().FindSlot(CKD_ZGfxLibMng::LibraryId("common.lib"));
    ASSERT_NE(slot, CKD_ZGfxLibMng::kNoSlot);
    // One reference for each of the two dependency lists that reached common.lib through menu.lib.
    EXPECT_EQ(Mng().GetLibrary(slot)->refCount, 2u);

    // Pictures of both libraries, on their pages, with their colours.
    SKD_ZGfxSprite* own = first.FindSprite(CKD_ZGfxLibWriter::PictureId("menu_pic"));
    SKD_ZGfxSprite* inherited = first.FindSprite(CKD_ZGfxLibWriter::PictureId("common_pic"));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(own->uses, 1);
    // Map turns a place in the picture, 0 to 1 on both axes, into one on its page, so the middle
    // hits the picture's own colour wherever it was packed.
    const ORV::GVector2 middle = own->Map(ORV::GVector2(0.5f, 0.5f));
    EXPECT_EQ(Texel(own->texture, middle.x, middle.y), 0xFF405060u);
    EXPECT_EQ(first.FindSprite(CKD_ZGfxLibWriter::PictureId("nothing")), nullptr);
    first.ReleaseSprite(own);
    first.ReleaseSprite(inherited);
    // FindSprite counted a use and ReleaseSprite took it back. Reading the sprite is still valid,
    // as the second list keeps the library loaded.
    EXPECT_EQ(own->uses, 0);
    first.ReleaseAll();
    // The second list still holds both libraries; its destructor at the end of the block lets them
    // go.
    EXPECT_EQ(Mng().GetLoadedCount(), 2u);
  }
  EXPECT_EQ(Mng().GetLoadedCount(), 0u);
}

TEST_F(GfxLibs, TheThirtyThirdLibraryIsRefused) {
  for (int i = 0; i < 33; ++i) Build("lib" + std::to_string(i), 0xFF000000u + i);
  ASSERT_TRUE(Mng().LoadFileList("GfxPak\\Common.xml"));
  CKD_ZTextureDependencyList lists[4] = {CKD_ZTextureDependencyList(&Mng()), CKD_ZTextureDependencyList(&Mng()),
                                         CKD_ZTextureDependencyList(&Mng()), CKD_ZTextureDependencyList(&Mng())};
  // Ten libraries a list, in order: lib30, lib31 and lib32 go to lists[3], and lib32 comes when 32
  // slots are taken.
  for (int i = 0; i < 33; ++i) lists[i / 10].LoadFileList(("lib" + std::to_string(i) + ".lib").c_str(), false);
  EXPECT_EQ(Mng().GetLoadedCount(), 32u);
  EXPECT_EQ(Mng().FindSlot(CKD_ZGfxLibMng::LibraryId("lib32.lib")), CKD_ZGfxLibMng::kNoSlot);
  EXPECT_EQ(lists[3].FindSprite(CKD_ZGfxLibWriter::PictureId("lib32_pic")), nullptr);
  EXPECT_NE(lists[3].FindSprite(CKD_ZGfxLibWriter::PictureId("lib31_pic")), nullptr);
}

TEST(GfxSprite, RotatedPicturesMapTheirCornersTurned) {
  struct Case {
    bool rotated;
    float x, y, u, v;
  } cases[] = {
      {false, 0, 0, 0.25f, 0.5f}, {false, 1, 1, 0.75f, 1.0f}, {false, 1, 0, 0.75f, 0.5f},
      // Turned: picture (x, y) goes to (B.x + y (A.x - B.x), A.y + x (B.y - A.y)).
      {true, 0, 0, 0.75f, 0.5f}, {true, 1, 0, 0.75f, 1.0f}, {true, 0, 1, 0.25f, 0.5f}, {true, 1, 1, 0.25f, 1.0f},
  };
  for (const Case& c : cases) {
    SKD_ZGfxSprite s;
    // The first two numbers are corner A, the next two corner B. Turned, picture (1, 0) goes to
    // (0.75 + 0, 0.5 + 1 * 0.5) = (0.75, 1.0).
    s.SetPlacement(0.25f, 0.5f, 0.75f, 1.0f, c.rotated);
    const ORV::GVector2 p = s.Map(ORV::GVector2(c.x, c.y));
    EXPECT_FLOAT_EQ(p.x, c.u) << c.rotated << " " << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(p.y, c.v) << c.rotated << " " << c.x << "," << c.y;
  }
}

// Damage to the structure, such as two pages counted with one given, a page of no width or a path
// that climbs, refuses the whole library. A reference that leads nowhere, such as page 5 where
// there is one page, is milder: the library loads and the sprite has no texture.
TEST_F(GfxLibs, MalformedDescriptionsAreRefused) {
  Build("good", 0xFF00FF00u);
  struct Case {
    const char* name;
    const char* xml;
    bool loads;
    int textured;  // pictures with a texture, when it loads
  } cases[] = {
      {"counts above the entries", "<GfxLib NumRes=\"1\" NumTex=\"2\" NumSpr=\"0\"><Res szName=\"good\"/>"
                                   "<Tex szName=\"good_p0\" iResNr=\"0\" iSizeX=\"32\" iSizeY=\"32\"/></GfxLib>", false, 0},
      {"a page of width 0", "<GfxLib NumRes=\"1\" NumTex=\"1\" NumSpr=\"0\"><Res szName=\"good\"/>"
                            "<Tex szName=\"good_p0\" iResNr=\"0\" iSizeX=\"0\" iSizeY=\"32\"/></GfxLib>", false, 0},
      {"a resource climbing out", "<GfxLib NumRes=\"1\" NumTex=\"0\" NumSpr=\"0\"><Res szName=\"../good\"/></GfxLib>", false, 0},
      {"a sprite on a missing page has no texture",
       "<GfxLib NumRes=\"1\" NumTex=\"1\" NumSpr=\"2\"><Res szName=\"good\"/>"
       "<Tex szName=\"good_p0\" iResNr=\"0\" iSizeX=\"32\" iSizeY=\"32\"/>"
       "<Spr dwID=\"1\" iTexNr=\"0\" aiX=\"0 8\" aiY=\"0 4\" bRot=\"0\"/>"
       "<Spr dwID=\"2\" iTexNr=\"5\" aiX=\"0 8\" aiY=\"0 4\" bRot=\"0\"/></GfxLib>", true, 1},
      {"a missing resource leaves pages untextured",
       "<GfxLib NumRes=\"1\" NumTex=\"1\" NumSpr=\"1\"><Res szName=\"absent\"/>"
       "<Tex szName=\"good_p0\" iResNr=\"0\" iSizeX=\"32\" iSizeY=\"32\"/>"
       "<Spr dwID=\"1\" iTexNr=\"0\" aiX=\"0 8\" aiY=\"0 4\" bRot=\"0\"/></GfxLib>", true, 0},
      {"not XML", "<GfxLib", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The unnamed stream closes at the end of the statement, so the file is whole before Load
    // opens it; each case overwrites the last.
    std::ofstream("GfxPak/bad.lib") << c.xml;
    SKD_ZGfxLib* lib = SKD_ZGfxLib::Load("GfxPak\\bad.lib", 7, device_);
    ASSERT_EQ(lib != nullptr, c.loads);
    if (!lib) continue;
    int textured = 0;
    for (uint32_t i = 0; i < lib->spriteCount; ++i) textured += lib->sprites[i].texture != nullptr;
    EXPECT_EQ(textured, c.textured);
    // Load hands the library to its caller, here without a manager, so the test frees it through
    // the engine's allocator.
    ORV::GMemDelete(ORV::gmem, lib);
  }
}

}  // namespace

// Pixels are stored row by row, so (x, y) is found at y * width + x. Three bands over 9 rows take
// 3 each, which puts row 4 in the second; two over 4 columns put column 1 in the first and column
// 2 in the second.
TEST(GfxPictureArt, BadgesAndStripesPaintTheirShapesLettersAndBands) {
  const uint32_t back = 0xFF102030u, fore = 0xFFFFFFFFu;
  const SKD_ZGfxPicture disc = SKD_ZGfxPicture::Badge("m", 32, 32, SKD_ZGfxPicture::kBadgeDisc, back, fore, "");
  const SKD_ZGfxPicture card = SKD_ZGfxPicture::Badge("c", 40, 24, SKD_ZGfxPicture::kBadgeRect, back, fore, "I");
  const SKD_ZGfxPicture flag = SKD_ZGfxPicture::Stripes("f", 30, 9, false, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u});
  const SKD_ZGfxPicture tall = SKD_ZGfxPicture::Stripes("t", 4, 2, true, {0xFF000001u, 0xFF000002u});
  const struct {
    const SKD_ZGfxPicture* p;
    uint32_t x, y, argb;
  } cases[] = {
      {&disc, 0, 0, 0u},        // a disc's corner is transparent
      {&disc, 16, 16, back},    // its middle the first colour
      {&disc, 16, 0, fore},     // its rim the second
      {&card, 0, 0, fore},      // a card's border
      {&card, 19, 12, fore},    // the middle of the "I"'s stem
      {&card, 6, 12, back},     // beside the letter
      {&flag, 0, 0, 0xFF0000FFu},
      {&flag, 29, 4, 0xFF00FF00u},  // horizontal bands: by row
      {&flag, 0, 8, 0xFFFF0000u},
      {&tall, 1, 1, 0xFF000001u},   // vertical bands: by column
      {&tall, 2, 0, 0xFF000002u},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.p->argb.size(), size_t(c.p->width) * c.p->height) << c.p->name;
    EXPECT_EQ(c.p->argb[size_t(c.y) * c.p->width + c.x], c.argb) << c.p->name << " " << c.x << "," << c.y;
  }
  // Letters it has no glyph for are blanks; more than four are cut.
  const SKD_ZGfxPicture blank = SKD_ZGfxPicture::Badge("b", 16, 16, SKD_ZGfxPicture::kBadgeRect, back, fore, "??");
  EXPECT_EQ(blank.argb[8 * 16 + 8], back);
  const SKD_ZGfxPicture cut = SKD_ZGfxPicture::Badge("l", 64, 32, SKD_ZGfxPicture::kBadgeRect, back, fore, "ABCDEFGH");
  EXPECT_EQ(cut.argb.size(), size_t(64 * 32));
  // Four letters fill about half the height of a card wide enough for them
  // (a bike's name card, its picture), and stay within its middle.
  for (const auto& [w, h] : {std::make_pair(160u, 40u), std::make_pair(128u, 64u)}) {
    const SKD_ZGfxPicture named = SKD_ZGfxPicture::Badge("n", w, h, SKD_ZGfxPicture::kBadgeRect, back, fore, "ARDE");
    // The border is painted in the letters' colour, so the scan leaves it out: 40 / 16 = 2 pixels
    // on the first card, 64 / 16 = 4 on the second.
    const uint32_t border = std::max(1u, std::min(w, h) / 16);
    // The bounds start inside out. If no letter pixel turns up, top stays h and bottom 0, and the
    // ASSERT_LE below stops before the unsigned subtractions.
    uint32_t top = h, bottom = 0, left = w, right = 0;
    for (uint32_t y = border; y < h - border; ++y)
      for (uint32_t x = border; x < w - border; ++x)
        if (named.argb[size_t(y) * w + x] == fore) {
          top = std::min(top, y), bottom = std::max(bottom, y);
          left = std::min(left, x), right = std::max(right, x);
        }
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ASSERT_LE(top, bottom);
    // Both end rows count, hence the + 1: the letters take at least 13 and at most 30 of 40 rows,
    // or at least 21 and at most 48 of 64.
    EXPECT_GE(bottom - top + 1, h / 3) << "letters " << bottom - top + 1 << " high";
    EXPECT_LE(bottom - top + 1, h * 3 / 4);
    EXPECT_LE(right - left + 1, w * 3 / 4);
  }
}
