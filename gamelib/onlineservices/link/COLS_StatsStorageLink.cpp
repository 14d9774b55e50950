/*
 * Carries the leaderboard reader's searches and counts to the storage service, and runs the
 * reader's worker step as a task of the system. Each request is a Pending that is listed before
 * the service is called and removed by Finish when its answer comes or its start fails. The answer
 * functions convert the output and then call the reader's callback. m_lock guards the list of
 * requests and m_readerLock the attached reader, so a detach waits for a running step.
 */
#include "gamelib/onlineservices/link/COLS_StatsStorageLink.h"

#include <climits>
#include <string>
#include <vector>

#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/storage/StorageService.h"

namespace OnlineSvc {

// The search and count inputs hold raw pointers into this object's own strings and vectors. It is
// allocated once and never moved, so those pointers hold while the list around it changes.
struct COLS_StatsStorageLink::Pending {
  COLS_StatsStorageLink* link = nullptr;
  // What the request sent, kept until its answer.
  std::string table, filter, sort, targetFilter;
  std::vector<std::string> columns;
  // Points into the strings of columns, which must not change once this is filled.
  std::vector<const char*> columnNames;
  std::vector<int32_t> ownerIds;
  StorageSearchInput search;
  StorageCountInput count;
  SearchDone searchDone;
  CountDone countDone;
};

namespace {

NET::StorageValue FromStorage(const StorageValue& v) {
  NET::StorageValue out;
  switch (v.type) {
    case kStorageByte:
    case kStorageShort:
    case kStorageInt:
    case kStorageBoolean:
      // Values that fit stay INT and others widen: 2147483647 is INT, 2147483648 is INT64. The
      // 64-bit storage types below become INT64 whatever their size.
      if (v.integer < INT32_MIN || v.integer > INT32_MAX) {
        out.type = NET::StorageValue::INT64;
        out.i64 = v.integer;
      } else {
        out.type = NET::StorageValue::INT;
        out.i = static_cast<int32_t>(v.integer);
      }
      break;
    case kStorageInt64:
    case kStorageDateTime:
      out.type = NET::StorageValue::INT64;
      out.i64 = v.integer;
      break;
    case kStorageFloat:
      out.type = NET::StorageValue::FLOAT;
      out.f = v.real;
      break;
    case kStorageText:
      out.type = NET::StorageValue::TEXT;
      out.text = v.textOut;
      break;
    case kStorageWideText:
      // Nicks are shown as they come; units outside one byte become '?'.
      out.type = NET::StorageValue::TEXT;
      // Only units below 0x80 are kept, so 0xE9 becomes '?' too, and a character stored as a
      // surrogate pair gives two.
      for (char16_t c : v.wideOut) out.text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
      break;
    default:
      out.type = NET::StorageValue::OTHER;
      break;
  }
  return out;
}

// Converts the records into the reader's own types before the request is ended. On failure the
// reader gets false and an empty list.
void SearchAnswered(StorageInterface*, StorageRequest*, int32_t result, const void*, void* output, void* user) {
  auto* p = static_cast<COLS_StatsStorageLink::Pending*>(user);
  std::vector<NET::StorageRecord> records;
  const bool ok = result == kStorageSuccess && output;
  if (ok)
    for (const auto& record : static_cast<StorageSearchOutput*>(output)->records) {
      NET::StorageRecord converted;
      converted.reserve(record.size());
      for (const StorageValue& v : record) converted.push_back(FromStorage(v));
      records.push_back(std::move(converted));
    }
  // The reader may start its count from here: the answer is taken first.
  NET::IStatsStorage::SearchDone done;
  // Finish frees p, so nothing may use it afterwards. The callback runs once m_lock is released,
  // because a new request started from it takes that lock again.
  p->link->Finish(p, &done, nullptr);
  // Empty if the reader was detached before the answer came.
  if (done) done(ok, records);
}

void CountAnswered(StorageInterface*, StorageRequest*, int32_t result, const void*, void* output, void* user) {
  auto* p = static_cast<COLS_StatsStorageLink::Pending*>(user);
  const bool ok = result == kStorageSuccess && output;
  const int32_t n = ok ? static_cast<StorageCountOutput*>(output)->count : 0;
  NET::IStatsStorage::CountDone done;
  p->link->Finish(p, nullptr, &done);
  // A count of 0 is a valid answer (true, 0); a negative one is reported as a failure (false, 0).
  if (done) done(ok && n >= 0, n > 0 ? static_cast<uint32_t>(n) : 0);
}

}  // namespace

COLS_StatsStorageLink::COLS_StatsStorageLink(StorageSource storage) : m_fnStorage(std::move(storage)) {}

COLS_StatsStorageLink::COLS_StatsStorageLink(COLS_System* system)
    : m_fnStorage([system] { return system ? system->GetStorageInterface() : nullptr; }), m_poSystem(system) {}

COLS_StatsStorageLink::~COLS_StatsStorageLink() {
  // A system already gone took its task list with it.
  if (m_bTaskAdded && m_poSystem && COLS_System::GetInstance() == m_poSystem) m_poSystem->RemoveTask(this);
}

void COLS_StatsStorageLink::Attach(NET::COLS_Stats* reader) {
  {
    // A worker pass under way ends first; answers still on their way no
    // longer reach a reader that goes.
    std::lock_guard<std::mutex> g(m_readerLock);
    // Update holds the same lock during the reader's step, so Attach must not be called from
    // within that step: the mutex is not recursive.
    m_poReader = reader;
  }
  if (!reader) {
    // Only the callbacks are dropped. The requests stay listed, since the service may still use
    // their buffers and their answers still point to them.
    std::lock_guard<std::mutex> g(m_lock);
    for (auto& p : m_oPending) {
      p->searchDone = nullptr;
      p->countDone = nullptr;
    }
  }
  // The task is added at the first attach and stays through later detaches, so attaching again
  // does not add it twice.
  if (reader && m_poSystem && !m_bTaskAdded) {
    m_poSystem->AddTask(this);
    m_bTaskAdded = true;
  }
}

int COLS_StatsStorageLink::Update() {
  std::lock_guard<std::mutex> g(m_readerLock);
  if (m_poReader) m_poReader->WorkerUpdate();
  // Reports running even without a reader, so the task is there for a later Attach; the destructor
  // removes it.
  return kOlsTaskRunning;
}

// Moves out the callback asked for and deletes the request. A null argument lets that callback go
// uncalled, as after a failed start.
void COLS_StatsStorageLink::Finish(Pending* pending, SearchDone* search, CountDone* count) {
  std::lock_guard<std::mutex> g(m_lock);
  for (auto it = m_oPending.begin(); it != m_oPending.end(); ++it)
    if (it->get() == pending) {
      if (search) *search = std::move(pending->searchDone);
      if (count) *count = std::move(pending->countDone);
      m_oPending.erase(it);
      return;
    }
}

bool COLS_StatsStorageLink::StorageSearchForRecords(const NET::StatsSearchRequest& request, SearchDone done) {
  StorageInterface* storage = m_fnStorage ? m_fnStorage() : nullptr;
  if (!storage || request.columns.empty()) return false;
  // The storage service takes 32-bit offsets, counts and owner ids: a read
  // beyond them cannot be asked.
  if (request.offset < 0 || request.offset > INT32_MAX || request.maximum > INT32_MAX ||
      request.surrounding > INT32_MAX)
    return false;
  std::unique_ptr<Pending> p(new Pending);
  p->link = this;
  for (uint64_t id : request.ownerIds) {
    // One id above 2147483647 refuses the whole search rather than being skipped. Nothing is
    // listed yet, so p simply frees itself.
    if (id > static_cast<uint64_t>(INT32_MAX)) return false;
    p->ownerIds.push_back(static_cast<int32_t>(id));
  }
  p->table = request.table;
  p->filter = request.filter;
  p->sort = request.sort;
  p->targetFilter = request.targetFilter;
  p->columns = request.columns;
  // The pointers are taken only after the strings are in their final place; adding a column later
  // could move them.
  for (const std::string& c : p->columns) p->columnNames.push_back(c.c_str());
  StorageSearchInput& in = p->search;
  in.tableId = p->table.c_str();
  in.fieldNames = p->columnNames.data();
  in.fieldCount = static_cast<int32_t>(p->columnNames.size());
  // Empty texts and an empty owner list are passed as null, not as pointers to nothing.
  in.filter = p->filter.empty() ? nullptr : p->filter.c_str();
  in.sort = p->sort.empty() ? nullptr : p->sort.c_str();
  in.offset = static_cast<int32_t>(request.offset);
  in.max = static_cast<int32_t>(request.maximum);
  in.targetFilter = p->targetFilter.empty() ? nullptr : p->targetFilter.c_str();
  in.surrounding = static_cast<int32_t>(request.surrounding);
  in.ownerIds = p->ownerIds.empty() ? nullptr : p->ownerIds.data();
  in.ownerIdCount = static_cast<int32_t>(p->ownerIds.size());
  in.cacheFlag = request.cache ? 1 : 0;
  p->searchDone = std::move(done);
  Pending* raw = p.get();
  {
    std::lock_guard<std::mutex> g(m_lock);
    // Listed before the service is called, so an answer that comes before the call returns still
    // finds its request in Finish.
    m_oPending.push_back(std::move(p));
  }
  // Once the start succeeds, raw may already have been answered and freed, so it is not touched
  // again.
  if (OnlineSvc::StorageSearchForRecords(storage, &raw->search, &SearchAnswered, raw)) return true;
  Finish(raw, nullptr, nullptr);
  return false;
}

bool COLS_StatsStorageLink::StorageGetRecordCount(const std::string& table, const std::string& filter,
                                                  CountDone done) {
  StorageInterface* storage = m_fnStorage ? m_fnStorage() : nullptr;
  if (!storage) return false;
  std::unique_ptr<Pending> p(new Pending);
  p->link = this;
  p->table = table;
  p->filter = filter;
  p->count.tableId = p->table.c_str();
  p->count.filter = p->filter.empty() ? nullptr : p->filter.c_str();
  p->countDone = std::move(done);
  Pending* raw = p.get();
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_oPending.push_back(std::move(p));
  }
  // Works as in the search: the request is already listed, and a failed start removes it without
  // calling the callback.
  if (OnlineSvc::StorageGetRecordCount(storage, &raw->count, &CountAnswered, raw)) return true;
  Finish(raw, nullptr, nullptr);
  return false;
}

}  // namespace OnlineSvc
