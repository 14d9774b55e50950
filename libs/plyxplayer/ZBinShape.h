// CKD_ZBinShape: the reader of DefineShape records (tags 2, 22 and 32, read
// alike) and of DefineBits (tag 6). Bodies are outside input: every count
// of styles, gradient entries and shape records is checked against the
// bytes left before anything is allocated, and a shape record list that
// runs past its record ends there.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZBinBaseParserObj.h"

class CMwfCursor;
class CKD_ZShape;
class CKD_ZStyleChangeRecord;
struct SKD_ZFillStyle;
struct SKD_ZLineStyle;

class CKD_ZBinShape : public CKD_ZBinBaseParserObj {
 public:
  using CKD_ZBinBaseParserObj::CKD_ZBinBaseParserObj;
  bool ReadTag(const SKD_ZTagRecord* record) override;

 private:
  void DefineShape(const SKD_ZTagRecord* record);
  void Bitmap(const SKD_ZTagRecord* record);
  bool ReadFillStyles(CMwfCursor& c, SKD_ZFillStyle** out, uint16_t* count);
  bool ReadLineStyles(CMwfCursor& c, SKD_ZLineStyle** out, uint16_t* count);
  bool ReadFillStyle(CMwfCursor& c, SKD_ZFillStyle& style);
  CKD_ZStyleChangeRecord* StyleChangedRecord(CMwfCursor& c, uint8_t flags);
};
