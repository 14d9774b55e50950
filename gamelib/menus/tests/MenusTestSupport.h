// Shared helpers of the menu screens' tests: a player with scripted pads,
// a transition behaviour that records what reaches the game flow, a box
// camera that records where it is sent, and a frame step that runs the
// player and its synchronisation point.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransitionBehaviour.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace menutest {

// A race whose only answer is the player's lap times.
class LapsRaceSide : public IKD_RaceSide {
 public:
  int32_t GetRacerCount() const override { return 0; }
  bool GetRacer(int32_t, SKD_RacerState*) const override { return false; }
  void SimulateRaceFinish(int32_t*) override {}
  void EstimateFinishTimes() override {}
  int32_t GetHumanLaps(float* times, int32_t max) const override {
    int32_t n = 0;
    for (float t : laps)
      if (n < max) times[n++] = t;
    return n;
  }
  bool GetPlayerRaceRecord(SKD_PlayerRaceRecord*) const override { return false; }
  std::vector<float> laps;
};

// The pit-box camera behind the menus: notes where the pages teleport it;
// walks go nowhere.
class RecordingBoxCamera : public IKD_BoxCamera {
 public:
  IObject* GetNotifier() override { return nullptr; }
  bool WalkCameraTo(const char*) override { return false; }
  bool TeleportCameraTo(const char* node) override {
    teleports.push_back(node);
    return true;
  }
  void StopBikeTurning() override { turning = false; }
  void StartBikeTurning() override { turning = true; }
  std::vector<std::string> teleports;
  bool turning = true;
};

class RecordingFlow : public CKD_ZDefaultTransitionBehaviour {
 public:
  int Judge(const char*) override { return answer; }
  bool Raise(const char* name) override {
    raised.push_back(name);
    return true;
  }
  std::vector<std::string> raised;
  int answer = 1;  // 2: accepted with the page's exit animation (the flow leaves the page's state)
};

class MenuFixture : public plyxtest::PlyxFixture {
 public:
  void SetUp() override {
    PlyxFixture::SetUp();
    CKD_ZView::ClearGlobalLabel();
    m_input.SetSource(&m_pads);
    m_pads.connected[1] = false;
    Player().SetInputMng(&m_input);
    Player().SetTransitionBehaviour(&m_flow);
    m_input.OnEvent(nullptr, 0, 0);
  }
  void TearDown() override {
    Player().UnloadAll();
    Frame();
    Frame();
    Player().SetInputMng(nullptr);
    PlyxFixture::TearDown();
  }
  static std::string Movie(const char* stem) { return std::string(MENUS_FIXTURE_DIR) + stem + ".mwf"; }
  void Frame() {
    Player().Frame(1.0f / 30.0f);
    Player().PostFrame();
    Sync();
  }
  // One press and release of a menu action, and the frames it takes the
  // movie to act on it.
  void Press(int action) {
    m_pads.Set(0, action, 127);
    Frame();
    m_pads.Set(0, action, 0);
    for (int i = 0; i < 3; ++i) Frame();
  }
  // A pointer's click on the middle of a placed object, and the frames it
  // takes the movie to act on it; false when the object is missing.
  bool Click(CKD_ZPlacedObj* object) {
    ORV::GVector2 middle;
    if (!object || !object->GetCharacter() || !object->GetCharacter()->GetMiddlePoint(object, &middle)) return false;
    ZQueuePointerPress(&m_input, middle.x, middle.y);
    for (int i = 0; i < 4; ++i) Frame();
    return true;
  }
  // The pointer moved onto the middle of a placed object, and a few frames
  // of it resting there; false when the object is missing.
  bool MoveOver(CKD_ZPlacedObj* object) {
    ORV::GVector2 middle;
    if (!object || !object->GetCharacter() || !object->GetCharacter()->GetMiddlePoint(object, &middle)) return false;
    ZQueuePointerMove(&m_input, middle.x, middle.y);
    for (int i = 0; i < 4; ++i) Frame();
    return true;
  }
  // Notches of the wheel (away from the player positive) turned before a
  // frame, and the frames it takes the movie to act on them.
  void Wheel(int notches) {
    ZQueuePointerWheel(&m_input, notches);
    for (int i = 0; i < 4; ++i) Frame();
  }

  // Frames until the condition holds, at most the seconds of menu time
  // given.
  bool FramesUntil(const std::function<bool()>& done, float seconds = 5.0f) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 30.0f) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  // Moves the page's focus down until the row's look has it.
  bool FocusRow(CVOS_ZView* page, CKD_ZOMultiStateTextButton& row) {
    CKD_ZNavigationMng* nav = page->GetNavigationMng();
    return nav && FramesUntil([&] {
             if (nav->GetFocus() && nav->GetFocus() == row.Current().GetNavigationObj()) return true;
             Press(CKD_ZInputMng::kPovDown);
             return false;
           });
  }

  plyxtest::FakeMenuInput m_pads;
  CKD_ZInputMng m_input;
  RecordingFlow m_flow;
};

}  // namespace menutest
