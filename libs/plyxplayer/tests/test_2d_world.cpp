// The 2D world on the recording device: one render's steps and the states
// menu drawing runs with, masks clipping the objects up to their clip
// depth, the camera that lays the menu screen over the viewport, and the
// copy of the menu's target onto the back buffer, left out where a scene
// drew the picture there already.
#include <gtest/gtest.h>

#include <map>

#include "engine/render/PictureOnDisplay.h"
#include "engine/render/Texture.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/scene/Camera.h"
#include "engine/scene/SceneRegistration.h"
#include "libs/plyxplayer/IDrawable2D.h"
#include "libs/plyxplayer/MwfShapeWriter.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlugin.h"
#include "libs/plyxplayer/ZPluginView.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"
#include "orv/ClassIds.h"
#include "pl/gfx/work_counters.h"

using namespace plyxtest;

namespace {

// Captures the states a drawable sees when the world draws it.
class Probe : public IDrawable2D {
 public:
  explicit Probe(ORV::CRenderDevice* device) : m_device(device) {}
  bool Draw(float) override {
    ++draws;
    inScene = m_device->IsInScene();
    target = m_device->GetRenderTarget(0);
    for (unsigned s : {0u, 1u, 2u, 3u, 4u, 20u, 33u, 34u, 35u, 43u, 48u}) states[s] = m_device->GetCurrentRenderStateValue(s);
    return true;
  }
  int draws = 0;
  bool inScene = false;
  ORV::ITexture* target = nullptr;
  std::map<unsigned, uintptr_t> states;

 private:
  ORV::CRenderDevice* m_device;
};

// A draw interface that notes whether the stencil test was on when its
// object drew.
class StencilNote : public CKD_ZDrawInterface {
 public:
  StencilNote(ORV::CRenderDevice* device, std::map<std::string, int>* log, const char* name)
      : m_device(device), m_log(log), m_name(name) {}
  bool PreDraw(float) override {
    (*m_log)[m_name] = static_cast<int>(m_device->GetCurrentRenderStateValue(ORV::RS_STENCILENABLE));
    return true;
  }
  void PostDraw(float) override {}

 private:
  ORV::CRenderDevice* m_device;
  std::map<std::string, int>* m_log;
  std::string m_name;
};

class Noted : public CKD_ZMovieInterface {
 public:
  Noted(const char* name, ORV::CRenderDevice* device, std::map<std::string, int>* log)
      : CKD_ZMovieInterface(name), m_draw(device, log, name) {}
  IKD_ZInterfaceD* GetDrawInterface() override { return &m_draw; }

 private:
  StencilNote m_draw;
};

class World2d : public ORV::RenderDeviceTest {
 protected:
  void SetUp() override {
    ORV::RenderDeviceTest::SetUp();
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    ORV::RegisterSceneClasses();
    RegisterZ2dWorld();
    CKD_ZDisplayList::SetMenuScreenSize(1280, 720);
    m_player.reset(new CKD_ZPlayer(nullptr));
    ASSERT_NE(m_player->Get2dWorld(), nullptr);
  }
  void TearDown() override {
    m_player.reset();
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    ORV::RenderDeviceTest::TearDown();
  }
  CKD_Z2dManager& World() { return *m_player->Get2dWorld(); }
  void Sync() {
    m_player->GetThreadSync()->SynchronizeMT();
    m_player->GetThreadSync()->UpdateMT();
  }
  // Opens the movie made of bytes with its placed objects offered to
  // listener, lists it with the player and draws its first frame; null
  // when it does not open. Listed movies belong to the player.
  CKD_ZFlashFile* ShowMovie(const char* name, const std::vector<uint8_t>& bytes, CKD_ZPlugin* listener) {
    CKD_ZFlashFile* movie = ORV::GMemNew<CKD_ZFlashFile>(ORV::gmem, __FILE__, __LINE__, __func__, m_player.get(), 1);
    if (!movie->OpenFromMemory(name, bytes.data(), static_cast<uint32_t>(bytes.size()))) return nullptr;
    m_view = std::make_unique<CKD_ZPluginView>(movie);
    m_view->AddPlugin(listener);
    movie->SetView(m_view.get(), 0);
    m_player->AddFile(movie);
    movie->Frame(0);
    movie->CommitFrame();
    Sync();
    World().Render(device_, 0.0f);
    return movie;
  }

  ORV::CPCFileSystem m_fs;
  std::unique_ptr<CKD_ZPlayer> m_player;
  std::unique_ptr<CKD_ZPluginView> m_view;
  ReportLog m_log;
};

TEST_F(World2d, ARenderDrawsTheListedDrawablesWithTheMenuStates) {
  Probe probe(device_);
  World().AddDrawable(&probe, 1, 0);
  World().Render(device_, 1.0f / 30.0f);
  EXPECT_EQ(probe.draws, 0);  // listed on the update side until the synchronisation
  Sync();
  const unsigned level = device_->GetCurrentRenderStateLevel();
  EXPECT_EQ(World().Render(device_, 1.0f / 30.0f), 1);
  EXPECT_EQ(probe.draws, 1);
  EXPECT_TRUE(probe.inScene);
  const std::map<unsigned, uintptr_t> expected = {{1, 0}, {2, 0}, {3, 7}, {20, 0}, {33, 1}, {34, 4}, {35, 5}, {43, 0}, {48, 0}};
  for (const auto& e : expected) EXPECT_EQ(probe.states[e.first], e.second) << "state " << e.first;
  EXPECT_FALSE(device_->IsInScene());
  EXPECT_EQ(World().GetRenderDevice(), nullptr);
  // The states were the world's own level: the device's are back.
  EXPECT_EQ(device_->GetCurrentRenderStateLevel(), level);

  World().RemoveDrawable(&probe);
  Sync();
  World().Render(device_, 1.0f / 30.0f);
  EXPECT_EQ(probe.draws, 1);
}

// The menu's target (also the background, as the game gives them) is
// drawn over and copied to the back buffer; with a note that a scene drew
// its picture onto the back buffer instead, that frame is drawn over there
// with neither copy nor background.
TEST_F(World2d, APictureOnTheBackBufferIsDrawnOverWithoutACopy) {
  ORV::ITexture* target = ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(static_cast<ORV::ITexture2d*>(target)->Initialize(64, 48, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE,
                                                               ORV::TEXMEMPOOL_DEFAULT, ORV::TEXFLAG_RENDERTARGET, 0,
                                                               ORV::MULTISAMPLE_NONE),
            ORV::TEXRESULT_SUCCESS);
  World().SetFirstTargets(target, nullptr);
  World().SetBackgroundTexture(target);
  Probe probe(device_);
  World().AddDrawable(&probe, 1, 0);
  Sync();
  ORV::ITexture* display = device_->GetDisplayBuffer(0);
  for (bool noted : {false, true, false}) {
    SCOPED_TRACE(noted ? "noted" : "not noted");
    if (noted) ORV::NotePictureOnDisplay(device_, target);
    pl::gfx::WorkCounters before, after;
    pl::gfx::GetWorkCounters(native_, &before);
    World().Render(device_, 1.0f / 30.0f);
    pl::gfx::GetWorkCounters(native_, &after);
    EXPECT_EQ(probe.target, noted ? display : target);
    EXPECT_EQ(after.wideQuads - before.wideQuads, noted ? 0u : 1u) << "the copy";
  }
  World().RemoveDrawable(&probe);
  Sync();
  World().SetFirstTargets(nullptr, nullptr);
  World().SetBackgroundTexture(nullptr);
  target->Release();
}

TEST_F(World2d, TheCameraLaysTheMenuScreenOverTheViewport) {
  struct Case {
    float w, h;
  } cases[] = {{1280, 720}, {960, 720}};
  for (const Case& c : cases) {
    World().SetUpCamera(c.w, c.h);
    ORV::CCamera* camera = World().GetCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetViewport(0, 0, 640, 360);
    const float corners[4][4] = {{0, 0, 0, 0}, {c.w, 0, 640, 0}, {0, c.h, 0, 360}, {c.w, c.h, 640, 360}};
    for (const auto& k : corners) {
      ORV::GVector2 out;
      ASSERT_TRUE(camera->ProjectPoint(ORV::GVector3(k[0], k[1], 0), out));
      EXPECT_NEAR(out.x, k[2], 0.05f) << c.w << " corner " << k[0] << "," << k[1];
      EXPECT_NEAR(out.y, k[3], 0.05f) << c.w << " corner " << k[0] << "," << k[1];
    }
  }
}

// A draw interface that notes where its object's character was drawn: the
// world transform the device holds right after.
class PlaceNote : public CKD_ZDrawInterface {
 public:
  explicit PlaceNote(ORV::CRenderDevice* device) : m_device(device) {}
  bool PreDraw(float) override { return true; }
  void PostDraw(float) override { drawnAt.push_back(m_device->GetTransform(ORV::TRANSFORM_WORLD).GetTranslation()); }
  std::vector<ORV::GVector3> drawnAt;

 private:
  ORV::CRenderDevice* m_device;
};

class Placed : public CKD_ZMovieInterface {
 public:
  Placed(const char* name, ORV::CRenderDevice* device) : CKD_ZMovieInterface(name), note(device) {}
  IKD_ZInterfaceD* GetDrawInterface() override { return &note; }
  PlaceNote note;
};

// A shape reaches the render side with its world matrix still to be worked
// out when its parent moves or shows after the frame's commit (a page's
// button look shown again as a tab is left): it is drawn where its parent
// now stands, not at the place it held before, or at the screen's corner.
TEST_F(World2d, AShapeWhoseParentMovedAfterTheCommitDrawsWhereItNowStands) {
  SMwfShape square;
  square.id = 1;
  SMwfFillStyle fill;
  square.fills = {fill};
  square.AddPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, 0);
  CMwfTimelineWriter sprite;
  sprite.PlaceObject2(Named(PlaceNew(1, 1), "plate"));
  sprite.ShowFrame();
  CMwfTimelineWriter t;
  MwfRecords::DefineShape(t, square);
  t.DefineSprite(2, sprite);
  t.PlaceObject2(Named(PlaceNew(1, 2, 100, 50), "look"));
  t.ShowFrame();
  t.ShowFrame();
  const std::vector<uint8_t> bytes = CMwfWriter::Movie(SMwfHeader(), t);

  Placed plate("plate", device_);
  CKD_ZPlugin listener;
  listener.GetInterface().Link(&plate);
  CKD_ZFlashFile* movie = ShowMovie("look.mwf", bytes, &listener);
  ASSERT_NE(movie, nullptr);
  ASSERT_EQ(plate.note.drawnAt.size(), 1u) << "the plate did not draw";
  const ORV::GVector3 before = plate.note.drawnAt[0];
  // The look moves by (200, 150) once the frame is committed.
  movie->Frame(0);
  movie->CommitFrame();
  CKD_ZPlacedObj* look = movie->GetDisplayList()->FindByName("look");
  ASSERT_NE(look, nullptr);
  ORV::GMatrix moved = look->GetMatrix();
  moved.m[3][0] += 200.0f;
  moved.m[3][1] += 150.0f;
  look->SetMatrix(moved);
  Sync();
  World().Render(device_, 0.0f);
  ASSERT_EQ(plate.note.drawnAt.size(), 2u);
  const ORV::GVector3 after = plate.note.drawnAt[1];
  EXPECT_FLOAT_EQ(before.x, 100.0f);
  EXPECT_FLOAT_EQ(before.y, 50.0f);
  EXPECT_FLOAT_EQ(after.x, 300.0f);
  EXPECT_FLOAT_EQ(after.y, 200.0f);
  m_player.reset();
}

TEST_F(World2d, MasksClipUpToTheirClipDepth) {
  // A mask at 2 clipping to 6, a second mask at 3 met while the first is
  // active, shapes at 4, 5 and 6.
  SMwfShape square;
  square.id = 1;
  SMwfFillStyle fill;
  square.fills = {fill};
  square.AddPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, 0);
  CMwfTimelineWriter t;
  MwfRecords::DefineShape(t, square);
  SMwfPlace2 mask = Named(PlaceNew(2, 1), "mask");
  mask.hasClipDepth = true;
  mask.clipDepth = 6;
  SMwfPlace2 second = Named(PlaceNew(3, 1), "second");
  second.hasClipDepth = true;
  second.clipDepth = 5;
  t.PlaceObject2(mask);
  t.PlaceObject2(second);
  for (int d = 4; d <= 6; ++d) t.PlaceObject2(Named(PlaceNew(uint16_t(d), 1), "o" + std::to_string(d)));
  t.ShowFrame();
  t.ShowFrame();
  const std::vector<uint8_t> bytes = CMwfWriter::Movie(SMwfHeader(), t);

  std::map<std::string, int> stencil;
  Noted m("mask", device_, &stencil), s("second", device_, &stencil), o4("o4", device_, &stencil),
      o5("o5", device_, &stencil), o6("o6", device_, &stencil);
  CKD_ZPlugin listener;
  for (CKD_ZCallbackInterface* i : std::initializer_list<CKD_ZCallbackInterface*>{&m, &s, &o4, &o5, &o6})
    listener.GetInterface().Link(i);
  ASSERT_NE(ShowMovie("mask.mwf", bytes, &listener), nullptr);
  // The mask draws with the stencil being written (test on, colours off).
  EXPECT_EQ(stencil["mask"], 1);
  EXPECT_EQ(stencil.count("second"), 0u);
  EXPECT_TRUE(m_log.Contains("A Mask is already active!"));
  EXPECT_EQ(stencil["o4"], 1);
  EXPECT_EQ(stencil["o5"], 1);
  EXPECT_EQ(stencil["o6"], 0);
  m_player.reset();  // the movie, and its view's hold on the widgets, go first
}

}  // namespace
