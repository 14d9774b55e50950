// The pit box's telemetry page over the game's built movie and the real
// menu input: the single-lap and comparison looks, the graphs' geometry,
// the sticks' panning and zoom with their limits, the values at the cursor
// in metric and imperial units, the export through the page's button, and
// the graphs on the recording device.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/hud/telemetry/CKD_ZOTelemetryAccelBrakeGraph.h"
#include "gamelib/hud/telemetry/CKD_ZOTelemetrySpeedGraph.h"
#include "gamelib/hud/telemetry/CVOS_ZVTelemetryData.h"
#include "gamelib/hud/tests/RacePageTestSupport.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"

namespace {

constexpr float kLap = 1000.0f;

// A recorded sample: distance (m), speed (km/h), throttle and brake (%),
// suspension travel front and rear (cm), time (s).
SDB_TelemetrySample Sample(float distance, float speed, uint8_t throttle, uint8_t brake, int8_t front, int8_t rear,
                           float time) {
  SDB_TelemetrySample s{};
  s.m_auByte[0] = throttle;
  s.m_auByte[1] = brake;
  s.m_uWord = 9000;
  s.m_fValue = speed;
  s.m_auFlags[0] = 3;  // gear
  s.m_auFlags[1] = static_cast<uint8_t>(front);
  s.m_auFlags[2] = static_cast<uint8_t>(rear);
  s.m_auFlags[3] = static_cast<uint8_t>(int8_t{-20});
  s.m_afValues[0] = 150.0f;
  s.m_afValues[1] = 90.0f;
  s.m_afValues[2] = distance;
  s.m_afValues[3] = time;
  return s;
}

class TelemetryPage : public pagetest::RacePageFixture {
 protected:
  void SetUp() override {
    RacePageFixture::SetUp();
    if (HasFatalFailure()) return;
    m_input.SetSource(&pads);
    m_player->SetInputMng(&m_input);
    m_input.OnEvent(nullptr, 0, 0);
    m_tm = CDB_TelemetryMng::GetInstance();
    m_tm->Clear();
    char dir[] = "/tmp/hud_telemetry_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    if (m_player) m_player->SetInputMng(nullptr);
    m_tm->Clear();
    m_tm->m_fTimeA = m_tm->m_fTimeB = -1.0f;
    m_tm->m_uCount = 0;
    std::filesystem::remove_all(m_dir);
    RacePageFixture::TearDown();
  }
  // Lap A of five samples over the lap (stored out of order, with empty
  // records among them); lap B a slower copy when asked.
  void Record(bool withB) {
    const SDB_TelemetrySample a[] = {Sample(500.0f, 160.9f, 100, 0, 10, -14, 30.0f),
                                     Sample(0.0f, 100.0f, 50, 0, 13, 0, 0.0f),
                                     Sample(250.0f, 120.0f, 0, 80, -6, 2, 15.0f),
                                     Sample(750.0f, 200.0f, 100, 0, 0, 0, 45.0f),
                                     Sample(kLap, 180.0f, 20, 40, 4, 4, 60.0f)};
    for (uint32_t i = 0; i < CDB_TelemetryMng::kSamples; ++i) {
      m_tm->m_poSamplesA[i] = m_tm->m_poSamplesB[i] = SDB_TelemetrySample{};
      m_tm->m_poSamplesA[i].m_afValues[3] = m_tm->m_poSamplesB[i].m_afValues[3] = -1.0f;
    }
    for (int i = 0; i < 5; ++i) {
      m_tm->m_poSamplesA[i * 2] = a[i];
      SDB_TelemetrySample b = a[i];
      b.m_fValue -= 10.0f;
      m_tm->m_poSamplesB[i * 3] = b;
    }
    m_tm->m_uCount = 16;
    m_tm->m_fTimeA = 60.0f;
    m_tm->m_fTimeB = withB ? 62.5f : -1.0f;
  }
  CVOS_ZVTelemetryData* OpenPage() {
    CVOS_ZVTelemetryData* page = ViewOf<CVOS_ZVTelemetryData>(Open("Menu\\box_telemetry_data.mwf"));
    Step();
    return page;
  }
  // Holds a stick for the frames given.
  void Hold(int action, int frames, int value = 127) {
    pads.Set(0, action, value);
    for (int i = 0; i < frames; ++i) Step();
    pads.Set(0, action, 0);
    Step();
  }
  size_t Draws(const char* prefix) const { return rec_->CallsStartingWith(prefix).size(); }

  plyxtest::FakeMenuInput pads;
  CKD_ZInputMng m_input;
  CDB_TelemetryMng* m_tm = nullptr;
  std::string m_dir;
};

TEST_F(TelemetryPage, OneLapOrTwoChooseTheLookAndTheGraphs) {
  for (bool withB : {false, true}) {
    SCOPED_TRACE(withB ? "comparison" : "one lap");
    Record(withB);
    const int id = Open("Menu\\box_telemetry_data.mwf");
    auto* page = ViewOf<CVOS_ZVTelemetryData>(id);
    ASSERT_NE(page, nullptr);
    Step();
    EXPECT_EQ(page->HasLapB(), withB);
    EXPECT_EQ(page->LapA().GetUsedCount(), 5u);
    ASSERT_NE(page->SpeedGraph().GetPlacedObj(), nullptr);
    EXPECT_EQ(page->AccelBrakeGraph(0).GetName(), std::string(withB ? "IMG_accbrake_A" : "IMG_accbrake_SP"));
    ASSERT_NE(page->AccelBrakeGraph(0).GetPlacedObj(), nullptr);
    EXPECT_EQ(page->AccelBrakeGraphOf(1) != nullptr, withB);
    if (withB) {
      ASSERT_NE(page->AccelBrakeGraph(1).GetPlacedObj(), nullptr);
      EXPECT_TRUE(page->AccelBrakeGraph(1).IsLapB());
    }
    for (const char* part : {"MOV_sf_end_SP", "MOV_slot3"}) {
      ASSERT_NE(page->Part(part).GetPlacedObj(), nullptr) << part;
      EXPECT_EQ(page->Part(part).IsActiveWish(), !withB) << part;
    }
    for (const char* part : {"MOV_sf_end_MP", "MOV_accbrake_line"}) EXPECT_EQ(page->Part(part).IsActiveWish(), withB);
    EXPECT_EQ(page->Lap(1).slot.IsActiveWish(), withB);
    EXPECT_EQ(page->Lap(1).speedClip.IsActiveWish(), withB);
    // The values under their slots, at the cursor (distance 0).
    ASSERT_NE(page->Lap(0).gear.GetPlacedObj(), nullptr);
    EXPECT_EQ(Text(page->Lap(0).speed), u"100");
    EXPECT_EQ(Text(page->Lap(0).gear), u"3");
    EXPECT_EQ(Text(page->Lap(0).front), u"13");
    if (withB) {
      EXPECT_EQ(Text(page->Lap(1).speed), u"90");
    }
    EXPECT_TRUE(HasKey(page->Title(), "TELEMETRY_COMPARE", 0));

    // The speed graph: 33 horizontal and (1000 + 1000) / 25 + 1 vertical
    // lines, one curve vertex per used sample from 0 to the lap's end.
    const CKD_ZOTelemetrySpeedGraph& speed = page->SpeedGraph();
    EXPECT_EQ(speed.Grid(0).Count(), 66u);
    EXPECT_EQ(speed.Grid(1).Count(), 162u);
    EXPECT_EQ(speed.Grid(1).colours[0], 0xC0C0C0C0u);
    EXPECT_EQ(speed.Grid(1).colours[2], 0x60C0C0C0u);
    ASSERT_EQ(speed.Series(0).Count(), 5u);
    EXPECT_FLOAT_EQ(speed.Series(0).positions[0].x, 0.0f);
    EXPECT_FLOAT_EQ(speed.Series(0).positions[2].y, 400.0f - 160.9f);
    EXPECT_FLOAT_EQ(speed.Series(0).positions[4].x, kLap);
    EXPECT_EQ(speed.Series(0).colours[0], CKD_ZOTelemetrySpeedGraph::kLapAColour);
    EXPECT_EQ(speed.HasSecondSeries(), withB);
    // Throttle and brake columns: lap A hangs from 100, lap B stands on 0.
    const CKD_ZOTelemetryAccelBrakeGraph& ab = page->AccelBrakeGraph(withB ? 1 : 0);
    ASSERT_EQ(ab.Series(0).Count(), 10u);
    const float base = withB ? 0.0f : 100.0f, top = withB ? 100.0f : 0.0f;  // the 100 % throttle sample
    EXPECT_FLOAT_EQ(ab.Series(0).positions[4].y, base);
    EXPECT_FLOAT_EQ(ab.Series(0).positions[5].y, top);
    EXPECT_EQ(ab.Series(0).colours[4], CKD_ZOTelemetryAccelBrakeGraph::kThrottleBase);
    EXPECT_EQ(ab.Series(0).colours[5], 0x80065711u);  // (59 - 53, 175 - 88, 20 - 3)
    EXPECT_EQ(ab.Series(1).colours[3], CKD_ZOTelemetryAccelBrakeGraph::BrakeColour(80));
    EXPECT_EQ(CKD_ZOTelemetryAccelBrakeGraph::BrakeColour(80), 0x80C10907u);  // (231 - 38, 26 - 17, 18 - 11)
    m_player->Unload(id);
    Step();
  }
}

TEST_F(TelemetryPage, TheSticksPanAndZoomWithinTheirLimits) {
  Record(true);
  auto* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CKD_ZOTelemetrySpeedGraph& speed = page->SpeedGraph();
  CKD_ZOTelemetryAccelBrakeGraph& ab = page->AccelBrakeGraph(0);
  EXPECT_FLOAT_EQ(speed.GetWidth(), 525.0f);
  EXPECT_FLOAT_EQ(speed.GetHeight(), 250.0f);
  const struct {
    const char* what;
    int action, frames;
    float centreX, width, height;  // the speed graph's afterwards (-1: unchanged)
  } cases[] = {
      {"left at the start stops at 0", CKD_ZInputMng::kJoy1Left, 10, 0.0f, -1, -1},
      {"right pans along the lap", CKD_ZInputMng::kJoy1Right, 2, -1, -1, -1},
      {"zoom in stops at 50 m", CKD_ZInputMng::kJoy2Right, 80, -1, 50.0f, -1},
      {"zoom out stops at 1000 m", CKD_ZInputMng::kJoy2Left, 150, -1, 1000.0f, -1},
      {"right stops at the lap's end", CKD_ZInputMng::kJoy1Right, 200, kLap, -1, -1},
      {"taller stops at 400", CKD_ZInputMng::kJoy2Up, 60, -1, -1, 400.0f},
      {"lower stops at 100", CKD_ZInputMng::kJoy2Down, 90, -1, -1, 100.0f},
  };
  for (const auto& c : cases) {
    const float before = speed.GetCentreX();
    Hold(c.action, c.frames);
    if (c.centreX >= 0.0f) {
      EXPECT_FLOAT_EQ(speed.GetCentreX(), c.centreX) << c.what;
    } else if (c.width < 0.0f && c.height < 0.0f) {
      EXPECT_GT(speed.GetCentreX(), before) << c.what;
    }
    if (c.width > 0.0f) {
      EXPECT_FLOAT_EQ(speed.GetWidth(), c.width) << c.what;
    }
    if (c.height > 0.0f) {
      EXPECT_FLOAT_EQ(speed.GetHeight(), c.height) << c.what;
    }
    // The throttle and brake graph follows along the lap, never in height.
    EXPECT_FLOAT_EQ(ab.GetCentreX(), speed.GetCentreX()) << c.what;
    EXPECT_FLOAT_EQ(ab.GetWidth(), speed.GetWidth()) << c.what;
    EXPECT_FLOAT_EQ(ab.GetHeight(), 100.0f) << c.what;
  }
  // The cursor is the window's centre: at the lap's end the last sample.
  EXPECT_FLOAT_EQ(page->GetCursor(), kLap);
  EXPECT_EQ(Text(page->Lap(0).speed), u"180");
  const SKD_TelemetryGraphView& drawn = speed.GetDrawnView();
  EXPECT_FLOAT_EQ(drawn.x0, kLap - 500.0f);
  // A locked menu takes no stick.
  page->GetFlashFile()->GetNavigation()->SetLocked(true);
  Hold(CKD_ZInputMng::kJoy1Left, 5);
  EXPECT_FLOAT_EQ(speed.GetCentreX(), kLap);
  page->GetFlashFile()->GetNavigation()->SetLocked(false);
}

TEST_F(TelemetryPage, ImperialUnitsConvertSpeedDistanceAndTravel) {
  Record(false);
  m_options->m_oVideo.m_abSwitches[0] = false;  // "KmUnit" off
  auto* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsImperial());
  const struct {
    float at;
    std::u16string speed, position, front, rear;
  } cases[] = {
      {0.0f, u"62", u"0", u"5.118", u"0.000"},
      {500.0f, u"100", u"547", u"3.937", u"-5.512"},  // 160.9 km/h, 10 cm, -14 cm
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(page->ShowAt(c.at));
    EXPECT_EQ(Text(page->Lap(0).speed), c.speed) << c.at;
    EXPECT_EQ(Text(page->Lap(0).position), c.position) << c.at;
    EXPECT_EQ(Text(page->Lap(0).front), c.front) << c.at;
    EXPECT_EQ(Text(page->Lap(0).rear), c.rear) << c.at;
  }
  EXPECT_TRUE(HasKey(page->Lap(0).speedUnit, "MEASURE_UNITS", 1));
  EXPECT_TRUE(HasKey(page->Lap(0).frontUnit, "TELEMETRY_UNITS", 3));
  EXPECT_FALSE(page->ShowAt(-1.0f));
  // The suspension bar's frame for a travel.
  const struct {
    int travel, frame;
  } bars[] = {{-20, 12}, {-14, 12}, {-13, 12}, {-12, 12}, {0, 6}, {11, 0}, {12, 0}, {13, 0}, {40, 0}};
  for (const auto& b : bars) EXPECT_EQ(CVOS_ZVTelemetryData::SuspensionFrame(b.travel), b.frame) << b.travel;
}

TEST_F(TelemetryPage, TheExportButtonWritesANewFileEachTimeAndSaysWhere) {
  Record(true);
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string previous = old ? old : "";
  setenv("XDG_DATA_HOME", m_dir.c_str(), 1);
  auto* page = OpenPage();
  ASSERT_NE(page, nullptr);
  CKD_ZTransitionMng* transitions = page->GetFlashFile()->GetTransitionMng();
  std::vector<std::filesystem::path> files;
  for (int n = 0; n < 2; ++n) {
    transitions->AddTransition("PCBTN_EXTRA2", 40, nullptr);
    Step();
    Step();
    files.clear();
    const std::filesystem::path folder = m_dir + "/Tavrigo/QRB09/Telemetry";
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    ASSERT_EQ(files.size(), static_cast<size_t>(n + 1));
  }
  if (old) setenv("XDG_DATA_HOME", previous.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(flow.Count("PCBTN_EXTRA2"), 0);  // the page answers it
  std::sort(files.begin(), files.end());
  // The message names the newest file.
  const std::u16string shown = Text(page->Advice());
  EXPECT_NE(shown.find(u"Telemetry written to: "), std::u16string::npos);
  std::ifstream in(files[1]);
  std::string line;
  int rows = 0, header = 0;
  while (std::getline(in, line)) {
    if (line.rfind("lap,", 0) == 0) ++header;
    else if (!line.empty() && line[0] != '#') ++rows;
  }
  EXPECT_EQ(header, 1);
  EXPECT_EQ(rows, 10);  // five samples of each lap
  // Nowhere to write: the failure is said, nothing is claimed.
  EXPECT_EQ(page->Export("/proc/no_such_folder"), "");
  EXPECT_EQ(Text(page->Advice()), u"The telemetry could not be written.");
}

TEST_F(TelemetryPage, TheGraphsDrawTheirLinesClippedToTheirObjects) {
  Record(true);
  auto* page = OpenPage();
  ASSERT_NE(page, nullptr);
  Step();
  Render();
  // Each of the three graphs: two grids as line lists; the speed graph's
  // two curves as line strips; each throttle and brake graph's two areas
  // as triangle strips.
  EXPECT_EQ(Draws("DrawPrimitiveUP(2,"), 6u);
  EXPECT_EQ(Draws("DrawPrimitiveUP(3,4,"), 2u);
  EXPECT_GE(Draws("DrawPrimitiveUP(5,8,"), 4u);
  // Each clipped to its object and the caller's scissor put back after.
  const std::vector<std::string> scissors = rec_->CallsStartingWith("SetScissorRect(");
  ASSERT_GE(scissors.size(), 6u);
  size_t own = 0;
  for (size_t i = 1; i + 1 < scissors.size(); ++i)
    if (scissors[i] != scissors[0]) {
      ++own;
      EXPECT_EQ(scissors[i + 1], scissors[0]) << scissors[i];
    }
  EXPECT_EQ(own, 3u);
}

}  // namespace
