// The replay page over the game's built movie: its transport drives the
// race's replay, play and pause take turns, the transport fades when left
// alone (the notes over the picture with it) and comes back on the next
// press, and without a replay the page only quits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamelib/hud/telemetry/CKD_ZOTelemetryScreen.h"
#include "gamelib/hud/pages/CVOS_ZVReplay.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "gamelib/menus/options/IKD_OptionsServices.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZView.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"

namespace {

constexpr uint32_t kHuman = IKD_RacePageRace::kFollowedHuman;
constexpr uint32_t kParked = IKD_RacePageRace::kFollowedParked;

class ReplayPage : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    pagetest::RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    race.SetRiders(4);
    CKD_RacePageContext::Get().currentPlayerIndex = 0;
  }
  // As the game flow opens it: input off until the movie turns it on.
  CVOS_ZVReplay* OpenReplay() {
    const int id = m_player->Load("Menu\\replay_screen.mwf", 0, nullptr, 0, 0);
    EXPECT_NE(id, 0);
    if (CKD_ZFlashFile* movie = id ? m_player->GetFlashFile(id) : nullptr) movie->SetInputEnabled(false);
    Step();
    return ViewOf<CVOS_ZVReplay>(id);
  }
  static void Press(CVOS_ZVReplay* page, int button) {
    SKD_ZTransition t;
    std::snprintf(t.name, sizeof t.name, "BTN_%d", button);
    page->OnTransition(&t);
  }
};

TEST_F(ReplayPage, TheTransportDrivesTheReplayAndPlayAndPauseTakeTurns) {
  pageRace.replay = true;
  pageRace.followed = 0;
  CKD_RacePageContext::Get().padMessageAllowed = false;  // as the race's grid left it
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(CKD_RacePageContext::Get().padMessageAllowed);
  EXPECT_TRUE(page->HasTransport());
  EXPECT_EQ(pageRace.transportStarts, 1);  // the transport takes the replay as the page opens
  EXPECT_EQ(pageRace.replayEffects, std::vector<bool>{true});  // budgeted for the replay until it closes
  EXPECT_TRUE(page->GetFlashFile()->IsInputEnabled());
  for (int b = 1; b <= 8; ++b) EXPECT_NE(page->Button(b).GetPlacedObj(), nullptr) << b;
  // Paused at first: play shows, pause does not.
  EXPECT_TRUE(page->Button(CVOS_ZVReplay::kPlay).IsActiveWish());
  EXPECT_FALSE(page->Button(CVOS_ZVReplay::kPause).IsActiveWish());
  struct Case {
    int button;
    int32_t command;  // -1: none
    bool running;
  } cases[] = {{CVOS_ZVReplay::kPlay, IKD_RacePageRace::kReplayPlay, true},
               {CVOS_ZVReplay::kSlow, IKD_RacePageRace::kReplaySlow, true},
               {CVOS_ZVReplay::kFast, IKD_RacePageRace::kReplayFast, true},
               {CVOS_ZVReplay::kPause, IKD_RacePageRace::kReplayPause, false},
               {CVOS_ZVReplay::kRestart, IKD_RacePageRace::kReplayRestart, true},
               {9, -1, true}};  // the ninth button does nothing
  for (const Case& c : cases) {
    pageRace.replayCommands.clear();
    Press(page, c.button);
    EXPECT_EQ(pageRace.replayCommands, c.command < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.command})
        << c.button;
    EXPECT_EQ(page->Button(CVOS_ZVReplay::kPause).IsActiveWish(), c.running) << c.button;
    EXPECT_EQ(page->Button(CVOS_ZVReplay::kPlay).IsActiveWish(), !c.running) << c.button;
  }
  // Cameras and riders: the camera's name and the next rider's.
  Press(page, CVOS_ZVReplay::kCamera);
  EXPECT_TRUE(hudtest::HudFixture::HasKey(page->CameraText(), "CAMERA_MODE", 1));
  pageRace.replayCamera = 20;
  Press(page, CVOS_ZVReplay::kCamera);
  EXPECT_TRUE(hudtest::HudFixture::HasKey(page->CameraText(), "CAMERA_MODE", 0));
  Press(page, CVOS_ZVReplay::kRider);
  EXPECT_EQ(pageRace.followed, 1);
  EXPECT_EQ(hudtest::HudFixture::Text(page->RiderText()), std::u16string(race.GetRiderName(1)));
  // Quit asks the flow once.
  Press(page, CVOS_ZVReplay::kQuit);
  Press(page, CVOS_ZVReplay::kQuit);
  Step();
  Step();
  EXPECT_EQ(flow.Count("QUIT_REPLAY"), 1);
  // Closed, the field's budgets come back.
  m_player->UnloadAll();
  Step();
  Step();
  EXPECT_EQ(pageRace.replayEffects, (std::vector<bool>{true, false}));
}

// Play and pause share a place: the one that shows takes the focus, so
// Return pressed on one lands on the other, never on the bar's first button.
TEST_F(ReplayPage, ReturnOnPlayOrPauseKeepsTheFocusOnTheirPlace) {
  plyxtest::FakeMenuInput pads;
  CKD_ZInputMng input;
  input.SetSource(&pads);
  m_player->SetInputMng(&input);
  input.OnEvent(nullptr, 0, 0);
  pageRace.replay = true;
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  CKD_ZNavigationMng* nav = page->GetFlashFile()->GetNavigation();
  ASSERT_NE(nav, nullptr);
  auto focused = [&]() -> std::string {
    Step();
    CKD_ZNavigationObj* f = nav->GetFocus();
    return f ? f->GetName() : "(none)";
  };
  EXPECT_EQ(focused(), "BTN_2");  // paused: play
  const struct {
    int32_t command;
    const char* focus;
  } presses[] = {{IKD_RacePageRace::kReplayPlay, "BTN_7"},
                 {IKD_RacePageRace::kReplayPause, "BTN_2"},
                 {IKD_RacePageRace::kReplayPlay, "BTN_7"}};
  for (const auto& p : presses) {
    pageRace.replayCommands.clear();
    pads.Set(0, CKD_ZInputMng::kOk, 127);
    Step();
    pads.Set(0, CKD_ZInputMng::kOk, 0);
    for (int i = 0; i < 3; ++i) Step();  // the button's transition is taken a frame on
    EXPECT_EQ(focused(), p.focus);
    EXPECT_EQ(pageRace.replayCommands, std::vector<int32_t>{p.command});
  }
  // A playback that runs out pauses: play comes back with the focus.
  pageRace.replayRunning = false;
  EXPECT_EQ(focused(), "BTN_2");
  m_player->UnloadAll();
  Step();
  m_player->SetInputMng(nullptr);
}

TEST_F(ReplayPage, TheTransportFadesWhenLeftAloneAndTheNextPressOnlyBringsItBack) {
  pageRace.replay = true;
  pageRace.replayRunning = true;
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->Transport().GetPlacedObj(), nullptr);
  const int16_t full = page->Transport().GetAlpha();
  for (int i = 0; i < 4 * 30; ++i) Step();  // four seconds: still there
  EXPECT_TRUE(page->IsInterfaceShown());
  EXPECT_EQ(page->Transport().GetAlpha(), full);
  for (int i = 0; i < 2 * 30; ++i) Step();  // past five, and the fade's 0.3 s
  EXPECT_FALSE(page->IsInterfaceShown());
  EXPECT_EQ(page->Transport().GetAlpha(), 0);
  // The notes over the picture (the camera's zoom, the fall) go with it.
  for (int n : {1, 2}) EXPECT_EQ(page->Extra(n).GetAlpha(), 0) << n;
  const SInputMessage ok{0, CKD_ZInputMng::kOk, 0, 0};
  EXPECT_FALSE(page->OnInput(&ok));  // consumed: it only brings the transport back
  EXPECT_TRUE(page->IsInterfaceShown());
  EXPECT_EQ(page->Transport().GetAlpha(), full);
  for (int n : {1, 2}) EXPECT_EQ(page->Extra(n).GetAlpha(), full) << n;
  EXPECT_EQ(page->GetIdle(), 0.0f);
  // A paused replay keeps its transport.
  pageRace.replayRunning = false;
  for (int i = 0; i < 7 * 30; ++i) Step();
  EXPECT_TRUE(page->IsInterfaceShown());
}

// While the followed rider is down the replay shows his fall from the
// set's "Tv Cameras" and lights the fall note; once he rides again the
// camera before comes back, and the zoom note shows over a zoomable one.
TEST_F(ReplayPage, TheFollowedRidersFallIsShownFromTheTvCamerasThenTheCameraBeforeReturns) {
  pageRace.replay = true;
  pageRace.followed = 0;
  pageRace.tvCamera = 0;
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  for (int n : {1, 2}) ASSERT_NE(page->Extra(n).GetPlacedObj(), nullptr) << n;
  const struct {
    const char* text;
    int32_t zoomCamera;
    bool zoomNote;  // over the camera that comes back
  } cases[] = {{"plain camera", -1, false}, {"zoomable camera", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pageRace.replayCamera = 2;
    pageRace.zoomCamera = c.zoomCamera;
    Press(page, CVOS_ZVReplay::kCamera);  // to camera 3
    EXPECT_EQ(c.zoomNote, page->Extra(1).IsActiveWish());
    EXPECT_TRUE(hudtest::HudFixture::HasKey(page->CameraText(), "CAMERA_MODE", 3));
    Step();
    EXPECT_FALSE(page->Extra(2).IsActiveWish());
    pageRace.fallTime = 0.0f;  // down
    Step();
    EXPECT_EQ(pageRace.replayCamera, 0);
    EXPECT_EQ(page->GetRememberedCamera(), 3);
    EXPECT_TRUE(hudtest::HudFixture::HasKey(page->CameraText(), "CAMERA_MODE", 0));
    EXPECT_TRUE(page->Extra(2).IsActiveWish());
    pageRace.fallTime = 1.5f;  // still down: nothing changes
    Step();
    EXPECT_EQ(page->GetRememberedCamera(), 3);
    pageRace.fallTime = -1.0f;  // up again
    Step();
    EXPECT_EQ(pageRace.replayCamera, 3);
    EXPECT_EQ(page->GetRememberedCamera(), -1);
    EXPECT_TRUE(hudtest::HudFixture::HasKey(page->CameraText(), "CAMERA_MODE", 3));
    EXPECT_FALSE(page->Extra(2).IsActiveWish()) << "the fall note outlived the fall";
    EXPECT_EQ(c.zoomNote, page->Extra(1).IsActiveWish());
  }
  // A camera change during the fall forgets the camera kept.
  pageRace.fallTime = 0.0f;
  Step();
  Press(page, CVOS_ZVReplay::kCamera);
  EXPECT_EQ(page->GetRememberedCamera(), -1);
}

TEST_F(ReplayPage, WithoutAReplayThePageOnlyQuits) {
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->HasTransport());
  EXPECT_EQ(pageRace.transportStarts, 0);
  EXPECT_TRUE(pageRace.replayEffects.empty());
  for (int b : {CVOS_ZVReplay::kPlay, CVOS_ZVReplay::kRestart, CVOS_ZVReplay::kCamera, CVOS_ZVReplay::kRider})
    Press(page, b);
  EXPECT_TRUE(pageRace.replayCommands.empty());
  EXPECT_EQ(pageRace.replayCamera, 0);
  EXPECT_EQ(pageRace.riderSteps, 0);
  EXPECT_EQ(pageRace.zoomCalls, 0);
  Press(page, CVOS_ZVReplay::kQuit);
  Step();
  Step();
  EXPECT_EQ(flow.Count("QUIT_REPLAY"), 1);
}

TEST_F(ReplayPage, TheFirstButtonShowsTheFollowedBikesLiveTelemetry) {
  using Screen = CKD_ZOTelemetryScreen;
  pageRace.replay = true;
  pageRace.followed = 0;
  pageRace.vehicleFlags = {kHuman};
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  Screen& screen = page->Telemetry();
  ASSERT_NE(screen.GetPlacedObj(), nullptr);
  EXPECT_FALSE(screen.IsActiveWish());
  for (int box = 0; box < Screen::kBoxes; ++box) EXPECT_NE(screen.Text(box, 0).GetPlacedObj(), nullptr) << box;
  EXPECT_NE(screen.SpeedUnit().GetPlacedObj(), nullptr);
  EXPECT_TRUE(hudtest::HudFixture::HasKey(screen.Text(Screen::kEngine, 0), "EMPTY_STRING", 0));
  // No bike to read: the button does nothing.
  const SInputMessage button1{0, 27, 0, 0};
  page->OnInput(&button1);
  EXPECT_FALSE(screen.IsActiveWish());

  CKD_Vehicle bike;
  ASSERT_TRUE(bike.CreateComponents());
  CKD_PhysicsComponent* p = bike.Physics();
  p->m_State.m_fSpeed = 25.5f;
  p->m_State.m_fLeanAngle = -0.5f;
  p->m_Engine.m_fSpeed = 1000.0f;
  p->m_Engine.m_fTorque = 80.0f;
  p->m_fThrottle = 0.75f;
  p->m_fFrontBrake = 0.2f;
  p->Front().m_State.m_fCompression = 0.045f;
  p->Rear().m_State.m_fCompression = -0.01f;
  p->Front().m_State.m_fWear = 0.25f;
  p->Front().m_State.m_fSkidGrip = 0.75f;
  p->Front().m_State.m_fHeatGrip = 0.5f;
  bike.GetPlayComponent()->m_pStats->m_fEngineDamage = 12.7f;
  screen.SetVehicle(&bike);
  // A computer's bike has no read-out.
  pageRace.vehicleFlags = {0};
  page->OnInput(&button1);
  EXPECT_FALSE(screen.IsActiveWish());
  pageRace.vehicleFlags = {kHuman};
  // Inactive: nothing changes.
  Step();
  EXPECT_TRUE(hudtest::HudFixture::HasKey(screen.Text(Screen::kEngine, 0), "EMPTY_STRING", 0));
  page->OnInput(&button1);
  EXPECT_TRUE(screen.IsActiveWish());
  const struct {
    int8_t gear;
    const char16_t* shown;
  } gears[] = {{0, u"R"}, {1, u"N"}, {3, u"2"}};
  for (const auto& g : gears) {
    p->m_Engine.m_cGear = g.gear;
    Step();
    EXPECT_EQ(hudtest::HudFixture::Text(screen.Text(Screen::kEngine, 0)), g.shown) << int(g.gear);
  }
  const struct {
    int box, text;
    const char16_t* shown;
  } values[] = {
      {Screen::kEngine, 1, u"9549"},         // rpm
      {Screen::kEngine, 2, u"108.8"},        // hp: torque x 0.00136 x rad/s
      {Screen::kEngine, 3, u"80.0"},         // torque
      {Screen::kDamage, 0, u"12"},           // engine damage
      {Screen::kGeneral, 0, u"75"},          // throttle
      {Screen::kGeneral, 1, u"20"},          // brake
      {Screen::kGeneral, 2, u"28.6"},        // lean, either side
      {Screen::kGeneral, 3, u"91"},          // km/h, whole
      {Screen::kSuspension, 0, u"+4.5"},     // cm, signed
      {Screen::kSuspension, 1, u"-1.0"},
      {Screen::kFrontTyre, 0, u"75"},        // tyre left
      {Screen::kFrontTyre, 1, u"25"},        // grip lost to skidding
      {Screen::kFrontTyre, 2, u"50"},        // and to heat
  };
  for (const auto& v : values)
    EXPECT_EQ(hudtest::HudFixture::Text(screen.Text(v.box, v.text)), v.shown) << v.box << "/" << v.text;
  EXPECT_TRUE(hudtest::HudFixture::HasKey(screen.SpeedUnit(), "MEASURE_UNITS", 0));
  // The button hides it again; the values then stay as they were.
  page->OnInput(&button1);
  EXPECT_FALSE(screen.IsActiveWish());
  p->m_fThrottle = 0.0f;
  Step();
  EXPECT_EQ(hudtest::HudFixture::Text(screen.Text(Screen::kGeneral, 0)), u"75");
  screen.SetVehicle(nullptr);
}

// Following the next rider passes over the bikes parked in the pit box or
// stopped for good, forty at most; a followed rider who parks is left.
TEST_F(ReplayPage, TheNextRiderPassesOverParkedBikes) {
  pageRace.replay = true;
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  const struct {
    const char* text;
    std::vector<uint32_t> flags;
    int32_t from, to;
    int steps;
  } cases[] = {
      {"the next one rides", {kHuman, 0, 0, 0}, 0, 1, 1},
      {"two parked passed over", {kHuman, kParked, kParked | kHuman, 0}, 0, 3, 3},
      {"past the last to the first", {0, 0, kParked, kParked}, 1, 0, 3},
      {"every bike parked", {kParked, kParked, kParked, kParked}, 0, 0, CVOS_ZVReplay::kMaxRiderSteps},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pageRace.vehicleFlags = c.flags;
    pageRace.followed = c.from;
    pageRace.riderSteps = 0;
    Press(page, CVOS_ZVReplay::kRider);
    EXPECT_EQ(pageRace.followed, c.to);
    EXPECT_EQ(pageRace.riderSteps, c.steps);
    EXPECT_EQ(hudtest::HudFixture::Text(page->RiderText()), std::u16string(race.GetRiderName(c.to)));
  }
  pageRace.vehicleFlags = {0, 0, 0, 0};
  pageRace.followed = 1;
  Step();
  EXPECT_EQ(pageRace.followed, 1);
  pageRace.vehicleFlags[1] = kParked;  // he goes into the box
  Step();
  EXPECT_EQ(pageRace.followed, 2);
  EXPECT_EQ(hudtest::HudFixture::Text(page->RiderText()), std::u16string(race.GetRiderName(2)));
}

// While the zoom note shows (over a zoomable camera) the pad's analog
// "KD_BUTTON1" is the zoom; otherwise the zoom is 0.
TEST_F(ReplayPage, TheZoomNoteLetsThePadZoomTheCamera) {
  plyxtest::FakeMenuInput pads;
  CKD_ZInputMng input;
  input.SetSource(&pads);
  m_player->SetInputMng(&input);
  input.OnEvent(nullptr, 0, 0);
  pageRace.replay = true;
  pageRace.zoomCamera = 1;
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  pads.Set(0, CKD_ZInputMng::kButton1, 64);
  const struct {
    const char* text;
    bool pressCamera;  // to the next camera first
    bool note;
    float zoom;
  } cases[] = {
      {"no note at first", false, false, 0.0f},
      {"a zoomable camera", true, true, 64.0f / 127.0f},
      {"the next one is not", true, false, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.pressCamera) Press(page, CVOS_ZVReplay::kCamera);
    EXPECT_EQ(page->Extra(1).IsActiveWish(), c.note);
    const int calls = pageRace.zoomCalls;
    Step();
    EXPECT_EQ(pageRace.zoomCalls, calls + 1);
    EXPECT_FLOAT_EQ(pageRace.zoom, c.zoom);
  }
  m_player->UnloadAll();
  Step();
  m_player->SetInputMng(nullptr);
}

// A second after opening the page reads the replay music switch: the music
// plays, or the track's ambience; closing, the music stops.
TEST_F(ReplayPage, ASecondOnTheReplayMusicSwitchPlaysTheMusicOrTheAmbience) {
  CKD_SoundManager* sounds = CKD_SoundManager::GetInstance();
  ASSERT_NE(sounds, nullptr);
  const SKD_OptionsAudio saved = OptionsServices().GetAudio();
  pageRace.replay = true;
  const struct {
    uint8_t replayMusic;
    int32_t music;
    bool ambience;
  } cases[] = {{1, CVOS_ZVReplay::kReplayMusic, false}, {0, -1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.replayMusic));
    sounds->AmbienceMutex(false);
    sounds->MusicMutex(-1);
    SKD_OptionsAudio audio = saved;
    audio.bytes[SKD_OptionsAudio::kReplayMusic] = c.replayMusic;
    OptionsServices().WriteAudio(audio);
    auto* page = OpenReplay();
    ASSERT_NE(page, nullptr);
    Step(0.5f);
    EXPECT_TRUE(page->IsSoundPending());
    EXPECT_EQ(sounds->GetMusicUsage(), -1);
    EXPECT_FALSE(sounds->IsAmbienceOn());
    Step(0.6f);
    EXPECT_FALSE(page->IsSoundPending());
    EXPECT_EQ(sounds->GetMusicUsage(), c.music);
    EXPECT_EQ(sounds->IsAmbienceOn(), c.ambience);
    m_player->UnloadAll();
    Step();
    Step();
    EXPECT_EQ(sounds->GetMusicUsage(), -1);
  }
  OptionsServices().WriteAudio(saved);
  CKD_SoundManager::DestroyInstance();
}

// A page command the game flow posts is raised from the replay page, once,
// and only while the page takes input.
TEST_F(ReplayPage, APageCommandTheFlowPostsIsRaisedWhileThePageTakesInput) {
  pageRace.replay = true;
  auto* page = OpenReplay();
  ASSERT_NE(page, nullptr);
  page->GetFlashFile()->SetInputEnabled(false);
  ASSERT_TRUE(CKD_ZView::PostGlobalLabel(nullptr, nullptr, "EXIT"));
  Step();
  Step();
  EXPECT_EQ(flow.Count("EXIT"), 0);
  EXPECT_NE(CKD_ZView::GetGlobalLabel(), nullptr);
  page->GetFlashFile()->SetInputEnabled(true);
  Step();
  Step();
  EXPECT_EQ(flow.Count("EXIT"), 1);
  EXPECT_EQ(CKD_ZView::GetGlobalLabel(), nullptr);
  CKD_ZView::ClearGlobalLabel();
}

TEST(TelemetryScreen, DecimalsAndSignsFollowTheFormat) {
  const struct {
    float value;
    bool sign;
    int decimals;
    const char16_t* shown;
  } cases[] = {{1.25f, false, 1, u"1.2"}, {1.25f, true, 2, u"+1.25"}, {-3.0f, true, 1, u"-3.0"},
               {7.6f, false, 0, u"8"},    {0.5f, false, 12, u"0.500000000"}, {2.0e12f, false, 1, u"0.0"}};
  for (const auto& c : cases) {
    CKD_ZTextEntry entry;
    CKD_ZOTelemetryScreen::SetFloat(entry, c.value, c.sign, c.decimals);
    EXPECT_EQ(std::u16string(entry.GetText()), c.shown) << c.value;
  }
}

}  // namespace
