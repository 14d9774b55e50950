// CKD_ZBinDisplayList: the reader of the display-list records of a
// timeline: ShowFrame (1), PlaceObject (4), RemoveObject (5), PlaceObject2
// (26) and RemoveObject2 (28). The timeline it acts on is the parser's
// current one: the main timeline places top-level objects, a sprite's
// timeline places children of the sprite instance being advanced.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZBinBaseParserObj.h"

class CKD_ZDisplayList;
class CKD_ZPlacedObj;

class CKD_ZBinDisplayList : public CKD_ZBinBaseParserObj {
 public:
  // Sprite instances nest at most this deep (a movie whose sprites place
  // each other without end stops there).
  static constexpr int kMaxNesting = 32;

  using CKD_ZBinBaseParserObj::CKD_ZBinBaseParserObj;
  bool ReadTag(const SKD_ZTagRecord* record) override;
  // Creates the sprite timeline state of a new instance of a sprite (one a
  // timeline places, or one a button's look shows).
  static void CreateBookMark(CKD_ZPlacedObj* object);

 private:
  bool TimelineParent(CKD_ZPlacedObj** parent);
  CKD_ZPlacedObj* PlaceNew(CKD_ZDisplayList* list, CKD_ZPlacedObj* parent, uint16_t id, uint16_t depth);
  void Finish(CKD_ZPlacedObj* object);
  void PlaceObject(const SKD_ZTagRecord* record);
  void PlaceObject2(const SKD_ZTagRecord* record);
  void RemoveObject(uint16_t depth);
};
