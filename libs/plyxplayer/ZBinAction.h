// CKD_ZBinAction: the reader of DoAction records (tag 12) and of the action
// lists inside button definitions. Each action code becomes an action
// object aimed at the timeline being read; timeline actions are queued on
// the movie, button actions appended to the button's list. Bodies are
// outside input: every field is checked against its record, and a code the
// player does not know ends the list with a report (its length is unknown,
// so nothing after it can be read safely).
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZBinBaseParserObj.h"

class CKD_ZAction;

class CKD_ZBinAction : public CKD_ZBinBaseParserObj {
 public:
  using CKD_ZBinBaseParserObj::CKD_ZBinBaseParserObj;

  bool ReadTag(const SKD_ZTagRecord* record) override;
  // Reads one action list from [data, data + size); with a list, appends
  // to it (a button's actions), else queues on the movie. Answers the bytes
  // consumed (up to and with the end code, or all when it is missing).
  uint32_t DoAction(const uint8_t* data, uint32_t size, CKD_ZAction** list);
  static void AddAction(CKD_ZAction* action, CKD_ZAction** list);
};
