// CKD_ZMovieList: the double-buffered list of movies on screen, shared in
// form by the player and the 2D world. The update side changes buffer
// (index + 1) mod 2, the render side reads buffer index, where index is
// the render-sync job's. Entries are ordered by layer and placement; later
// entries are drawn over earlier ones. While the list is busy (being
// walked) insertions and removals are ignored.
#pragma once

#include <atomic>

#include "orv/GrowableArray.h"

class CKD_ZFlashFile;

class CKD_ZMovieList {
 public:
  struct SEntry {
    CKD_ZFlashFile* movie;
    int layer;
    int placement;
  };

  explicit CKD_ZMovieList(const std::atomic<int>* bufferIndex = nullptr) : m_pBufferIndex(bufferIndex) {}
  void BindIndex(const std::atomic<int>* bufferIndex) { m_pBufferIndex = bufferIndex; }

  int UpdateBuffer() const { return (Index() + 1) & 1; }
  int RenderBuffer() const { return Index() & 1; }
  ORV::CGrowableArray<SEntry>& Buffer(int b) { return m_aBuffers[b & 1]; }
  const ORV::CGrowableArray<SEntry>& Buffer(int b) const { return m_aBuffers[b & 1]; }
  ORV::CGrowableArray<SEntry>& Update() { return Buffer(UpdateBuffer()); }
  ORV::CGrowableArray<SEntry>& Render() { return Buffer(RenderBuffer()); }

  bool Insert(CKD_ZFlashFile* movie, int layer, int placement);
  bool Remove(CKD_ZFlashFile* movie);
  bool Contains(int buffer, const CKD_ZFlashFile* movie) const;
  void CopyRenderToUpdate();

  void SetBusy(bool busy) { m_bBusy = busy; }
  bool IsBusy() const { return m_bBusy; }

 private:
  int Index() const { return m_pBufferIndex ? m_pBufferIndex->load() : 0; }

  ORV::CGrowableArray<SEntry> m_aBuffers[2];
  bool m_bBusy = false;
  const std::atomic<int>* m_pBufferIndex;
};
