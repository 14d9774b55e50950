// NET::IStatsStorage: the storage service's record search and record count
// as the statistics reader needs them. Both start on the online-service
// worker thread and answer through their completion, also on the worker.
// The online-service client implements it with an adapter; tests fake it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace NET {

struct StatsSearchRequest {
  std::string table;
  std::vector<std::string> columns;
  std::string filter;
  std::string sort;
  int64_t offset = 0;
  uint32_t maximum = 0;
  std::string targetFilter;
  uint32_t surrounding = 0;
  std::vector<uint64_t> ownerIds;  // full 64-bit profile ids
  bool cache = false;
};

// One value of a found record, as the storage service types it.
struct StorageValue {
  enum Type { INT, FLOAT, INT64, TEXT, OTHER };
  Type type = OTHER;
  int32_t i = 0;
  float f = 0;
  int64_t i64 = 0;
  std::string text;
};
using StorageRecord = std::vector<StorageValue>;

class IStatsStorage {
 public:
  using SearchDone = std::function<void(bool ok, const std::vector<StorageRecord>& records)>;
  using CountDone = std::function<void(bool ok, uint32_t count)>;
  virtual ~IStatsStorage() = default;
  // False when the request cannot be started (done is then never called).
  virtual bool StorageSearchForRecords(const StatsSearchRequest& request, SearchDone done) = 0;
  virtual bool StorageGetRecordCount(const std::string& table, const std::string& filter, CountDone done) = 0;
};

}  // namespace NET
