// GenericLib::CReportChannel: one named stream of non-fatal reports (checks
// that never stop the game). Each report, "<context>: <message>", goes to
// the engine log as a warning under the channel's category once a log has
// been handed over, to the engine's report hook until then. The channel
// counts its reports and keeps the last text for tools and tests. The
// generic library's own reports and the game shell's each use one.
#pragma once

#include <atomic>
#include <cstdarg>
#include <mutex>

namespace ORV {
class CLogSystem;
}

namespace GenericLib {

class CReportChannel {
 public:
  // category: a string literal, the log category and the hook prefix.
  explicit CReportChannel(const char* category) : m_szCategory(category) {}
  CReportChannel(const CReportChannel&) = delete;
  CReportChannel& operator=(const CReportChannel&) = delete;

  // The engine log that receives the reports (null: the report hook).
  void SetLog(ORV::CLogSystem* log) { m_log.store(log); }
  void ReportV(const char* context, const char* format, va_list args);

  unsigned GetCount() const { return m_uReports.load(); }
  // The buffer is rewritten only by later reports; callers read it on the
  // thread that raised them. "" when none.
  const char* GetLast() const { return m_szLast; }

 private:
  const char* m_szCategory;
  std::atomic<ORV::CLogSystem*> m_log{nullptr};
  std::atomic<unsigned> m_uReports{0};
  std::mutex m_lastLock;
  char m_szLast[512] = "";
};

}  // namespace GenericLib
