// The HUD's test harness, shared with the race pages' tests: a scripted
// race of up to 27 riders behind the HUD's race interface (vehicles, their
// race-time records and the notifications the gadgets hear), the real
// options record, and the overprint movie "hud.mwf" played by a menu
// player on the recording render device. A test makes its gadgets, lists
// them for binding and loads the movie; Frame runs one update and the
// synchronisation point after it, so the render side sees that frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/tests/RenderTestSupport.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/gadgets/IKD_HudVehicle.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "libs/plyxplayer/ZView.h"
#include "gamelib/files/MixArchive.h"
#include "orv/FileSystemPC.h"
#include "orv/Memory.h"

namespace hudtest {

class FakeVehicle : public IKD_HudVehicle {
 public:
  const SKD_HudVehicleState& GetHudState() const override { return state; }
  SKD_HudVehicleState state;
};

// A fresh race-time record: no laps, no times (3600).
inline void ResetTimes(SKD_RaceTimeRecord& r) {
  r = SKD_RaceTimeRecord{};
  r.m_fBestLap = r.m_fKeptBestLap = 3600.0f;
  r.m_afBestLapSplits[0] = r.m_afBestLapSplits[1] = 3600.0f;
  r.m_afSectorLapTimes[0] = r.m_afSectorLapTimes[1] = 0.0f;
  r.m_fLastLap = 3600.0f;
}

class FakeRace : public IKD_HudRace {
 public:
  explicit FakeRace(int riders = 4) { SetRiders(riders); }

  void SetRiders(int n) {
    count = n;
    for (int i = 0; i < kMaxVehicles; ++i) {
      ResetTimes(times[i]);
      times[i].m_iPosition = i;
      lapInvalid[i] = false;
      names[i] = u"Rider " + std::u16string(1, char16_t(u'A' + i));
    }
  }
  // Notifies the listeners as the race does.
  void Send(int32_t code, int32_t vehicle, int32_t checkpoint = 0) {
    NotifyListeners(code, HudEventData(vehicle, checkpoint));
  }
  bool Valid(int32_t i) const { return i >= 0 && i < count; }

  bool IsPaused() const override { return paused; }
  bool IsFinished() const override { return finished; }
  bool IsOnline() const override { return online; }
  int32_t GetVehicleCount() const override { return count; }
  IKD_HudVehicle* GetVehicle(int32_t i) const override {
    return Valid(i) ? const_cast<FakeVehicle*>(&vehicles[i]) : nullptr;
  }
  SKD_RaceTimeRecord* GetTimes(int32_t i) const override {
    return Valid(i) ? const_cast<SKD_RaceTimeRecord*>(&times[i]) : nullptr;
  }
  bool IsLapInvalid(int32_t i) const override { return Valid(i) && lapInvalid[i]; }
  int32_t FindVehicleIndex(const IKD_HudVehicle* v) const override {
    for (int32_t i = 0; i < count; ++i)
      if (&vehicles[i] == v) return i;
    return -1;
  }
  int32_t GetVehicleAtPosition(int32_t p) const override {
    for (int32_t i = 0; i < count; ++i)
      if (times[i].m_iPosition == p) return i;
    return -1;
  }
  const char16_t* GetRiderName(int32_t i) const override { return Valid(i) ? names[i].c_str() : nullptr; }
  int32_t GetRaceNumber(int32_t i) const override { return Valid(i) ? 10 + i : 0; }
  int32_t GetLapCount() const override { return laps; }
  float GetTimeAllowance() const override { return allowance; }
  float GetElapsedSessionTime() const override { return elapsed; }
  float GetTrackRecordTime() const override { return trackRecord; }
  float GetSessionTimeValue() const override { return sessionTime; }
  float GetChallengeTimeLimit() const override { return challengeLimit; }
  void GetGhostGap(float out[3]) const override {
    for (int i = 0; i < 3; ++i) out[i] = ghost[i];
  }
  float GetGapToVehicleAhead(int32_t i, int32_t* ahead, int32_t* lapDifference) const override {
    const int32_t a = Valid(i) ? vehicleAhead[i] : -1;
    if (ahead) *ahead = a;
    if (lapDifference) *lapDifference = 0;
    return a >= 0 ? gapAhead[i] : 0.0f;
  }
  int32_t GetVehicleBehind(int32_t i) const override { return Valid(i) ? vehicleBehind[i] : -1; }
  float GetManagerClock() const override { return clock; }
  int32_t GetCameraKind() const override { return cameraKind; }
  bool IsRearView() const override { return rearView; }
  uint8_t GetStateByte() const override { return stateByte; }
  bool GetCamera(ORV::GMatrix* v, ORV::GMatrix* p, ORV::GVector3* position) const override {
    if (!hasCamera) return false;
    *v = view;
    *p = projection;
    *position = cameraPosition;
    return true;
  }

  int32_t count = 0;
  FakeVehicle vehicles[kMaxVehicles];
  SKD_RaceTimeRecord times[kMaxVehicles];
  bool lapInvalid[kMaxVehicles] = {};
  std::u16string names[kMaxVehicles];
  int32_t vehicleAhead[kMaxVehicles] = {};
  int32_t vehicleBehind[kMaxVehicles] = {};
  float gapAhead[kMaxVehicles] = {};
  bool paused = false, finished = false, online = false, rearView = false;
  int32_t laps = 3, cameraKind = 0;
  uint8_t stateByte = 0;
  float allowance = -1.0f, elapsed = 0.0f, trackRecord = 95.5f, sessionTime = 0.0f, challengeLimit = 0.0f;
  float ghost[3] = {0.0f, 0.0f, 0.0f};
  float clock = 0.0f;
  bool hasCamera = false;
  ORV::GMatrix view{ORV::IdentityFlag};
  ORV::GMatrix projection{ORV::IdentityFlag};
  ORV::GVector3 cameraPosition{0.0f, 0.0f, 0.0f};
};

// The view of the test movie: every placed object is offered to the
// gadgets the test listed, in order.
class HudView : public CKD_ZView {
 public:
  explicit HudView(CKD_ZFlashFile* movie) : CKD_ZView(movie) {}
  void Release() override { ORV::GMemDelete(ORV::gmem, this); }
  void ViewRegisterObj(CKD_ZPlacedObj* object) override {
    for (CKD_ZCallbackInterface* g : Gadgets())
      if (g->Bind(object)) return;
    CKD_ZView::ViewRegisterObj(object);
  }
  static std::vector<CKD_ZCallbackInterface*>& Gadgets() {
    static std::vector<CKD_ZCallbackInterface*> list;
    return list;
  }
};

inline CKD_ZView* MakeHudView(CKD_ZFlashFile* movie, const char*) {
  return ORV::GMemNew<HudView>(ORV::gmem, "", 0, "", movie);
}

class HudFixture : public ORV::RenderDeviceTest {
 protected:
  void SetUp() override {
    ORV::RenderDeviceTest::SetUp();
    ASSERT_EQ(m_fs.Initialize(), ORV::eFILESYSTEM_OK);
    ORV::RegisterSceneClasses();
    RegisterZ2dWorld();
    CKD_ZDisplayList::SetMenuScreenSize(1280, 720);
    HudView::Gadgets().clear();
    m_options.reset(new CDB_Options);
    for (bool& s : m_options->m_oVideo.m_abSwitches) s = true;
    m_options->m_oVideo.HudAlpha = 100;
    SKD_HudContext& c = CKD_HudContext::Get();
    c = SKD_HudContext();
    c.race = &race;
    c.options = m_options.get();
  }
  void TearDown() override {
    m_player.reset();
    HudView::Gadgets().clear();
    CKD_HudContext::Get() = SKD_HudContext();
    m_options.reset();
    // Archives opened through this test's file system go with it.
    CMixerRTLib::ResetCache();
    m_fs.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    ORV::RenderDeviceTest::TearDown();
  }
  // Lists gadgets for binding; call before Load.
  void Add(CKD_ZCallbackInterface* gadget) { HudView::Gadgets().push_back(gadget); }
  // Unloads the movie when it goes, before the gadgets made ahead of it:
  // the movie's objects must not outlive the gadgets bound to them.
  class Movie {
   public:
    explicit Movie(HudFixture* f) : m_f(f) {}
    Movie(Movie&& o) noexcept : m_f(o.m_f) { o.m_f = nullptr; }
    ~Movie() {
      if (m_f) m_f->m_player.reset();
    }

   private:
    HudFixture* m_f;
  };
  [[nodiscard]] Movie Load() {
    LoadMovie();
    return Movie(this);
  }
  void LoadMovie() {
    m_player.reset(new CKD_ZPlayer(nullptr));
    ASSERT_NE(nullptr, m_player->Get2dWorld());
    m_id = m_player->Load(HUD_FIXTURE_DIR "hud.mwf", 0, &MakeHudView, 0, 0);
    ASSERT_NE(0, m_id);
    m_movie = m_player->GetFlashFile(m_id);
    Frame();
    Frame();
  }
  // One update, then the synchronisation point and the render side's turn.
  void Frame(float dt = 1.0f / 30.0f) {
    m_player->Frame(dt);
    m_player->PostFrame();
    m_player->GetThreadSync()->SynchronizeMT();
    m_player->GetThreadSync()->UpdateMT();
  }
  void Render() {
    rec_->Clear();
    m_player->Get2dWorld()->Render(device_, 1.0f / 30.0f);
  }
  void OptionsChanged() { m_options->NotifyListeners(0, 0); }
  static bool HasKey(const CKD_ZTextEntry& t, const char* key, int column = -1) {
    return !t.IsLiteral() && t.GetKey() == CKD_ZID::Compute(key) && (column < 0 || t.GetColumn() == column);
  }
  static std::u16string Text(const CKD_ZTextEntry& t) {
    return t.IsLiteral() && t.GetText() ? std::u16string(t.GetText()) : std::u16string();
  }

  ORV::CPCFileSystem m_fs;
  FakeRace race;
  std::unique_ptr<CDB_Options> m_options;
  std::unique_ptr<CKD_ZPlayer> m_player;
  CKD_ZFlashFile* m_movie = nullptr;
  int m_id = 0;
};

}  // namespace hudtest
