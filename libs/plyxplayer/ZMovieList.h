// TKD_ZDrawList: the double-buffered list of movies on screen, shared in
// form by the player and the 2D world. The update side changes buffer
// (index + 1) mod 2, the render side reads buffer index, where index is
// the render-sync job's. Entries are ordered by layer and placement; later
// entries are drawn over earlier ones. While the list is busy (being
// walked) insertions and removals are ignored.
#pragma once

#include <atomic>

#include "orv/GrowableArray.h"

class CKD_ZFlashFile;
class IDrawable2D;

template <class T>
class TKD_ZDrawList {
 public:
  struct SEntry {
    T* movie;
    int layer;
    int placement;
  };

  explicit TKD_ZDrawList(const std::atomic<int>* bufferIndex = nullptr) : m_pBufferIndex(bufferIndex) {}
  void BindIndex(const std::atomic<int>* bufferIndex) { m_pBufferIndex = bufferIndex; }

  int UpdateBuffer() const { return (Index() + 1) & 1; }
  int RenderBuffer() const { return Index() & 1; }
  ORV::CGrowableArray<SEntry>& Buffer(int b) { return m_aBuffers[b & 1]; }
  const ORV::CGrowableArray<SEntry>& Buffer(int b) const { return m_aBuffers[b & 1]; }
  ORV::CGrowableArray<SEntry>& Update() { return Buffer(UpdateBuffer()); }
  ORV::CGrowableArray<SEntry>& Render() { return Buffer(RenderBuffer()); }

  bool Insert(T* movie, int layer, int placement);
  bool Remove(T* movie);
  bool Contains(int buffer, const T* movie) const;
  void CopyRenderToUpdate();

  void SetBusy(bool busy) { m_bBusy = busy; }
  bool IsBusy() const { return m_bBusy; }

 private:
  int Index() const { return m_pBufferIndex ? m_pBufferIndex->load() : 0; }

  ORV::CGrowableArray<SEntry> m_aBuffers[2];
  bool m_bBusy = false;
  const std::atomic<int>* m_pBufferIndex;
};

template <class T>
bool TKD_ZDrawList<T>::Insert(T* movie, int layer, int placement) {
  if (m_bBusy) return false;
  ORV::CGrowableArray<typename TKD_ZDrawList<T>::SEntry>& list = Update();
  const unsigned n = list.size();
  unsigned at = 0;
  if (layer == 0) {
    if (placement == 2)
      while (at < n && list[at].layer <= 0) ++at;
  } else if (layer == 3) {
    at = n;
    if (placement == 1)
      while (at > 0 && list[at - 1].layer >= 3) --at;
  } else if (placement == 1) {
    while (at < n && list[at].layer < layer) ++at;
  } else {
    at = n;
    while (at > 0 && list[at - 1].layer > layer) --at;
  }
  return list.insert(list.begin() + at, SEntry{movie, layer, placement}) != nullptr;
}

template <class T>
bool TKD_ZDrawList<T>::Remove(T* movie) {
  if (m_bBusy) return false;
  ORV::CGrowableArray<typename TKD_ZDrawList<T>::SEntry>& list = Update();
  for (unsigned i = 0; i < list.size(); ++i) {
    if (list[i].movie == movie) {
      list.erase(list.begin() + i);
      return true;
    }
  }
  return false;
}

template <class T>
bool TKD_ZDrawList<T>::Contains(int buffer, const T* movie) const {
  const ORV::CGrowableArray<typename TKD_ZDrawList<T>::SEntry>& list = Buffer(buffer);
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i].movie == movie) return true;
  return false;
}

template <class T>
void TKD_ZDrawList<T>::CopyRenderToUpdate() {
  ORV::CGrowableArray<typename TKD_ZDrawList<T>::SEntry>& update = Update();
  const ORV::CGrowableArray<typename TKD_ZDrawList<T>::SEntry>& render = Render();
  update.clear();
  update.reserve(render.size());
  for (unsigned i = 0; i < render.size(); ++i) update.push_back(render[i]);
}

// The player's list of movies and the 2D world's list of drawables.
using CKD_ZMovieList = TKD_ZDrawList<CKD_ZFlashFile>;
using CKD_ZDrawableList = TKD_ZDrawList<IDrawable2D>;
