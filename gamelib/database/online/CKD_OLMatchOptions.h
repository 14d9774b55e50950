// CKD_OLMatchOptions: the room options of an online race, as a block of 17
// words (-1 meaning "any") with a second block of defaults that Reset puts
// back. CKD_OLChampMatchOptions adds two words for championships.
#pragma once

#include <cstdint>

class CKD_AbsXmlElement;

class CKD_OLMatchOptions {
 public:
  static constexpr int kWords = 17;
  enum EWord {
    WORD_GAME_STYLE = 2,
    WORD_LAPS = 4,
    WORD_MAX_LAPS = 5,
    WORD_MIN_LAPS = 6,
    WORD_WEATHER = 7,
    WORD_MAX_PLAYERS = 8,
    WORD_MIN_FRIENDS = 9,
    WORD_FORCE_MT = 10,
    WORD_FORCE_COCKPIT = 11,
    WORD_COLLISIONS = 12,
    WORD_RACES = 13,
    WORD_QUAL_TIME = 14,
  };

  CKD_OLMatchOptions();
  virtual ~CKD_OLMatchOptions();
  virtual void Reset();
  // Each value goes into both blocks.
  void ReadXML(CKD_AbsXmlElement* element);

  int32_t m_aiCurrent[kWords];
  int32_t m_aiDefault[kWords];
};

class CKD_OLChampMatchOptions : public CKD_OLMatchOptions {
 public:
  void Reset() override;
  int32_t m_aiExtra[2] = {-1, -1};
};
