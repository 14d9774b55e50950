// CKD_ZBinText: the movie parser's reader of text definitions: DefineText
// and DefineText2 (static texts: text records naming dictionary keys and
// fonts) and DefineEditText (text fields). Movies carry no glyphs and no
// literal strings: a text names a key of the movie's dictionary and a menu
// font by name.
#pragma once

#include "libs/plyxplayer/ZBinBaseParserObj.h"

class CMwfCursor;

class CKD_ZBinText : public CKD_ZBinBaseParserObj {
 public:
  using CKD_ZBinBaseParserObj::CKD_ZBinBaseParserObj;
  bool ReadTag(const SKD_ZTagRecord* record) override;

  static constexpr unsigned kMaxName = 127;
  // A length-prefixed string cut to kMaxName characters (reported) into
  // out; the cursor moves by the stored length. False when malformed.
  static bool ReadString(CMwfCursor& cursor, char* out);

 private:
  void DefineText(const SKD_ZTagRecord* record);
  void DefineEditText(const SKD_ZTagRecord* record);
};
