// The clipped image of bars and scales: the shape copy cut by each
// combination of the stretch flags, handed to the render side through the
// update-to-render buffer, and a scale slider whose bar the 2D world draws
// on the recording device from the cut copy in place of the object.
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/tests/RenderTestSupport.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOScaleSlider.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMesh.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"

namespace {

class VolumeScreen : public CVOS_ZView {
 public:
  explicit VolumeScreen(CKD_ZFlashFile* movie)
      : CVOS_ZView(movie), m_oRow("BTN_volume"), m_oSlider("BTN_dx", "BTN_sx", "IMG_bar", false, false) {
    m_oSlider.SetRange(0, 10, 0, 10);
    m_oSlider.SetValueTextName("TXT_volume");
    m_oRow.Append(&m_oSlider);
    AddPlugin(&m_oRow);
  }
  CKD_ZOMultiStateTextButton m_oRow;
  CVOS_ZOScaleSlider m_oSlider;
};

VolumeScreen* g_volume = nullptr;
CKD_ZView* MakeVolume(CKD_ZFlashFile* movie, const char*) {
  return g_volume = ORV::GMemNew<VolumeScreen>(ORV::gmem, "", 0, "", movie);
}

class ClippedImages : public ORV::RenderDeviceTest {
 protected:
  void SetUp() override {
    ORV::RenderDeviceTest::SetUp();
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    ORV::RegisterSceneClasses();
    RegisterZ2dWorld();
    CKD_ZDisplayList::SetMenuScreenSize(1280, 720);
    m_player.reset(new CKD_ZPlayer(nullptr));
    ASSERT_NE(nullptr, m_player->Get2dWorld());
    const int id = m_player->Load(MENUS_FIXTURE_DIR "scale.mwf", 0, &MakeVolume, 0, 0);
    ASSERT_NE(0, id);
    m_movie = m_player->GetFlashFile(id);
    Frame();
    Frame();
    ASSERT_NE(nullptr, g_volume->m_oSlider.Scale().GetPlacedObj());
  }
  void TearDown() override {
    m_player.reset();
    g_volume = nullptr;
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    ORV::RenderDeviceTest::TearDown();
  }
  void Frame() {
    m_player->Frame(1.0f / 30.0f);
    m_player->PostFrame();
    m_player->GetThreadSync()->SynchronizeMT();
    m_player->GetThreadSync()->UpdateMT();
  }
  // The bounds of the copy the render side draws now.
  static void Bounds(const SKD_ZMesh* m, float out[4]) {
    out[0] = out[2] = m->positions[0].x;
    out[1] = out[3] = m->positions[0].y;
    for (uint32_t i = 1; i < m->vertexCount; ++i) {
      out[0] = std::min(out[0], m->positions[i].x);
      out[1] = std::min(out[1], m->positions[i].y);
      out[2] = std::max(out[2], m->positions[i].x);
      out[3] = std::max(out[3], m->positions[i].y);
    }
  }

  ORV::CPCFileSystem m_fs;
  std::unique_ptr<CKD_ZPlayer> m_player;
  CKD_ZFlashFile* m_movie = nullptr;
};

TEST_F(ClippedImages, EachStretchFlagCutsItsSideOfTheShape) {
  CKD_ZOGO_ClippedImage& scale = g_volume->m_oSlider.Scale();
  const struct {
    uint8_t flags;
    float bounds[4];
  } cases[] = {
      {0, {0, 0, 200, 20}},  // no cut: drawn unchanged
      {2, {0, 0, 100, 20}},  // the right half goes
      {1, {0, 15, 200, 20}}, // the top three quarters go, the bottom stays
      {3, {0, 15, 100, 20}},
  };
  for (const auto& c : cases) {
    scale.SetStretchFlags(c.flags);
    scale.SetFractions(0.5f, 0.25f);
    Frame();  // cut on the update side
    Frame();  // and handed over at the synchronisation point
    const SKD_ZMesh* drawn = scale.GetDrawnShape();
    ASSERT_NE(nullptr, drawn) << int{c.flags};
    float b[4];
    Bounds(drawn, b);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.bounds[i], b[i]) << "flags " << int{c.flags} << " bound " << i;
  }
  plyxtest::ReportLog log;
  CKD_ZOGO_ClippedImage none(0, 0);
  EXPECT_TRUE(log.Contains("No direction flag set for stretching"));
}

TEST_F(ClippedImages, AScaleSliderDrawsItsCutBarOnTheDevice) {
  CVOS_ZOScaleSlider& slider = g_volume->m_oSlider;
  slider.SetPosition(3);
  EXPECT_FLOAT_EQ(0.3f, slider.Scale().GetHorizontal());
  const char16_t* text = slider.ValueText().GetText();
  EXPECT_EQ(std::u16string(u"30%"), std::u16string(text ? text : u""));
  EXPECT_TRUE(slider.RightArrow().IsActiveWish());
  EXPECT_TRUE(slider.LeftArrow().IsActiveWish());
  Frame();
  Frame();
  rec_->Clear();
  m_player->Get2dWorld()->Render(device_, 1.0f / 30.0f);
  // The bar is one strip, of its cut copy: the object does not draw
  // itself as well.
  const size_t withBar = rec_->CallsStartingWith("DrawPrimitiveUP(").size();
  EXPECT_GE(withBar, 1u);
  slider.Scale().SetActive(false);
  slider.Scale().SetVisible(false);
  Frame();
  Frame();
  rec_->Clear();
  m_player->Get2dWorld()->Render(device_, 1.0f / 30.0f);
  EXPECT_EQ(withBar - 1, rec_->CallsStartingWith("DrawPrimitiveUP(").size());
  float b[4];
  Bounds(slider.Scale().GetDrawnShape(), b);
  EXPECT_FLOAT_EQ(60.0f, b[2]);  // 3 of 10 positions of a 200-wide bar
}

}  // namespace
