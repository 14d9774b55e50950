// ONLINE::OnlineStatsHelper: the online manager's queue of leaderboard
// reads. Reads run one at a time through the statistics reader; each
// answer goes to the helper at the front, which leaves the queue, and the
// next read starts. Listeners hear (1, failed) after every read. A read
// cancelled while the reader works on it is forgotten: its answer, when it
// comes, is dropped, and the next read waits for it (the reader runs one
// read at a time).
#pragma once

#include <deque>
#include <memory>

#include "gamelib/net/matchmaking/CNetStatsManagerBase.h"
#include "gamelib/online/EloStatsHelper.h"
#include "libs/genericlib/IObject.h"

namespace ONLINE {

class OnlineStatsHelper : public IObject, public NET::CStatsCallbackHandler {
 public:
  static constexpr int32_t kReadDone = 1;

  // reader: the statistics reader (owned; null: every read fails at once).
  explicit OnlineStatsHelper(std::unique_ptr<NET::CNetStatsManagerBase> reader = nullptr);
  ~OnlineStatsHelper() override;

  void SetReader(std::unique_ptr<NET::CNetStatsManagerBase> reader);
  NET::CNetStatsManagerBase* GetReader() const { return m_pReader.get(); }
  // The player the page-around-me reads centre on.
  void SetLocalProfileId(uint64_t id) { m_uLocalProfileId = id; }
  void Queue(const StatsReadingHelperPtr& helper);
  void Update(float dt);
  bool IsWorking() const { return m_pReader && m_pReader->IsWorking(); }
  size_t GetQueued() const { return m_oQueue.size(); }
  bool IsQueued(const StatsReadingHelperPtr& helper) const;
  // Forgets queued reads (logout); an answer still on its way is dropped.
  void Reset();
  // Takes the helper's read out of the queue; listeners hear nothing of it.
  void Cancel(const StatsReadingHelperPtr& helper);

  void ReadResultCallback(int result, const NET::CStatsTable* table, uint32_t count) override;

 private:
  void StartFront();

  std::unique_ptr<NET::CNetStatsManagerBase> m_pReader;
  std::deque<StatsReadingHelperPtr> m_oQueue;
  uint64_t m_uLocalProfileId = 0;
  bool m_bReading = false;
  // The reader still works on a cancelled read.
  bool m_bDropAnswer = false;
};

}  // namespace ONLINE
