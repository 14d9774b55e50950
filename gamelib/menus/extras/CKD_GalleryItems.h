// The gallery's media: the items of one media category of the extras shop
// in list order, each with what opening it needs (its kind, its file, its
// title and a car's second text), and the selection the gallery hands to
// the viewer it opens (the picture list with the chosen index, the video,
// the car's two texts). The selection outlives the screens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/database/master/CDB_TextEntry.h"

class CDB_LockableItem;

struct SKD_GalleryItem {
  CDB_LockableItem* item = nullptr;
  int32_t kind = -2;
  const char* file = nullptr;  // null: the item names no file
  CDB_TextEntry title;
  CDB_TextEntry second;
};

// The category's items (none for an unknown category or without a shop).
std::vector<SKD_GalleryItem> KD_GalleryItems(int32_t category);

struct SKD_GallerySelection {
  int32_t selected = 0;
  std::vector<std::string> pictures;
  std::string video;
  CDB_TextEntry title;
  CDB_TextEntry second;

  // The selected picture's file, "" when the index is outside the list.
  const std::string& SelectedPicture() const;
};

SKD_GallerySelection& KD_GallerySelection();

// A file name the gallery may turn into a library or video name: letters,
// digits, "_" and "-", 1 to 48 characters. Names come from the shop's data.
bool KD_IsPlainMediaName(const char* name);
