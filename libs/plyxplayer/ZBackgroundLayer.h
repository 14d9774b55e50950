// The menus' background pages (the online pages' ground, a dialog's) are
// listed on a layer below 0 and stay under every page, whenever the page
// comes. A movie listed first on layer 0 would otherwise go under them:
// the lists put such a movie before everything else.
#pragma once

namespace ZBackgroundLayer {

constexpr int kLayer = -1;

// Moves an entry just listed first on layer 0 over the background pages
// that follow it, keeping the order of everything else.
template <class Entries, class T>
void LiftOver(Entries& list, const T* movie) {
  unsigned at = 0;
  while (at < list.size() && list[at].movie != movie) ++at;
  if (at >= list.size() || list[at].layer != 0) return;
  unsigned over = at;
  while (over + 1 < list.size() && list[over + 1].layer < 0) ++over;
  if (over == at) return;
  const auto entry = list[at];
  for (unsigned i = at; i < over; ++i) list[i] = list[i + 1];
  list[over] = entry;
}

}  // namespace ZBackgroundLayer
