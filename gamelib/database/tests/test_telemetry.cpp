// Telemetry laps: the database's telemetry category into lap A and lap B.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/database/CDB_QRBDatabase.h"
#include "gamelib/database/CDB_TelemetryMng.h"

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

}  // namespace
