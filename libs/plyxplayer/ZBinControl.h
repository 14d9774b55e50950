// CKD_ZBinControl: the reader of the movie's control records: the
// background colour (tag 9), frame labels (tag 43, raised through the
// parser) and export names (tag 56).
#pragma once

#include "libs/plyxplayer/ZBinBaseParserObj.h"

class CKD_ZBinControl : public CKD_ZBinBaseParserObj {
 public:
  using CKD_ZBinBaseParserObj::CKD_ZBinBaseParserObj;
  bool ReadTag(const SKD_ZTagRecord* record) override;

 private:
  void ExportAssets(const SKD_ZTagRecord* record);
};
