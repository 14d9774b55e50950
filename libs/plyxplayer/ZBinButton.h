// CKD_ZBinButton: the movie parser's reader of buttons: DefineButton,
// DefineButton2 (records with colour transforms, conditional actions) and
// DefineButtonSound. Action bytes are kept as ranges of the file buffer
// for the action reader.
#pragma once

#include "libs/plyxplayer/ZBinBaseParserObj.h"

class CKD_ZButton;
class CMwfCursor;

class CKD_ZBinButton : public CKD_ZBinBaseParserObj {
 public:
  using CKD_ZBinBaseParserObj::CKD_ZBinBaseParserObj;
  bool ReadTag(const SKD_ZTagRecord* record) override;

 private:
  void DefineButton(const SKD_ZTagRecord* record, bool second);
  void DefineButtonSound(const SKD_ZTagRecord* record);
  // False when the records run past the body.
  bool ButtonRecords(CMwfCursor& cursor, CKD_ZButton* button, bool second);
};
