// What the extras screens share: the media category the player chose for
// the gallery to show, whether the gallery changed what is stored about
// the extras (new items seen), which makes leaving the extras save, and the
// extras menu's entry the player opened last, which the menu focuses again
// when he comes back to it from that entry's pages.
#pragma once

#include <cstdint>

namespace ExtrasState {

enum eCategory : int32_t {
  kNone = 0, kSponsorCar = 1, kSponsorPictures = 2, kSponsorVideos = 3, kRacePictures = 4, kUmbrellaGirls = 5,
  kVideos = 6, kCups = 7
};

int32_t GetMediaCategory();
void SetMediaCategory(int32_t category);
bool HaveExtrasChanged();
void SetExtrasChanged(bool changed);
// An entry of the extras menu (CVOS_ZVExtra::eButton), -1 for none: the
// menu then starts on its first entry.
int32_t GetLastEntry();
void SetLastEntry(int32_t entry);

}  // namespace ExtrasState
