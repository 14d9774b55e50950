// OnlineSvc::COLS_StatsStorageLink: the leaderboard reader's storage
// (NET::IStatsStorage) over the storage service of the online-service
// system, and the worker task that runs the reader's steps on the
// online-service worker. A search's values reach the reader typed as the
// storage answers them (integers of any width, floats, texts); every
// request keeps what it sent until its answer, and the link keeps the
// requests it started until it goes.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "gamelib/net/matchmaking/COLS_Stats.h"
#include "gamelib/net/matchmaking/IStatsStorage.h"
#include "gamelib/onlineservices/IOLS_Task.h"

namespace OnlineSvc {

class COLS_System;
struct StorageInterface;

class COLS_StatsStorageLink : public NET::IStatsStorage, public IOLS_Task {
 public:
  // The storage the requests go to, looked up at each request (the
  // system's appears with its login).
  using StorageSource = std::function<StorageInterface*()>;

  explicit COLS_StatsStorageLink(StorageSource storage);
  // Over the system's storage; the reader's steps run as one of its tasks
  // once a reader is attached.
  explicit COLS_StatsStorageLink(COLS_System* system);
  ~COLS_StatsStorageLink() override;
  COLS_StatsStorageLink(const COLS_StatsStorageLink&) = delete;
  COLS_StatsStorageLink& operator=(const COLS_StatsStorageLink&) = delete;

  // The reader whose worker step Update runs. Null detaches it: a pass
  // under way ends first, and answers on their way are dropped (detach
  // before the reader goes; keep the link until the storage has shut).
  void Attach(NET::COLS_Stats* reader);

  bool StorageSearchForRecords(const NET::StatsSearchRequest& request, SearchDone done) override;
  bool StorageGetRecordCount(const std::string& table, const std::string& filter, CountDone done) override;
  // One worker pass: the attached reader's step.
  int Update() override;

  struct Pending;
  // Ends a request (its answer's callbacks).
  void Finish(Pending* pending, SearchDone* search, CountDone* count);

 private:

  StorageSource m_fnStorage;
  COLS_System* m_poSystem = nullptr;
  NET::COLS_Stats* m_poReader = nullptr;
  bool m_bTaskAdded = false;
  std::mutex m_readerLock;
  std::mutex m_lock;
  std::list<std::unique_ptr<Pending>> m_oPending;
};

}  // namespace OnlineSvc
