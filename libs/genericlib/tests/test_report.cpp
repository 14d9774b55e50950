// The library's reports reach the engine log as warnings once the game
// shell hands the log over, and the engine's report hook before that.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/genericlib/CVariant.h"
#include "libs/genericlib/GenericReport.h"
#include "orv/LogSystem.h"
#include "orv/Report.h"

namespace {

// Catches the library's reports in a list through the engine's report hook, once by way of the
// engine log and once without one. The fixture puts the hook in place and empties the list, so a
// test sees only its own reports.
std::vector<std::string> g_seen;
void Capture(const char* text) { g_seen.push_back(text); }

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    m_saved = ORV::SetReportHandler(Capture);
  }
  void TearDown() override {
    // The log is local to its test, so it must be detached here, or later reports would go to an
    // object that is gone.
    GenericLib::SetReportLog(nullptr);
    ORV::SetReportHandler(m_saved);
  }
  ORV::ReportHandler m_saved = nullptr;
};

TEST_F(ReportTest, WarningsInTheEngineLog) {
  ORV::CLogSystem log;
  ORV::SLogConfiguration configuration;
  configuration.m_iConsoleFilter = ORV::eGLOG_WARNING;
  log.InitializeLogSystem(&configuration);
  GenericLib::SetReportLog(&log);
  // Asking a null chain for parameter 2 is simply an easy way to cause one report.
  EXPECT_EQ(nullptr, CVariant::GetParam(nullptr, 2));
  ASSERT_EQ(1u, g_seen.size());
  EXPECT_NE(std::string::npos, g_seen[0].find("[GenericLib]"));
  EXPECT_NE(std::string::npos, g_seen[0].find(ORV::LogLevelTag(ORV::eGLOG_WARNING)));
  EXPECT_NE(std::string::npos, g_seen[0].find("Variant: Missing param: 2."));
}

TEST_F(ReportTest, ReportHookWithoutALog) {
  const unsigned before = GenericLib::GetReportCount();
  GenericLib::Report("Context", "value %d", 3);
  EXPECT_EQ(before + 1, GenericLib::GetReportCount());
  EXPECT_STREQ("Context: value 3", GenericLib::GetLastReport());
  ASSERT_EQ(1u, g_seen.size());
  EXPECT_NE(std::string::npos, g_seen[0].find("WARNING: Context: value 3"));
}

}  // namespace
