// CKD_ZBinBaseParserObj: base of the record readers of the movie parser.
// The parser offers each record to its readers in a fixed order; the first
// whose ReadTag answers true has taken it. A reader that finds its record
// malformed calls CKD_ZBinParser::MarkBroken, which ends the timeline as
// its end record would.
#pragma once

#include <cstdint>

class CKD_ZBinParser;
class CKD_ZFlashFile;

// One record as the readers see it; the body lies inside the file buffer
// and `length` bytes of it are there.
struct SKD_ZTagRecord {
  uint16_t tag = 0;
  uint32_t length = 0;
  const uint8_t* body = nullptr;
};

class CKD_ZBinBaseParserObj {
 public:
  CKD_ZBinBaseParserObj(CKD_ZBinParser* parser, CKD_ZFlashFile* movie) : m_poParser(parser), m_poMovie(movie) {}
  virtual ~CKD_ZBinBaseParserObj() {}
  virtual bool ReadTag(const SKD_ZTagRecord* /*record*/) { return false; }

 protected:
  CKD_ZBinParser* m_poParser;
  CKD_ZFlashFile* m_poMovie;
};
