// The bitmap widget over a graphic library built in the test: items take
// references of their pictures when the widget binds, the selection wraps
// around the item count, the render side sees only the last selection of
// a frame, and unbinding gives the items' references back.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/render/tests/RenderTestSupport.h"
#include "engine/render/TextureArchive.h"
#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZGfxLibWriter.h"
#include "libs/plyxplayer/ZGfxSprite.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextureDependencyList.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"
#include "orv/TypeRegistry.h"

namespace {

// The player builds the screen through a plain function, so the tests reach its widget here; the
// screen sets it when built and clears it when destroyed.
CVOS_ZOBitmap* g_face = nullptr;
// Must be set before a movie is loaded, because the screen's constructor hands it to the widget.
CKD_ZTextureDependencyList* g_library = nullptr;

class FaceScreen : public CVOS_ZView {
 public:
  explicit FaceScreen(CKD_ZFlashFile* movie) : CVOS_ZView(movie), face("IMG_face") {
    face.SetLibrary(g_library);
    g_face = &face;
  }
  ~FaceScreen() override { g_face = nullptr; }
  // The base view is offered each placed object first, and the widget only gets those the base did
  // not take.
  bool RegisterObj(CKD_ZPlacedObj* object) override { return CVOS_ZView::RegisterObj(object) || face.Bind(object); }
  CVOS_ZOBitmap face;
};

CKD_ZView* MakeFace(CKD_ZFlashFile* movie, const char*) { return ORV::GMemNew<FaceScreen>(ORV::gmem, "", 0, "", movie); }

class Bitmaps : public ORV::RenderDeviceTest {
 protected:
  void SetUp() override {
    ORV::RenderDeviceTest::SetUp();
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    ORV::RegisterCoreArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    // The XML manager is a singleton, so its mode is kept here and restored in TearDown.
    m_mode = CKD_AbsXmlMng::Instance().m_uMode;
    CKD_AbsXmlMng::Instance().m_uMode |= kXmlModeParseSource;
    // A writable array, since mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/menus_bitmap_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_previous = std::filesystem::current_path();
    // The library paths below are relative, so the test works from inside its own temporary
    // folder.
    std::filesystem::current_path(m_dir);
    std::filesystem::create_directory("GfxPak");
    std::string error;
    ASSERT_TRUE(CKD_ZGfxLibWriter::Write("GfxPak", "faces",
                                         {SKD_ZGfxPicture::Solid("face_a", 8, 8, 0xFF102030u),
                                          SKD_ZGfxPicture::Solid("face_b", 8, 8, 0xFF405060u)},
                                         32, device_, &error))
        << error;
    // The list file has to name the library before LoadFileList reads it.
    ASSERT_TRUE(CKD_ZGfxLibWriter::AddToList("GfxPak/Common.xml", "faces", "", &error)) << error;
    m_libs.reset(new CKD_ZGfxLibMng);
    m_libs->SetRenderDevice(device_);
    ASSERT_TRUE(m_libs->LoadFileList("GfxPak\\Common.xml"));
    m_list.reset(new CKD_ZTextureDependencyList(m_libs.get()));
    m_list->LoadFileList("faces.lib", false);
    g_library = m_list.get();
    m_player.reset(new CKD_ZPlayer(nullptr));
    m_items[0].SetTextureName("face_a");
    m_items[1].SetTextureName("face_b");
    m_items[2].SetTextureName("no_such_face");
  }
  void TearDown() override {
    // Goes in reverse of the set-up: the player with its screen and widget first, then the items'
    // references, then the list, and last the library manager the list was built on.
    m_player.reset();
    for (auto& item : m_items) item.Release();
    m_list.reset();
    m_libs.reset();
    g_library = nullptr;
    // The temporary folder is left before it is removed.
    std::filesystem::current_path(m_previous);
    std::filesystem::remove_all(m_dir);
    CKD_AbsXmlMng::Instance().m_uMode = m_mode;
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    ORV::RenderDeviceTest::TearDown();
  }
  // One player step followed by its synchronisation point, after which a selection made earlier
  // can be seen in the read buffer.
  void Frame() {
    m_player->Frame(1.0f / 30.0f);
    m_player->PostFrame();
    m_player->GetThreadSync()->SynchronizeMT();
    m_player->GetThreadSync()->UpdateMT();
  }
  void Open() {
    ASSERT_NE(0, m_player->Load(MENUS_FIXTURE_DIR "bitmap.mwf", 0, &MakeFace, 0, 0));
    Frame();
    Frame();
    ASSERT_NE(nullptr, g_face);
    ASSERT_NE(nullptr, g_face->GetPlacedObj());
  }
  // Gives -1 for an item without a picture, to tell it from a picture with no uses left.
  int Uses(int item) { return m_items[item].sprite ? m_items[item].sprite->uses : -1; }

  ORV::CPCFileSystem m_fs;
  uint32_t m_mode = 0;
  std::string m_dir;
  std::filesystem::path m_previous;
  std::unique_ptr<CKD_ZGfxLibMng> m_libs;
  std::unique_ptr<CKD_ZTextureDependencyList> m_list;
  std::unique_ptr<CKD_ZPlayer> m_player;
  CVOS_ZOBitmap::CKD_ZOBitmapData m_items[3];
};

TEST_F(Bitmaps, ItemsTakeTheirPicturesAtBindingAndGiveThemBack) {
  Open();
  // Binding also selects item 0 and copies it to the write buffer, which is why that picture
  // counts one use more than the second.
  g_face->SetMaxItemNr(m_items, 3);
  ASSERT_NE(nullptr, m_items[0].sprite);
  ASSERT_NE(nullptr, m_items[1].sprite);
  EXPECT_EQ(nullptr, m_items[2].sprite);  // in no library: no picture
  EXPECT_EQ(2, Uses(0));                  // the item's and the write copy's
  EXPECT_EQ(1, Uses(1));

  // Three items, so index 3 wraps to 3 % 3 = 0.
  g_face->ShowItem(3);  // wraps to the first
  EXPECT_EQ(0u, g_face->GetCurrentItem());
  // Two selections in one frame: the render side sees only the last.
  g_face->ShowItem(1);
  g_face->ShowItem(0);
  Frame();
  EXPECT_EQ(m_items[0].id, g_face->Buffers().GetReadBuffer().id);
  g_face->ShowItem(1);
  Frame();
  EXPECT_EQ(m_items[1].id, g_face->Buffers().GetReadBuffer().id);

  // Kept because Unbind clears the items' own pointers, while the counts are still to be read.
  SKD_ZGfxSprite* a = m_items[0].sprite;
  SKD_ZGfxSprite* b = m_items[1].sprite;
  g_face->Unbind();
  EXPECT_EQ(nullptr, m_items[0].sprite);
  EXPECT_EQ(nullptr, m_items[1].sprite);
  EXPECT_LE(a->uses + b->uses, 1);  // only the copy the render side may still draw
  m_player->UnloadAll();
  Frame();
  Frame();
  // After the unload and two more frames the render side's copy is gone as well; the library is
  // still loaded, so the sprites can be read.
  EXPECT_EQ(0, a->uses);
  EXPECT_EQ(0, b->uses);
}

TEST_F(Bitmaps, AWidgetWithoutItemsChangesNothing) {
  Open();
  // Created before the call so that it catches the report.
  plyxtest::ReportLog log;
  g_face->SetMaxItemNr(nullptr, 0);
  EXPECT_TRUE(log.Contains("Items and info are needed"));
  // With no items there is no count to wrap by, and the selection stays at 0.
  g_face->ShowItem(2);
  EXPECT_EQ(0u, g_face->GetCurrentItem());
  Frame();
  EXPECT_EQ(0u, g_face->Buffers().GetReadBuffer().id);
}

}  // namespace
