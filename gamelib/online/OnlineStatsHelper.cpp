/*
 * Drives a queue of statistics reads with two flags. Queue starts a read when nothing is ahead of
 * it, Update keeps the reader going, and ReadResultCallback finishes the front read and starts the
 * next. While m_bReading is set, the front of the queue is the read under way; Cancel trades that
 * flag for m_bDropAnswer, which holds the queue until the unwanted answer has come.
 */
#include "gamelib/online/OnlineStatsHelper.h"

#include "gamelib/online/OnlineLog.h"

namespace ONLINE {

OnlineStatsHelper::OnlineStatsHelper(std::unique_ptr<NET::CNetStatsManagerBase> reader)
    : m_pReader(std::move(reader)) {}

OnlineStatsHelper::~OnlineStatsHelper() {
  if (m_pReader) m_pReader->SetHandler(nullptr);
}

void OnlineStatsHelper::SetReader(std::unique_ptr<NET::CNetStatsManagerBase> reader) {
  // Queue and flags describe reads of the old reader, which the assignment below destroys, so they
  // are cleared first.
  Reset();
  m_pReader = std::move(reader);
}

void OnlineStatsHelper::Queue(const StatsReadingHelperPtr& helper) {
  if (!helper) return;
  m_oQueue.push_back(helper);
  if (m_oQueue.size() == 1 && !m_bDropAnswer) StartFront();
}

void OnlineStatsHelper::StartFront() {
  while (!m_oQueue.empty()) {
    StatsReadingHelperPtr front = m_oQueue.front();
    if (m_pReader) {
      front->SetLocalProfileId(m_uLocalProfileId);
      // Set before Read, because ReadResultCallback ignores an answer that comes while this is
      // false.
      m_bReading = true;
      m_pReader->Read(front->BuildReadRequest(), this);
      return;
    }
    // No reader: the read fails as a failed answer would.
    OnlineLog("OnlineStatsHelper: no statistics reader, the read fails\n");
    if (OnlineGameStatsContainerBase* c = front->GetContainer()) c->Clear();
    m_oQueue.pop_front();
    NotifyListeners(kReadDone, 1);
  }
}

bool OnlineStatsHelper::IsQueued(const StatsReadingHelperPtr& helper) const {
  for (const StatsReadingHelperPtr& h : m_oQueue)
    if (h == helper) return true;
  return false;
}

void OnlineStatsHelper::Update(float dt) {
  // A cancelled read is still updated: its answer is what starts the reads waiting behind it.
  if (m_pReader && (m_bReading || m_bDropAnswer)) m_pReader->Update(dt);
}

void OnlineStatsHelper::Cancel(const StatsReadingHelperPtr& helper) {
  if (!helper) return;
  for (auto it = m_oQueue.begin(); it != m_oQueue.end();) {
    if (*it != helper) {
      ++it;
      continue;
    }
    // With A, A, B queued and the first A being read, cancelling A sets the drop flag once; the
    // second A then finds m_bReading clear and is just erased, leaving B to wait.
    if (it == m_oQueue.begin() && m_bReading) {
      m_bReading = false;
      m_bDropAnswer = true;
    }
    it = m_oQueue.erase(it);
  }
}

void OnlineStatsHelper::Reset() {
  m_oQueue.clear();
  m_bReading = false;
  m_bDropAnswer = false;
}

void OnlineStatsHelper::ReadResultCallback(int result, const NET::CStatsTable* table, uint32_t count) {
  if (m_bDropAnswer) {
    m_bDropAnswer = false;
    if (!m_oQueue.empty()) StartFront();
    return;
  }
  if (!m_bReading || m_oQueue.empty()) return;
  m_bReading = false;
  StatsReadingHelperPtr front = m_oQueue.front();
  // A table without rows counts as a failure too, so listeners get 1 and the container is emptied.
  const bool failed = result != 0 || !table || count == 0;
  if (failed) {
    if (OnlineGameStatsContainerBase* c = front->GetContainer()) c->Clear();
  } else {
    front->OnReadComplete(*table);
  }
  m_oQueue.pop_front();
  NotifyListeners(kReadDone, failed ? 1 : 0);
  if (!m_oQueue.empty()) StartFront();
}

}  // namespace ONLINE
