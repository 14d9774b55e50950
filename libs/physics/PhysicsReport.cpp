/*
 * Keeps a running count of reports and the latest message in two separate atomics, so threads can
 * report without a lock.
 */
#include "libs/physics/PhysicsReport.h"

#include <atomic>

namespace Physics {

namespace {
std::atomic<unsigned> g_uReports{0};
std::atomic<const char*> g_szLast{""};
}  // namespace

void Report(const char* /*condition*/, const char* /*function*/, const char* message) {
  // Only the pointer is stored, so the text must stay valid while GetLastReport can return it.
  g_szLast.store(message ? message : "", std::memory_order_relaxed);
  g_uReports.fetch_add(1, std::memory_order_relaxed);
}

unsigned GetReportCount() { return g_uReports.load(std::memory_order_relaxed); }

const char* GetLastReport() { return g_szLast.load(std::memory_order_relaxed); }

void ResetReports() {
  g_uReports.store(0, std::memory_order_relaxed);
  g_szLast.store("", std::memory_order_relaxed);
}

}  // namespace Physics
