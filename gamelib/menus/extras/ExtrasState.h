// What the extras screens share: the media category the player chose for
// the gallery to show, and whether the gallery changed what is stored about
// the extras (new items seen), which makes leaving the extras save.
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

}  // namespace ExtrasState
