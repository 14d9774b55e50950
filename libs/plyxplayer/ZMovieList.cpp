/*
 * Edits the list of movies in the update buffer, so the render side's buffer stays as it is.
 * Insert picks the index from layer and placement, and CopyRenderToUpdate starts the update side
 * afresh from the entries being rendered.
 */
#include "libs/plyxplayer/ZMovieList.h"

bool CKD_ZMovieList::Insert(CKD_ZFlashFile* movie, int layer, int placement) {
  if (m_bBusy) return false;
  ORV::CGrowableArray<SEntry>& list = Update();
  const unsigned n = list.size();
  unsigned at = 0;
  // With layers 0, 1, 1, 2 in the list, a new layer 1 entry goes to index 1 for placement 1,
  // before its equals, and otherwise to index 3, after them. Layer 0 goes to the very front unless
  // placement is 2, layer 3 to the very end unless placement is 1.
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

bool CKD_ZMovieList::Remove(CKD_ZFlashFile* movie) {
  if (m_bBusy) return false;
  ORV::CGrowableArray<SEntry>& list = Update();
  for (unsigned i = 0; i < list.size(); ++i) {
    if (list[i].movie == movie) {
      list.erase(list.begin() + i);
      return true;
    }
  }
  return false;
}

bool CKD_ZMovieList::Contains(int buffer, const CKD_ZFlashFile* movie) const {
  const ORV::CGrowableArray<SEntry>& list = Buffer(buffer);
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i].movie == movie) return true;
  return false;
}

void CKD_ZMovieList::CopyRenderToUpdate() {
  ORV::CGrowableArray<SEntry>& update = Update();
  const ORV::CGrowableArray<SEntry>& render = Render();
  update.clear();
  update.reserve(render.size());
  for (unsigned i = 0; i < render.size(); ++i) update.push_back(render[i]);
}
