// LZW decoder of compressed archive entries (format in MixFormat.h).
//
// Both forms keep their state between calls, so an entry is decoded piece
// by piece: each call asks for the next bytes. Malformed input never reads
// or writes out of bounds: a code beyond the next free code, a dictionary
// that would pass 4096 entries without a clear code, a string longer than
// the stack, a stream that does not start with a clear code, or input that
// ends before the end code stop the decoder with IsFailed() true.
#pragma once

#include <cstdint>

#include "gamelib/files/MixFormat.h"
#include "orv/FileSystem.h"

class CMixerRTLib;

class CLzwDecoderBase {
 public:
  CLzwDecoderBase();
  virtual ~CLzwDecoderBase() {}

  // Back to the construction state (decoding restarts from the first code).
  void Reset();
  bool IsFailed() const { return m_bFailed; }
  bool IsEnded() const { return m_bEnded; }
  const char* GetError() const { return m_pszError; }

 protected:
  // Runs the decoder until wanted bytes are written, the end code or an
  // error; answers the bytes written by this call.
  uint32_t Run(uint8_t* output, uint32_t wanted);
  // Moves the unread input to the buffer start and reads more after it.
  virtual void Refill() = 0;

  int32_t GetCode();  // -1 when the input ran out
  int Step();
  // Decodes ordinary codes while their input is in the window (8 bytes on)
  // and their strings fit the output whole; leaves clear and end codes,
  // damage, refills and strings cut by the output to Step.
  void FastSteps();
  void Fail(const char* message);
  void AddEntry();
  // Literals have length 1 (set by the constructor).
  uint32_t StringLength(uint32_t code) const { return m_aLength[code]; }

  struct SDictEntry {
    uint16_t m_uPrefix;
    uint8_t m_uSuffix;
  };
  SDictEntry m_aDict[kLzwMaxCodes];
  uint16_t m_aLength[kLzwMaxCodes];  // string length of each entry (fast path)
  // Where each entry's string was last written, counted in bytes output
  // since the decoder started: an entry whose bytes lie in the current
  // call's output is copied from there instead of walking its prefixes.
  int64_t m_aPosition[kLzwMaxCodes];
  int64_t m_iTotalOut;  // bytes output by earlier calls
  int64_t m_iCallBase;  // m_iTotalOut when the current call began
  int64_t m_iPrevPos;   // output position of the old code's string
  int64_t m_iCurPos;    // output position of the string being written
  uint32_t m_uInputConsumed;
  uint32_t m_uInputLimit;
  uint32_t m_uOutputWanted;
  uint32_t m_uOutputCount;
  uint8_t* m_pOutput;
  uint32_t m_uState;  // 0 before the first call, 1 running, 2 string cut off by a full output
  uint32_t m_uCode;
  uint32_t m_uOldCode;
  uint32_t m_uIncoming;
  uint32_t m_uNextFree;
  uint32_t m_uLimit;
  uint32_t m_uWidth;
  uint64_t m_uBitPos;  // in the input buffer (64 bits: a memory input may pass 512 MB)
  uint8_t m_aStack[kLzwStackSize];
  uint32_t m_uDepth;
  uint8_t m_uFirstByte;
  bool m_bCleared;  // a clear code was seen
  bool m_bEnded;
  bool m_bFailed;
  const char* m_pszError;
  // Input window: m_uInputValid bytes of m_pInput are data.
  uint8_t* m_pInput;
  uint32_t m_uInputCapacity;
  uint32_t m_uInputValid;
};

// Decodes while an archive stream is read, pulling input from the archive
// (or an engine file) in refills of at most 1 KB.
class CLzwDecoder : public CLzwDecoderBase {
 public:
  CLzwDecoder();
  uint32_t Decode(void* output, uint32_t storedSize, uint32_t wanted, ORV::GFile* file, CMixerRTLib* archive);

 protected:
  void Refill() override;

 private:
  uint32_t ReadInput(uint8_t* destination, uint32_t n);

  static constexpr uint32_t kBufferSize = 1024;
  uint8_t m_aBuffer[kBufferSize + 4];
  ORV::GFile* m_pFile;
  CMixerRTLib* m_pArchive;
};

// Decodes a whole entry whose compressed bytes are already in memory.
class CLzwMemDecoder : public CLzwDecoderBase {
 public:
  uint32_t Decode(void* output, uint32_t wanted, const void* input, uint32_t inputSize);

 protected:
  void Refill() override {}
};
