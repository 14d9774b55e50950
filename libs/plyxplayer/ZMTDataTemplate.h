// TKD_MTDataTemplate: the two-copy buffer through which the update side
// hands per-frame data to the render side without a lock. The update side
// always fills the copy assigned to the next phase and the render side
// reads the one assigned to the current phase; the player's
// synchronisation job flips the phase between the two while neither runs.
// So a copy is never written and read in the same frame, several writes in
// one frame land in one copy, and a frame without a write leaves the render
// side on the last complete copy.
//
// TKD_ZMTDataTemplate is the same buffer for widgets of a movie: its phase
// is the movie player's buffer index, given when the widget binds.
#pragma once

#include <atomic>

template <class T>
class TKD_MTDataTemplate {
 public:
  TKD_MTDataTemplate() = default;
  explicit TKD_MTDataTemplate(const std::atomic<int>* phase) : m_pPhase(phase) {}
  virtual ~TKD_MTDataTemplate() {}
  TKD_MTDataTemplate(const TKD_MTDataTemplate&) = delete;
  TKD_MTDataTemplate& operator=(const TKD_MTDataTemplate&) = delete;

  void SetPhase(const std::atomic<int>* phase) { m_pPhase = phase; }
  const std::atomic<int>* GetPhase() const { return m_pPhase; }

  // Update side: the copy to fill now; *isNew says it was taken afresh
  // this frame (and holds whatever it held two writes ago).
  T& GetWriteBuffer(bool* isNew = nullptr) {
    const int w = (Phase() + 1) & 1;
    ++m_iWriteSequence;
    if (m_aiAssigned[w] != -1) {
      if (isNew) *isNew = false;
      return m_aBuffers[m_aiAssigned[w]];
    }
    m_iLastWritten = (m_iLastWritten + 1) & 1;
    m_aiAssigned[w] = m_iLastWritten;
    m_aiStamps[w] = m_iWriteSequence;
    if (isNew) *isNew = true;
    return m_aBuffers[m_iLastWritten];
  }

  // As GetWriteBuffer, a newly taken copy first receiving the other one.
  T& GetWriteBufferCopied() {
    bool isNew = false;
    T& copy = GetWriteBuffer(&isNew);
    if (isNew) copy = m_aBuffers[(m_iLastWritten + 1) & 1];
    return copy;
  }

  // Render side: the copy to draw now.
  T& GetReadBuffer() {
    const int p = Phase() & 1;
    const int r = m_aiAssigned[p];
    if (r != -1) {
      m_aiAssigned[p] = -1;
      if (m_aiStamps[p] >= m_iLastReadStamp) {
        m_iReadIndex = r;
        m_iLastReadStamp = m_aiStamps[p];
      }
    }
    return m_aBuffers[m_iReadIndex];
  }

  // Both copies, for set-up and tear-down while no side runs.
  T& GetBuffer(int index) { return m_aBuffers[index & 1]; }

 private:
  int Phase() const { return m_pPhase ? m_pPhase->load(std::memory_order_acquire) : 0; }

  T m_aBuffers[2] = {};
  int m_aiAssigned[2] = {-1, -1};
  int m_aiStamps[2] = {0, 0};
  int m_iWriteSequence = 0;
  int m_iLastWritten = 0;
  int m_iReadIndex = 0;
  int m_iLastReadStamp = 0;
  const std::atomic<int>* m_pPhase = nullptr;
};

template <class T>
class TKD_ZMTDataTemplate : public TKD_MTDataTemplate<T> {
 public:
  TKD_ZMTDataTemplate() = default;
  // The movie player's buffer index (CKD_ZPlayer::GetBufferIndexPointer).
  void BindToPlayer(const std::atomic<int>* bufferIndex) { this->SetPhase(bufferIndex); }
};
