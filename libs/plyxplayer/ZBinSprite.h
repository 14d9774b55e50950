// CKD_ZBinSprite: the reader of DefineSprite records (tag 39). The sprite's
// own records stay inside the record's body in the file buffer; its
// timeline is bounded by that body.
#pragma once

#include "libs/plyxplayer/ZBinBaseParserObj.h"

class CKD_ZBinSprite : public CKD_ZBinBaseParserObj {
 public:
  using CKD_ZBinBaseParserObj::CKD_ZBinBaseParserObj;
  bool ReadTag(const SKD_ZTagRecord* record) override;
};
