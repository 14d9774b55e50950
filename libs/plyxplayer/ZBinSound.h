// CKD_ZBinSound: the reader of the sound records: DefineSound (a sound
// character named after a template of the movie's sound libraries),
// StartSound (plays it, never while the timeline seeks) and the stream
// head (stored as the movie's stream format). Bodies are outside input:
// envelopes and names are checked against their record first.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZBinBaseParserObj.h"

struct SKD_ZSoundInfo;

class CKD_ZBinSound : public CKD_ZBinBaseParserObj {
 public:
  using CKD_ZBinBaseParserObj::CKD_ZBinBaseParserObj;

  bool ReadTag(const SKD_ZTagRecord* record) override;
  // A new info object from [data, data + size), or null (reported) when
  // the record is short or memory ran out.
  static SKD_ZSoundInfo* ReadSoundInfo(const uint8_t* data, uint32_t size);

 private:
  void DefineSound(const SKD_ZTagRecord* record);
  void StartSound(const SKD_ZTagRecord* record);
  void StreamHead(const SKD_ZTagRecord* record);
};
