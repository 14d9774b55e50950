// The online starting grid over a real online race (an in-memory session):
// the ready light of each bike from the race manager's record of its
// player, the local row highlighted, the team column empty outside the
// team championship, the grid lines a field fills, and the lights moved by
// the race and the manager. The page is the game's own built movie.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/CKD_RacePageRaceLink.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/online/screens/OnlineViewFactory.h"
#include "gamelib/online/screens/ZVOLBaseEndSessionResults.h"
#include "gamelib/online/screens/ZVOLStartingGrid.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/tests/FakeRaceSession.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMesh.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZShape.h"
#include "libs/plyxplayer/ZShapeRecord.h"
#include "libs/plyxplayer/tests/DisplayListProbe.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace {

uint32_t PictureId(const char* name) {
  CVOS_ZOBitmap::CKD_ZOBitmapData d;
  d.SetTextureName(name);
  return d.id;
}

using plyxtest::FindNamed;
using plyxtest::LampColours;

// The race link with the cameras the page asks for written down.
class CameraLogLink : public CKD_RacePageRaceLink {
 public:
  using CKD_RacePageRaceLink::CKD_RacePageRaceLink;
  void SelectDefaultCamera() override { cameras.push_back("tv"); }
  void SelectRaceView() override { cameras.push_back("in-game"); }
  std::vector<std::string> cameras;
};

class OnlineStartingGrid : public plyxtest::PlyxFixture {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(std::filesystem::exists(dir / "Menu" / "ol_starting_grid.mwf")) << dir;
    m_oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    PlyxFixture::SetUp();
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    m_db->SetGameMode(DB::ONLINE_QUICKRACE);
    SetSimulationFrequency(60.0f);
    m_session = std::make_unique<nettest::FakeRaceSession>(m_hub, 1, true);
    m_hub.peers = {m_session.get()};
    SetNetRaceSession(m_session.get());
    SetOnlineViewFactory(&OnlineViews::CreateOnlineView);
  }
  void TearDown() override {
    if (m_player) {
      m_player->UnloadAll();
      Frame();
    }
    SetOnlineViewFactory(nullptr);
    ZVOLBaseEndSessionResults::SetRaceManager(nullptr);
    CKD_RacePageContext::Get().race = nullptr;
    m_link.reset();
    m_race.reset();
    SetNetRaceSession(nullptr);
    CDB_QRBDatabase::Destroy();
    PlyxFixture::TearDown();
    std::filesystem::current_path(m_oldCwd);
  }
  void Frame() {
    Player().Frame(1.0f / 30.0f);
    Player().PostFrame();
    Sync();
  }
  // An online race of riders bikes, the first one ridden here, handed to
  // the pages as the shell hands them.
  void MakeRace(int riders) {
    auto* params = DB::New<SKD_RaceParameters>();
    params->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
    params->m_iLaps = 1;
    params->m_iRiderCount = riders;
    for (int i = 0; i < riders; ++i) {
      m_players[i].m_auIds[0] = static_cast<uint32_t>(i + 1);
      m_players[i].m_bLocal = i == 0;
      SKD_VehicleEntry* e = params->NewEntry(i);
      e->m_pOnlinePlayer = &m_players[i];
      e->m_uFlags = SKD_VehicleEntry::HUMAN | (i == 0 ? 0 : SKD_VehicleEntry::REMOTE);
    }
    m_race = std::make_unique<CRaceOnline>();
    ASSERT_TRUE(m_race->Init(params, nullptr));
    ASSERT_NE(m_race->GetManager(), nullptr);
    m_link = std::make_unique<CameraLogLink>(m_race.get());
    CKD_RacePageContext::Get().race = m_link.get();
    ZVOLBaseEndSessionResults::SetRaceManager(m_race->GetManager());
  }
  // Through the front end's factory, as the game flow opens it.
  ZVOLStartingGrid* OpenPage() {
    const int id = Player().Load("Menu\\ol_starting_grid.mwf", 0, &ZMainCallback, 0, 0);
    if (!id) return nullptr;
    Frame();
    Frame();
    return dynamic_cast<ZVOLStartingGrid*>(Player().GetFlashFile(id)->GetView());
  }
  // Unloads the pages and ends the race MakeRace made.
  void CloseRace() {
    Player().UnloadAll();
    Frame();
    ZVOLBaseEndSessionResults::SetRaceManager(nullptr);
    CKD_RacePageContext::Get().race = nullptr;
    m_link.reset();
    m_race.reset();
  }

  std::filesystem::path m_oldCwd;
  CDB_QRBDatabase* m_db = nullptr;
  nettest::FakeHub m_hub;
  std::unique_ptr<nettest::FakeRaceSession> m_session;
  CDB_OLPlayer m_players[CRaceOnline::kMaxOnlineVehicles];
  std::unique_ptr<CRaceOnline> m_race;
  std::unique_ptr<CameraLogLink> m_link;
};

TEST_F(OnlineStartingGrid, GridLinesFollowTheFieldFourBikesALine) {
  struct Case {
    int players;
    int lines;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{4, 1}, Case{5, 2}, Case{8, 2}, Case{9, 3}, Case{12, 3}, Case{40, 3}})
    EXPECT_EQ(ZVOLStartingGrid::GridLinesFor(c.players), c.lines) << c.players;
  // The page itself: five players show the first two lines, twelve all three.
  for (const Case c : {Case{5, 2}, Case{12, 3}}) {
    MakeRace(c.players);
    ZVOLStartingGrid* page = OpenPage();
    ASSERT_NE(page, nullptr) << c.players;
    for (int i = 0; i < ZVOLStartingGrid::kGridLines; ++i) {
      CKD_ZPlacedObj* line = page->GridLine(i).GetPlacedObj();
      ASSERT_NE(line, nullptr) << i;
      EXPECT_EQ(line->IsActive(), i < c.lines) << c.players << " players, line " << i;
    }
    EXPECT_EQ(page->Model().GetLast(), c.players - 1);
    EXPECT_NE(page->Table().GetPlacedObj(), nullptr);
    EXPECT_NE(page->EventText().GetPlacedObj(), nullptr);
    CloseRace();
  }
}

TEST_F(OnlineStartingGrid, ReadyLightFollowsThePlayersRaceState) {
  MakeRace(3);
  CKD_OLStartingGridModel model(nullptr);
  model.SetRaceManager(m_race->GetManager());
  CNetRemoteObject* entry = m_race->GetManager()->GetEntry(1);
  ASSERT_NE(entry, nullptr);
  struct Case {
    uint32_t flags;
    const char* light;
  } cases[] = {
      {0, "mp_sg_disk"},
      {CNetRemoteObject::READY, "mp_sg_disk"},  // not arrived: nothing to be ready with
      {CNetRemoteObject::PRESENT, "mp_sg_rosso"},
      {CNetRemoteObject::PRESENT | CNetRemoteObject::READY, "mp_sg_verde"},
  };
  for (const Case& c : cases) {
    entry->m_uFlags = c.flags;
    CVOS_ZOBitmap::CKD_ZOBitmapData image;
    ASSERT_TRUE(model.GetItemImage(1, CKD_OLStartingGridModel::kReady, image)) << c.flags;
    EXPECT_EQ(image.id, PictureId(c.light)) << c.flags;
    // Outside the team championship the team column stays empty.
    CVOS_ZOBitmap::CKD_ZOBitmapData team;
    EXPECT_FALSE(model.GetItemImage(1, CKD_OLStartingGridModel::kTeam, team));
  }
  EXPECT_EQ(model.GetItemStyle(0), ZTK_ListModel::kHighlightStyle);
  EXPECT_EQ(model.GetItemStyle(1), ZTK_ListModel::kNormalStyle);
  // Rows past the field answer nothing.
  CVOS_ZOBitmap::CKD_ZOBitmapData none;
  EXPECT_FALSE(model.GetItemImage(3, CKD_OLStartingGridModel::kReady, none));
  EXPECT_FALSE(model.GetItemImage(-1, CKD_OLStartingGridModel::kReady, none));
  // Once the race is taken from the pages its manager is not read again.
  ZVOLBaseEndSessionResults::SetRaceManager(nullptr);
  EXPECT_EQ(model.GetLast(), -1);
  EXPECT_FALSE(model.GetItemImage(0, CKD_OLStartingGridModel::kReady, none));
}

TEST_F(OnlineStartingGrid, OverprintWaitsForTheLightsAndTheRaceMovesThem) {
  MakeRace(2);
  CKD_Layout_EnableDrawThreadsync::SetCounter(1);
  ZVOLStartingGrid* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(CKD_Layout_EnableDrawThreadsync::GetCounter(), 0);
  page->OnFrameLabel("FRM_semaforo");
  EXPECT_EQ(CKD_Layout_EnableDrawThreadsync::GetCounter(), 1);
  page->OnFrameLabel("FRM_semaforo");  // raised once per opening
  EXPECT_EQ(CKD_Layout_EnableDrawThreadsync::GetCounter(), 1);

  CKD_ZPlacedObj* lights = page->Lights().GetPlacedObj();
  ASSERT_NE(lights, nullptr);
  struct Case {
    IObject* sender;
    int32_t code;
    const char* label;
  } cases[] = {
      {m_link.get(), CRaceOnline::NOTIFY_RED, "FRM_lights"},
      {m_link.get(), CRaceOnline::NOTIFY_GREEN, "FRM_go"},
      {m_race->GetManager(), CNetOnlineRaceMng::NOTIFY_START, "FRM_exit"},
  };
  for (const Case& c : cases) {
    page->OnEvent(c.sender, c.code, 0);
    Frame();
    Frame();
    ASSERT_NE(page->LightsLabel(), nullptr) << c.label;
    EXPECT_STREQ(page->LightsLabel(), c.label);
    EXPECT_GE(KD_HudLabelTime(lights, c.label), 0.0f) << c.label;
  }
}

// As on an offline grid: the line-up through the TV view, the in-game view
// from the moment the overprint comes back, before the lights.
TEST_F(OnlineStartingGrid, LineUpOnTheTvViewThenTheInGameViewBeforeTheLights) {
  MakeRace(4);
  ZVOLStartingGrid* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(m_link->cameras, std::vector<std::string>{"tv"});
  page->OnFrameLabel("FRM_nav_en");
  EXPECT_EQ(m_link->cameras, std::vector<std::string>{"tv"});
  page->OnFrameLabel("FRM_semaforo");
  page->OnFrameLabel("FRM_semaforo");  // once per opening: a view the player chose stays
  EXPECT_EQ(m_link->cameras, (std::vector<std::string>{"tv", "in-game"}));
  page->OnEvent(m_link.get(), CRaceOnline::NOTIFY_RED, 0);
  page->OnEvent(m_link.get(), CRaceOnline::NOTIFY_GREEN, 0);
  EXPECT_EQ(m_link->cameras, (std::vector<std::string>{"tv", "in-game"}));
}

// The line-up holds on the TV view, the overprint away, for as long as the
// riders wait for the agreed start (loading, ready, clocks: seconds); the
// agreed start puts it away for the in-game view and the overprint. A page
// opened again once the start is past goes straight to the race.
TEST_F(OnlineStartingGrid, TheLineUpHoldsUntilTheAgreedStart) {
  MakeRace(2);
  CKD_Layout_EnableDrawThreadsync::SetCounter(1);
  ZVOLStartingGrid* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CKD_ZDisplayList* list = page->GetFlashFile()->GetDisplayList();
  auto lineUpShown = [&](CKD_ZPlacedObj* root) {
    CKD_ZPlacedObj* lineUp = FindNamed(root, "MOV_lineup");
    // Drawn only while visible and active.
    return lineUp && lineUp->IsVisible() && lineUp->IsActive() &&
           FindNamed(lineUp->GetFirstChild(), "MOV_table") != nullptr;
  };
  for (int i = 0; i < 300; ++i) Frame();  // ten seconds of waiting
  EXPECT_TRUE(page->ShowsLineUp());
  EXPECT_TRUE(lineUpShown(list->GetUpdateRoot()));
  EXPECT_TRUE(lineUpShown(list->GetRenderRoot()));
  EXPECT_EQ(m_link->cameras, std::vector<std::string>{"tv"});
  EXPECT_EQ(CKD_Layout_EnableDrawThreadsync::GetCounter(), 0);

  page->OnEvent(m_race->GetManager(), CNetOnlineRaceMng::NOTIFY_START, 0);
  Frame();
  Frame();
  EXPECT_FALSE(page->ShowsLineUp());
  EXPECT_FALSE(lineUpShown(list->GetUpdateRoot()));
  EXPECT_FALSE(lineUpShown(list->GetRenderRoot()));
  EXPECT_EQ(m_link->cameras, (std::vector<std::string>{"tv", "in-game"}));
  EXPECT_EQ(CKD_Layout_EnableDrawThreadsync::GetCounter(), 1);

  Player().UnloadAll();
  Frame();
  // The race (alone here: the other rider is nobody the session knows)
  // passes its agreed start.
  m_race->Reset();
  m_race->StartProcedure();
  const uint32_t deadline = m_hub.now + 30000;
  while (m_race->GetManager()->GetSyncState() < CNetOnlineRaceMng::SYNC_WAIT_GREEN && m_hub.now < deadline) {
    m_hub.now += 17;
    m_race->UpdateFrame(0.017f, 0.017f);
    m_hub.Pump();
  }
  ASSERT_GE(m_race->GetManager()->GetSyncState(), CNetOnlineRaceMng::SYNC_WAIT_GREEN);
  m_link->cameras.clear();
  page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->ShowsLineUp());
  EXPECT_EQ(m_link->cameras, (std::vector<std::string>{"tv", "in-game"}));
}

// An online championship's race starts in the pit box: the grid page is
// opened with the race, but neither plays nor shows (no line-up, no TV
// view) until the rider leaves the box; then the line-up comes. A quick
// race, and a championship's other sessions, show it at once.
TEST_F(OnlineStartingGrid, AChampionshipRaceShowsTheGridOnlyOnceTheRiderLeavesTheBox) {
  const struct {
    const char* name;
    DB::EKD_GameMode mode;
    int32_t session;
    bool held;
  } cases[] = {
      {"the championship's race", DB::ONLINE_CHAMPIONSHIP, CDB_OLChampionship::kSessionRace, true},
      {"the championship's qualifying", DB::ONLINE_CHAMPIONSHIP, CDB_OLChampionship::kSessionQualifying, false},
      {"a quick race", DB::ONLINE_QUICKRACE, CDB_OLChampionship::kSessionRace, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_db->SetGameMode(c.mode);
    m_db->m_poOLChampionship->m_iSessionKind = c.session;
    MakeRace(2);
    ZVOLStartingGrid* page = OpenPage();
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 30; ++i) Frame();  // a second in the box
    CKD_ZDisplayList* list = page->GetFlashFile()->GetDisplayList();
    const bool shown = FindNamed(list->GetRenderRoot(), "MOV_lineup") != nullptr;
    EXPECT_EQ(page->IsHeldInBox(), c.held);
    EXPECT_EQ(shown, !c.held) << "the line-up in the box";
    EXPECT_EQ(page->ShowsLineUp(), !c.held);
    EXPECT_EQ(m_link->cameras, c.held ? std::vector<std::string>{} : std::vector<std::string>{"tv"});

    page->OnEvent(m_link.get(), CAbsRace::NOTIFY_LAUNCH, 0);
    Frame();
    Frame();
    EXPECT_FALSE(page->IsHeldInBox());
    EXPECT_TRUE(page->ShowsLineUp());
    EXPECT_NE(FindNamed(list->GetRenderRoot(), "MOV_lineup"), nullptr) << "the line-up out of the box";
    EXPECT_EQ(m_link->cameras, std::vector<std::string>{"tv"});
    // The agreed start then ends it as in a quick race.
    page->OnEvent(m_race->GetManager(), CNetOnlineRaceMng::NOTIFY_START, 0);
    EXPECT_FALSE(page->ShowsLineUp());
    EXPECT_EQ(m_link->cameras, (std::vector<std::string>{"tv", "in-game"}));
    CloseRace();
  }
}

// The ready light and the team icon are pictures the table can change: a
// shape of one colour would keep showing its colour (the grey disk) what
// ever the row's model says.
TEST_F(OnlineStartingGrid, TheRowsPicturesArePicturesTheTableChanges) {
  MakeRace(2);
  ZVOLStartingGrid* page = OpenPage();
  ASSERT_NE(page, nullptr);
  // Every ready light and team icon placed in the grid's rows.
  std::vector<std::pair<std::string, CKD_ZPlacedObj*>> pictures;
  std::function<void(CKD_ZPlacedObj*)> collect = [&](CKD_ZPlacedObj* o) {
    for (; o; o = o->GetNextSibling()) {
      const std::string name = o->GetName();
      if (name == "IMG_ready" || name == "IMG_team") pictures.emplace_back(name, o);
      collect(o->GetFirstChild());
    }
  };
  collect(FindNamed(page->GetFlashFile()->GetDisplayList()->GetRenderRoot(), "MOV_table"));
  ASSERT_GE(pictures.size(), 4u) << "the rows of two riders";
  for (const auto& [name, image] : pictures) {
    CKD_ZCharacter* c = image->GetCharacter();
    ASSERT_TRUE(c && c->GetType() == kCharShape) << name;
    const auto* shape = static_cast<CKD_ZShape*>(c);
    ASSERT_GT(shape->GetFillMeshCount(), 0u) << name;
    EXPECT_TRUE(shape->GetFillMesh(0).pictureFill) << name << " is not a picture";
  }
}

// The start lamps as on the offline grid: at the top of the screen in its
// middle, clear of the overprint's corners; dark while the riders wait for
// the agreed start and through the countdown's first part, red from the
// red light, green from the green light for two seconds, then gone; the
// same in both copies of the display list. A peer that passes the lights
// late hears the three in one frame and shows green.
TEST_F(OnlineStartingGrid, TheStartLampsShowTheCountdownAtTheTopAsOffline) {
  auto lamps = [](uint32_t argb) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x ", static_cast<unsigned>(argb));
    return std::string(hex) + hex + hex;
  };
  const std::string dark = lamps(0xff3c0a0a), red = lamps(0xffff1e14), green = lamps(0xff14e628);
  enum EHeard { kStart, kRed, kGreen };
  const struct {
    const char* name;
    std::vector<std::vector<EHeard>> frames;  // what the page hears, frame by frame
  } cases[] = {
      {"the countdown", {{kStart}, {kRed}, {kGreen}}},
      {"the lights passed late", {{kStart, kRed, kGreen}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeRace(2);
    ZVOLStartingGrid* page = OpenPage();
    ASSERT_NE(page, nullptr);
    CKD_ZDisplayList* list = page->GetFlashFile()->GetDisplayList();
    CKD_ZPlacedObj* lights = FindNamed(list->GetRenderRoot(), "MOV_semaforo");
    ASSERT_NE(lights, nullptr);
    const ORV::GVector3& at = lights->GetMatrix().GetTranslation();
    EXPECT_LT(at.y, 100.0f) << "the lamps sit at the top";
    EXPECT_NEAR(at.x + 64.0f, 640.0f, 8.0f) << "the lamps sit in the middle";
    EXPECT_EQ(LampColours(list->GetRenderRoot()), dark);
    // The line-up's wait may be long: the lamps stay dark through it.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_EQ(LampColours(list->GetUpdateRoot()), dark);
    EXPECT_EQ(LampColours(list->GetRenderRoot()), dark);
    for (const std::vector<EHeard>& heard : c.frames) {
      for (EHeard h : heard) {
        if (h == kStart) page->OnEvent(m_race->GetManager(), CNetOnlineRaceMng::NOTIFY_START, 0);
        if (h == kRed) page->OnEvent(m_link.get(), CRaceOnline::NOTIFY_RED, 0);
        if (h == kGreen) page->OnEvent(m_link.get(), CRaceOnline::NOTIFY_GREEN, 0);
      }
      // The page sends the clip on in one frame; the movie's next frame runs it.
      Frame();
      Frame();
      const std::string& want = heard.back() == kStart ? dark : heard.back() == kRed ? red : green;
      EXPECT_EQ(LampColours(list->GetUpdateRoot()), want) << heard.back();
      EXPECT_EQ(LampColours(list->GetRenderRoot()), want) << heard.back();
    }
    for (int i = 0; i < 75; ++i) Frame();
    EXPECT_EQ(LampColours(list->GetUpdateRoot()), "");
    EXPECT_EQ(LampColours(list->GetRenderRoot()), "");
    CloseRace();
  }
}

}  // namespace
