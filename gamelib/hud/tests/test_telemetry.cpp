// The telemetry page's laps and their export: sample lookup between
// recorded points, and the CSV file a player opens in a spreadsheet.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/hud/telemetry/CKD_TelemetryExport.h"
#include "gamelib/hud/telemetry/CKD_TelemetryLap.h"

namespace {

// Builds telemetry samples by hand or through the recorder, loads them into a CKD_TelemetryLap and
// checks what the lap and the CSV export make of them. Loading drops empty records and orders the
// rest by distance, and a lookup then blends the two neighbours of the asked distance. The export
// tests load laps the same way and compare the text line by line. The recorder test uses the
// process-wide telemetry manager, so it clears it before and after, while the file tests each work
// in a temporary folder of their own.
SDB_TelemetrySample MakeSample(float distance, float speed, uint16_t rpm, int8_t gear, uint8_t throttle, uint8_t brake,
                               int8_t lean, int8_t front, int8_t rear, float time) {
  SDB_TelemetrySample s{};
  s.m_auByte[0] = throttle;
  s.m_auByte[1] = brake;
  s.m_uWord = rpm;
  s.m_fValue = speed;
  // Signed values share the byte array with the flags, so they are stored modulo 256: a lean of
  // -30 is held as 226 and must be read back as signed.
  s.m_auFlags[0] = static_cast<uint8_t>(gear);
  s.m_auFlags[1] = static_cast<uint8_t>(front);
  s.m_auFlags[2] = static_cast<uint8_t>(rear);
  s.m_auFlags[3] = static_cast<uint8_t>(lean);
  s.m_afValues[0] = 100.0f;  // power
  s.m_afValues[1] = 80.0f;   // torque
  s.m_afValues[2] = distance;
  s.m_afValues[3] = time;
  return s;
}

SDB_TelemetrySample Empty() {
  SDB_TelemetrySample s{};
  // A negative time is what marks a record as empty. Zeros alone would not do, because the start
  // of a lap is a real sample at distance 0 and time 0.
  s.m_afValues[3] = -1.0f;
  return s;
}

// A lap as the manager holds it: out of order, empty records among them.
std::vector<SDB_TelemetrySample> LapA() {
  // Two samples share distance 100, the 120 km/h one stored before the 130 km/h one. The lookups
  // below rely on that order surviving the sort.
  return {MakeSample(200.0f, 160.9f, 9000, 4, 100, 0, -30, 10, 4, 5.0f), Empty(),
          MakeSample(0.0f, 100.0f, 6000, 2, 50, 0, 0, 0, 0, 0.0f),
          MakeSample(100.0f, 120.0f, 8000, 3, 0, 80, 20, -6, -2, 3.0f), Empty(),
          MakeSample(100.0f, 130.0f, 8100, 3, 10, 70, 21, -5, -1, 3.1f)};
}

TEST(TelemetryLap, SamplesAreSortedAndLookedUpBetweenTheirNeighbours) {
  std::vector<SDB_TelemetrySample> raw = LapA();
  CKD_TelemetryLap lap;
  lap.Load(raw.data(), static_cast<uint32_t>(raw.size()));
  ASSERT_EQ(lap.GetUsedCount(), 4u);
  for (uint32_t i = 1; i < lap.GetUsedCount(); ++i)
    EXPECT_LE(CKD_TelemetryLap::Distance(lap.GetSample(i - 1)), CKD_TelemetryLap::Distance(lap.GetSample(i)));
  // At 150 the neighbours are the second sample at 100 and the one at 200, so the weight is 0.5:
  // speed 130 + 15.45, rpm 8100 + 450, lean 21 - 25.5 = -4.5, which truncates towards zero to -4.
  struct Case {
    float x;
    float speed;
    int rpm;
    int lean;
    float distance;
  } cases[] = {
      {-5.0f, 100.0f, 6000, 0, 0.0f},     // before the start: the first
      {0.0f, 100.0f, 6000, 0, 0.0f},
      {50.0f, 110.0f, 7000, 10, 50.0f},   // half way, integers truncated
      {75.0f, 115.0f, 7500, 15, 75.0f},
      {100.0f, 120.0f, 8000, 20, 100.0f}, // exact: the first of two at one distance
      {150.0f, 145.45f, 8550, -4, 150.0f},// from the second of them (130, 8100, 21) to (160.9, 9000, -30)
      {250.0f, 160.9f, 9000, -30, 200.0f},// beyond the end: the last
  };
  for (const Case& c : cases) {
    SDB_TelemetrySample s;
    ASSERT_TRUE(lap.Sample(c.x, &s)) << c.x;
    EXPECT_NEAR(CKD_TelemetryLap::Speed(s), c.speed, 0.01f) << c.x;
    EXPECT_EQ(CKD_TelemetryLap::Rpm(s), c.rpm) << c.x;
    EXPECT_EQ(CKD_TelemetryLap::Lean(s), c.lean) << c.x;
    // Outside the lap the result carries the distance of the end sample, not the one asked for:
    // 250 answers 200.
    EXPECT_FLOAT_EQ(CKD_TelemetryLap::Distance(s), c.distance) << c.x;
  }
}

// The recorder's lap read back as the page reads it: distance and time are
// two fields of their own, never one for the other.
struct RecordedVehicle : IKD_TelemetryVehicle {
  // The test rewrites this between recordings, and each query hands out a copy of the current
  // values.
  SKD_TelemetryVehicleState state;
  void GetTelemetryState(SKD_TelemetryVehicleState* out) const override { *out = state; }
};

TEST(TelemetryLap, ARecordedLapReadsItsDistanceAndItsTimeApart) {
  CDB_TelemetryMng* tm = CDB_TelemetryMng::GetInstance();
  tm->Clear();
  // Four points give the lap four places. Only points 0, 2 and 1 are recorded, in that order, so
  // one place stays unused and the distances do not arrive sorted.
  SKD_RacingLinePoint line[4] = {};
  RecordedVehicle vehicle;
  tm->SetRecordedVehicle(&vehicle);
  tm->SetRacingLine(line, 4);
  tm->StartLap(nullptr, nullptr);
  const struct {
    uint32_t point;
    float distance, time, speed;
  } ridden[] = {{0, 0.0f, 0.5f, 20.0f}, {2, 240.0f, 14.0f, 40.0f}, {1, 120.0f, 7.5f, 30.0f}};
  for (const auto& r : ridden) {
    vehicle.state.m_fLapDistance = r.distance;
    vehicle.state.m_fLapTime = r.time;
    vehicle.state.m_fSpeed = r.speed;
    tm->RecordSampleAt(r.point);
  }
  tm->EndLap(true, 20.0f);
  uint32_t count = 0;
  const SDB_TelemetrySample* samples = tm->GetSamplesA(&count);
  CKD_TelemetryLap lap;
  lap.Load(samples, count);
  // The vehicle and the line are locals, so they are detached before the first ASSERT, which would
  // leave the function on failure with the manager still pointing at them.
  tm->SetRecordedVehicle(nullptr);
  tm->SetRacingLine(nullptr, 0);
  tm->Clear();
  ASSERT_EQ(lap.GetUsedCount(), 3u);  // point 3 was not ridden
  // Speeds go in as m/s and come out as km/h, times 3.6: 30 gives 108 and 40 gives 144. At 180,
  // half way from 120 to 240, time is (7.5 + 14) / 2 = 10.75 and speed 126.
  const struct {
    float at, time, speed;
  } cases[] = {{120.0f, 7.5f, 108.0f}, {180.0f, 10.75f, 126.0f}, {240.0f, 14.0f, 144.0f}, {300.0f, 14.0f, 144.0f}};
  for (const auto& c : cases) {
    SDB_TelemetrySample s;
    ASSERT_TRUE(lap.Sample(c.at, &s)) << c.at;
    EXPECT_FLOAT_EQ(CKD_TelemetryLap::Time(s), c.time) << c.at;
    EXPECT_FLOAT_EQ(CKD_TelemetryLap::Speed(s), c.speed) << c.at;
    EXPECT_FLOAT_EQ(CKD_TelemetryLap::Distance(s), std::min(c.at, 240.0f)) << c.at;
  }
}

TEST(TelemetryLap, ALapWithoutUsedSamplesAnswersNothing) {
  std::vector<SDB_TelemetrySample> empties(3, Empty());
  CKD_TelemetryLap lap;
  // Both ways of having nothing: no records at all, with a null pointer, and three records that
  // are all empty.
  for (uint32_t n : {0u, 3u}) {
    lap.Load(n ? empties.data() : nullptr, n);
    EXPECT_EQ(lap.GetUsedCount(), 0u);
    SDB_TelemetrySample s = MakeSample(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    EXPECT_FALSE(lap.Sample(10.0f, &s));
    // The rpm of 3 set above is still there, so a failed lookup leaves the caller's sample alone.
    EXPECT_EQ(CKD_TelemetryLap::Rpm(s), 3);
  }
  // A count beyond the lap's size reads no further than its records.
  std::vector<SDB_TelemetrySample> full(CKD_TelemetryLap::kSamples, MakeSample(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
  lap.Load(full.data(), CKD_TelemetryLap::kSamples + 100);
  EXPECT_EQ(lap.GetUsedCount(), CKD_TelemetryLap::kSamples);
}

TEST(TelemetryExport, FileNamesKeepOnlySafeCharacters) {
  // Letters, digits, underscore and hyphen stay; spaces, dots, slashes and non-ASCII bytes are
  // dropped. When nothing remains the name falls back to "Track", so the file name is never left
  // without one.
  struct Case {
    const char* track;
    const char* name;
  } cases[] = {{"Test Ring", "TestRing"},
               {"../../etc/passwd", "etcpasswd"},
               {"Pista_2-B", "Pista_2-B"},
               {"\xC3\xA9t\xC3\xA9", "t"},
               {"///", "Track"},
               {"", "Track"}};
  for (const Case& c : cases) EXPECT_EQ(CKD_TelemetryExport::SafeName(c.track), c.name) << c.track;
}

class TelemetryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array, and it is
    // copied only after the call.
    char pattern[] = "/tmp/telemetry_export_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
  }
  void TearDown() override {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string m_root;
};

TEST_F(TelemetryFiles, TheExportWritesEveryUsedSampleOfBothLapsAndNeverReplacesAFile) {
  std::vector<SDB_TelemetrySample> rawA = LapA();
  std::vector<SDB_TelemetrySample> rawB = {MakeSample(10.0f, 90.0f, 5000, -1, 30, 0, 5, 1, 2, 0.5f)};
  CKD_TelemetryLap a, b;
  a.Load(rawA.data(), static_cast<uint32_t>(rawA.size()));
  b.Load(rawB.data(), static_cast<uint32_t>(rawB.size()));
  SKD_TelemetryExportInfo info;
  info.track = "Test Ring/../x";
  // The line break must come out as a space, or the team would spill into a second header line.
  info.team = "Blue\nTeam";
  info.lapLength = 200.0f;
  info.lapTimeA = 61.25f;
  info.lapTimeB = 62.5f;
  info.root = m_root;
  info.year = 2026, info.month = 12, info.day = 14, info.hour = 9, info.minute = 5, info.second = 7;
  // A locale with a decimal comma changes nothing in the file.
  const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  std::string first, second;
  ASSERT_TRUE(CKD_TelemetryExport::Write(a, &b, info, &first));
  // Same lap, same second, so the same name: the second file gets the suffix _2 and the first is
  // kept.
  ASSERT_TRUE(CKD_TelemetryExport::Write(a, &b, info, &second));
  if (previous) std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(first, m_root + "/Telemetry/TestRingx_20261214-090507.csv");
  EXPECT_EQ(second, m_root + "/Telemetry/TestRingx_20261214-090507_2.csv");
  const std::vector<std::string> lines = Lines(first);
  // Five "#" lines and the column titles, then four rows for lap A and one for lap B.
  ASSERT_EQ(lines.size(), 6u + 4u + 1u);
  EXPECT_EQ(lines[0], "# track: Test Ring/../x");
  EXPECT_EQ(lines[1], "# team: Blue Team");
  EXPECT_EQ(lines[2], "# lap length (m): 200.0");
  EXPECT_EQ(lines[3], "# lap A time (s): 61.250");
  EXPECT_EQ(lines[4], "# lap B time (s): 62.500");
  EXPECT_EQ(lines[5],
            "lap,distance (m),time (s),speed (km/h),gear,rpm,throttle (%),brake (%),lean (deg),"
            "front suspension (cm),rear suspension (cm),power (hp),torque (Nm)");
  EXPECT_EQ(lines[6], "1,0.00,0.000,100.00,2,6000,50,0,0,0,0,100.00,80.00");
  EXPECT_EQ(lines[7], "1,100.00,3.000,120.00,3,8000,0,80,20,-6,-2,100.00,80.00");
  EXPECT_EQ(lines[8], "1,100.00,3.100,130.00,3,8100,10,70,21,-5,-1,100.00,80.00");
  EXPECT_EQ(lines[9], "1,200.00,5.000,160.90,4,9000,100,0,-30,10,4,100.00,80.00");
  EXPECT_EQ(lines[10], "2,10.00,0.500,90.00,0,5000,30,0,5,1,2,100.00,80.00");  // reverse shows 0
  EXPECT_EQ(Lines(second), lines);
}

TEST_F(TelemetryFiles, ImperialUnitsAndASingleLap) {
  std::vector<SDB_TelemetrySample> raw = {MakeSample(914.4f, 160.9f, 9000, 4, 100, 0, 0, 10, 0, 5.0f)};
  // A lap that was never loaded counts as no lap B.
  CKD_TelemetryLap a, none;
  a.Load(raw.data(), 1);
  SKD_TelemetryExportInfo info;
  info.imperial = true;
  const std::string text = CKD_TelemetryExport::Format(a, &none, info);
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);  // no lap B time line, one row
  EXPECT_NE(lines[4].find("distance (yd)"), std::string::npos);
  // 914.4 m / 0.9144 = 1000 yd, 160.9 / 1.609 = 100 mph and 10 cm / 2.54 = 3.937 in. The speed
  // factor is the rounded 1.609; with 1.609344 the column would read 99.98. Travel gets three
  // decimals here, where metric rows print whole centimetres.
  EXPECT_EQ(lines[5], "1,1000.00,5.000,100.00,4,9000,100,0,0,3.937,0.000,100.00,80.00");
}

TEST_F(TelemetryFiles, AFolderThatCannotBeMadeWritesNothing) {
  std::vector<SDB_TelemetrySample> raw = LapA();
  CKD_TelemetryLap a;
  a.Load(raw.data(), static_cast<uint32_t>(raw.size()));
  const std::string blocker = m_root + "/file";
  // The temporary stream closes at the end of this statement, so the file exists before Write
  // tries to make a folder beneath it.
  std::ofstream(blocker) << "x";
  SKD_TelemetryExportInfo info;
  info.root = blocker;  // a file where the folder should go
  std::string written = "unchanged";
  EXPECT_FALSE(CKD_TelemetryExport::Write(a, nullptr, info, &written));
  // The path is only handed back on success; after a failure the caller's string keeps its old
  // value.
  EXPECT_EQ(written, "unchanged");
}

}  // namespace
