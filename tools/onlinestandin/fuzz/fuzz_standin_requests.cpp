// The stand-in's readers of client requests on arbitrary bytes: the SOAP
// request (plain and as a DIME post) for both services, and the
// competition report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "StandInStats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No key: no certificate verifies. No state folder: tables stay in memory.
  static standin::StandInStats stats({}, {}, "Hq7Vd2", "");
  static bool once = [] {
    stats.RecordTicket("TICKET", 100001);
    return true;
  }();
  (void)once;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  stats.Competition(bytes);
  stats.Storage(bytes);
  standin::StandInReport report;
  standin::ParseCompetitionReport(data, size, &report);
  return 0;
}
