// Telemetry laps: the database's telemetry category into lap A and lap B.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"

namespace {

class Telemetry : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    m_tm = CDB_TelemetryMng::GetInstance();
    m_tm->Clear();
  }
  void TearDown() override {
    m_tm->SetRecordedVehicle(nullptr);
    m_tm->SetRacingLine(nullptr, 0);
    m_tm->Clear();
    CDB_QRBDatabase::Destroy();
  }
  std::vector<uint8_t> SaveImage() {
    std::vector<uint8_t> image(m_db->GetSize(8));
    uint32_t written = 0;
    EXPECT_TRUE(m_db->Save(8, image.data(), static_cast<uint32_t>(image.size()), &written));
    image.resize(written);
    return image;
  }
  CDB_QRBDatabase* m_db = nullptr;
  CDB_TelemetryMng* m_tm = nullptr;
};

TEST_F(Telemetry, SavedLapLoadsIntoLapAThenLapB) {
  ASSERT_NE(m_tm->m_poSamplesA, nullptr);
  m_tm->m_fTimeA = 95.5f;
  m_tm->m_poSamplesA[0].m_fValue = 1.25f;
  m_tm->m_poSamplesA[CDB_TelemetryMng::kSamples - 1].m_uTail = 77;
  std::vector<uint8_t> image = SaveImage();
  m_tm->Clear();

  // Lap A is empty: even when lap B is asked for, lap A is filled.
  m_tm->SetSlotToLoad(CDB_TelemetryMng::LAP_B);
  ASSERT_TRUE(m_db->Load(8, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  EXPECT_EQ(m_tm->m_fTimeA, 95.5f);
  EXPECT_EQ(m_tm->m_poSamplesA[0].m_fValue, 1.25f);
  EXPECT_EQ(m_tm->m_poSamplesA[CDB_TelemetryMng::kSamples - 1].m_uTail, 77);
  EXPECT_TRUE(m_tm->m_bLoadedA);

  m_tm->SetSlotToLoad(CDB_TelemetryMng::LAP_B);
  ASSERT_TRUE(m_db->Load(8, image.data(), static_cast<uint32_t>(image.size()), nullptr));
  EXPECT_EQ(m_tm->m_fTimeB, 95.5f);
  EXPECT_EQ(m_tm->m_poSamplesB[CDB_TelemetryMng::kSamples - 1].m_uTail, 77);
  EXPECT_TRUE(m_tm->m_bLoadedB);

  // A truncated image fails and leaves lap B as it was.
  m_tm->m_fTimeB = 80.f;
  m_tm->m_poSamplesB[3].m_uWord = 9;
  EXPECT_FALSE(m_db->Load(8, image.data(), static_cast<uint32_t>(image.size()) - 8, nullptr));
  EXPECT_EQ(m_tm->m_fTimeB, 80.f);
  EXPECT_EQ(m_tm->m_poSamplesB[3].m_uWord, 9);
  EXPECT_EQ(m_tm->m_fTimeA, 95.5f);
}

// The recorded vehicle: whatever state the test gives it.
class CFakeVehicle : public IKD_TelemetryVehicle {
 public:
  void GetTelemetryState(SKD_TelemetryVehicleState* out) const override { *out = state; }
  SKD_TelemetryVehicleState state;
};

class TelemetryRecording : public Telemetry {
 protected:
  void SetUp() override {
    Telemetry::SetUp();
    for (size_t i = 0; i < m_line.size(); ++i) m_line[i] = {{static_cast<float>(i) * 10.f, 0.f, 0.f}, {}};
    m_line[4].m_oPosition = {40.f, 0.f, 30.f};
    m_tm->SetRecordedVehicle(&m_vehicle);
    m_tm->SetRacingLine(m_line.data(), static_cast<uint32_t>(m_line.size()));
    m_tm->StartLap(nullptr, nullptr);
  }
  // A lap through every point of the line at lap time base + index.
  void RecordLap(float base) {
    for (size_t i = 0; i < m_line.size(); ++i) {
      m_vehicle.state.m_fLapTime = base + static_cast<float>(i);
      m_tm->RecordSample(&m_line[i]);
    }
  }
  std::vector<SKD_RacingLinePoint> m_line = std::vector<SKD_RacingLinePoint>(5);
  CFakeVehicle m_vehicle;
};

TEST_F(TelemetryRecording, SampleConversions) {
  const struct {
    const char* what;
    void (*set)(SKD_TelemetryVehicleState&);
    void (*check)(const SDB_TelemetrySample&);
  } cases[] = {
      {"speed 25 m/s is 90 km/h", [](SKD_TelemetryVehicleState& v) { v.m_fSpeed = 25.f; },
       [](const SDB_TelemetrySample& s) { EXPECT_FLOAT_EQ(s.m_fValue, 90.f); }},
      {"lean 1.2 rad is clamped to 60", [](SKD_TelemetryVehicleState& v) { v.m_fLean = 1.2f; },
       [](const SDB_TelemetrySample& s) { EXPECT_EQ(static_cast<int8_t>(s.m_auFlags[3]), 60); }},
      {"lean -0.5 rad is -28", [](SKD_TelemetryVehicleState& v) { v.m_fLean = -0.5f; },
       [](const SDB_TelemetrySample& s) { EXPECT_EQ(static_cast<int8_t>(s.m_auFlags[3]), -28); }},
      {"throttle and the two brakes in percent",
       [](SKD_TelemetryVehicleState& v) { v.m_fThrottle = 0.456f, v.m_fBrake1 = 0.5f, v.m_fBrake2 = 1.f; },
       [](const SDB_TelemetrySample& s) { EXPECT_EQ(s.m_auByte[0], 45); EXPECT_EQ(s.m_auByte[1], 65); }},
      {"in gear: the engine speed in rpm, power from it",
       [](SKD_TelemetryVehicleState& v) {
         v.m_iGear = 3, v.m_fEngineSpeed = 1000.f, v.m_fSecondSpeed = 10.f, v.m_fDriveTorque = 100.f;
       },
       [](const SDB_TelemetrySample& s) {
         EXPECT_EQ(s.m_uWord, 9549); EXPECT_EQ(s.m_auFlags[0], 2);
         EXPECT_FLOAT_EQ(s.m_afValues[0], 136.f); EXPECT_FLOAT_EQ(s.m_afValues[1], 100.f);
       }},
      {"in neutral: the second speed for both",
       [](SKD_TelemetryVehicleState& v) {
         v.m_iGear = 0, v.m_fEngineSpeed = 1000.f, v.m_fSecondSpeed = 100.f, v.m_fDriveTorque = 10.f;
       },
       [](const SDB_TelemetrySample& s) { EXPECT_EQ(s.m_uWord, 954); EXPECT_FLOAT_EQ(s.m_afValues[0], 1.36f); }},
      {"suspension travel of each wheel",
       [](SKD_TelemetryVehicleState& v) {
         v.m_afSuspension[0][0] = 0.30f, v.m_afSuspension[0][1] = 0.18f;
         v.m_afSuspension[1][0] = 0.5f, v.m_afSuspension[1][1] = 0.25f;
       },
       [](const SDB_TelemetrySample& s) { EXPECT_EQ(s.m_auFlags[1], 12); EXPECT_EQ(s.m_auFlags[2], 25); }},
  };
  for (const auto& c : cases) {
    m_vehicle.state = SKD_TelemetryVehicleState();
    m_vehicle.state.m_fLapTime = 12.5f;
    c.set(m_vehicle.state);
    m_tm->RecordSample(&m_line[2]);
    SCOPED_TRACE(c.what);
    c.check(m_tm->m_poSamplesB[2]);
    EXPECT_EQ(m_tm->m_poSamplesB[2].m_uTail, 2);
    EXPECT_EQ(m_tm->m_poSamplesB[2].m_afValues[3], 12.5f);
  }
}

TEST_F(TelemetryRecording, LapAKeepsTheFastestValidLap) {
  EXPECT_EQ(m_tm->m_uCount, 5u);
  const struct {
    bool valid;
    float time;
    float lapA;  // lap A's time afterwards
    float base;  // lap A's first sample time afterwards
  } laps[] = {
      {true, 95.f, 95.f, 100.f},   // the first valid lap always goes to A
      {true, 92.5f, 92.5f, 200.f}, // faster
      {true, 92.5f, 92.5f, 200.f}, // equal: A stays
      {false, 80.f, 92.5f, 200.f}, // invalid: never
      {true, 97.f, 92.5f, 200.f},  // slower
  };
  float base = 100.f;
  for (const auto& l : laps) {
    RecordLap(base);
    m_tm->EndLap(l.valid, l.time);
    EXPECT_EQ(m_tm->m_fTimeA, l.lapA) << base;
    EXPECT_EQ(m_tm->m_poSamplesA[0].m_afValues[3], l.base) << base;
    // Lap B is cleared for the next lap whatever happened.
    EXPECT_EQ(m_tm->m_fTimeB, -1.f) << base;
    for (uint32_t i = 0; i < CDB_TelemetryMng::kSamples; ++i) ASSERT_EQ(m_tm->m_poSamplesB[i].m_afValues[3], -1.f);
    base += 100.f;
  }
  // ResetLaps forgets the times, not lap A's samples.
  m_tm->ResetLaps();
  EXPECT_EQ(m_tm->m_fTimeA, -1.f);
  EXPECT_EQ(m_tm->m_poSamplesA[0].m_afValues[3], 200.f);
}

TEST_F(TelemetryRecording, PointsOutsideTheLineAreNotRecorded) {
  SKD_RacingLinePoint elsewhere{};
  m_vehicle.state.m_fLapTime = 5.f;
  m_tm->RecordSample(&elsewhere);
  m_tm->RecordSample(m_line.data() + m_line.size());
  m_tm->RecordSample(nullptr);
  for (uint32_t i = 0; i < CDB_TelemetryMng::kSamples; ++i) ASSERT_EQ(m_tm->m_poSamplesB[i].m_afValues[3], -1.f);

  // A line longer than the buffers records its first 4000 points only.
  std::vector<SKD_RacingLinePoint> longLine(CDB_TelemetryMng::kSamples + 10);
  m_tm->SetRacingLine(longLine.data(), static_cast<uint32_t>(longLine.size()));
  m_tm->StartLap(nullptr, nullptr);
  EXPECT_EQ(m_tm->m_uCount, CDB_TelemetryMng::kSamples);
  m_tm->RecordSample(&longLine[CDB_TelemetryMng::kSamples - 1]);
  m_tm->RecordSample(&longLine[CDB_TelemetryMng::kSamples + 3]);
  EXPECT_EQ(m_tm->m_poSamplesB[CDB_TelemetryMng::kSamples - 1].m_afValues[3], 5.f);
}

// The pages draw the laps after the race, whose line is gone by then: the
// manager keeps its own copy.
TEST_F(TelemetryRecording, TheLineStaysWhenTheRacesCopyIsGone) {
  RecordLap(0.f);
  m_tm->EndLap(true, 5.f);
  for (SKD_RacingLinePoint& p : m_line) p = SKD_RacingLinePoint{};
  uint32_t count = 0;
  SDB_TelemetrySample* lap = m_tm->GetSamplesA(&count);
  ASSERT_EQ(count, 5u);
  const SDB_Vector at = m_tm->GetTelemetrySamplePosition(&lap[4]);
  EXPECT_EQ(at.x, 40.f);
  EXPECT_EQ(at.z, 30.f);
}

// The laps outlive the database; the track and rider of the recording are
// its records and go with it, so a page opened later reads no freed rider.
TEST_F(TelemetryRecording, TheDatabaseTakesTheRecordedTrackAndRiderAlong) {
  CDB_Track* track = DB::New<CDB_Track>();
  CDB_Pilot* rider = DB::New<CDB_Pilot>();
  m_tm->StartLap(track, rider);
  RecordLap(0.f);
  m_tm->EndLap(true, 5.f);
  ASSERT_EQ(m_tm->GetRecordedTrack(), track);
  ASSERT_EQ(m_tm->GetRecordedPilot(), rider);
  CDB_QRBDatabase::Destroy();
  DB::Delete(track);
  DB::Delete(rider);
  EXPECT_EQ(m_tm->GetRecordedTrack(), nullptr);
  EXPECT_EQ(m_tm->GetRecordedPilot(), nullptr);
  EXPECT_EQ(m_tm->m_fTimeA, 5.f);
  m_db = CDB_QRBDatabase::Create();  // for the fixture's teardown
}

TEST_F(TelemetryRecording, SamplesSortAndLieOnTheLine) {
  // A lap recorded at points 3, 1 and 4 only.
  for (int i : {3, 1, 4}) {
    m_vehicle.state.m_fLapTime = static_cast<float>(10 - i);
    m_tm->RecordSample(&m_line[static_cast<size_t>(i)]);
  }
  std::vector<SDB_TelemetrySample> lap(m_tm->m_poSamplesB, m_tm->m_poSamplesB + 5);
  std::stable_sort(lap.begin(), lap.end(), [](const SDB_TelemetrySample& a, const SDB_TelemetrySample& b) {
    return CompareTelemetrySamples(&a, &b) < 0;
  });
  const float order[] = {6.f, 7.f, 9.f, -1.f, -1.f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lap[static_cast<size_t>(i)].m_afValues[3], order[i]) << i;

  SDB_TelemetrySample* s = m_tm->m_poSamplesB;
  SDB_Vector at = m_tm->GetTelemetrySamplePosition(&s[3]);
  EXPECT_EQ(at.x, 30.f);
  SDB_Vector dir = m_tm->GetTelemetrySampleDirection(&s[3]);  // towards (40, 0, 30)
  EXPECT_FLOAT_EQ(dir.x, 10.f / std::sqrt(1000.f));
  EXPECT_FLOAT_EQ(dir.z, 30.f / std::sqrt(1000.f));
  dir = m_tm->GetTelemetrySampleDirection(&s[4]);  // the last point runs on to the first
  EXPECT_FLOAT_EQ(dir.x, -0.8f);
  EXPECT_FLOAT_EQ(dir.z, -0.6f);
  // An unrecorded sample lies at the first point.
  s[2].m_uTail = 2;
  at = m_tm->GetTelemetrySamplePosition(&s[2]);
  EXPECT_EQ(at.x, 0.f);
  EXPECT_EQ(s[2].m_uTail, 0);
}

}  // namespace
