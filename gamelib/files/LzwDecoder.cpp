// LZW decoder of compressed archive entries.
#include "gamelib/files/LzwDecoder.h"

#include <algorithm>
#include <cstring>

#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/MixArchive.h"

namespace {
// Indexed by code width: entry w keeps the low w bits. Widths run from 9 to 12, so the entries
// below 9 are not used.
constexpr uint32_t kMasks[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 511, 1023, 2047, 4095};
}

CLzwDecoderBase::CLzwDecoderBase() {
  // Literal lengths are set once here. Reset leaves them alone, and new entries are written from
  // kLzwFirstCode upwards.
  for (uint32_t i = 0; i < kLzwMaxCodes; ++i) m_aLength[i] = i < 256 ? 1 : 0;
  Reset();
}

void CLzwDecoderBase::Reset() {
  m_uInputConsumed = 0;
  m_uInputLimit = 0;
  m_uOutputWanted = 0;
  m_uOutputCount = 0;
  m_pOutput = nullptr;
  // State 0 makes the next Decode take its input afresh; until then a decoder keeps the input size
  // of its first call.
  m_uState = 0;
  m_uCode = 0;
  m_uOldCode = kLzwClear;
  m_uIncoming = 0;
  m_uNextFree = kLzwFirstCode;
  m_uLimit = 512;
  m_uWidth = 9;
  m_uBitPos = 0;
  m_uDepth = 0;
  m_uFirstByte = 0;
  m_bCleared = false;
  m_bEnded = false;
  m_bFailed = false;
  m_pszError = nullptr;
  m_pInput = nullptr;
  m_uInputCapacity = 0;
  m_uInputValid = 0;
  m_iTotalOut = 0;
  m_iCallBase = 0;
  // -1 lies below every call's base, so it stands for a string with no usable position in the
  // output.
  m_iPrevPos = -1;
  m_iCurPos = -1;
}

// Only the first message is kept and reported. The flag stays set until Reset, and Run then
// answers 0.
void CLzwDecoderBase::Fail(const char* message) {
  if (!m_bFailed) {
    m_bFailed = true;
    m_pszError = message;
    GameFiles::Report("LZW: %s", message);
  }
}

// Codes are packed from the lowest bit up. At bit position 9 with width 9, the code starts at bit
// 1 of byte 1, so v is shifted right by 1 and masked with 511. When the input is too short, the
// position does not move.
int32_t CLzwDecoderBase::GetCode() {
  uint64_t bytePos = m_uBitPos / 8;
  uint32_t unread = m_uInputValid > bytePos ? static_cast<uint32_t>(m_uInputValid - bytePos) : 0;
  // A code takes at most 7 + 12 = 19 bits from its first byte, so three bytes always hold it;
  // refilling below five keeps enough at hand. Refill moves the data, which is why the position
  // and the unread count are worked out again.
  if (unread < 5 && m_uInputConsumed < m_uInputLimit) {
    Refill();
    bytePos = m_uBitPos / 8;
    unread = m_uInputValid > bytePos ? static_cast<uint32_t>(m_uInputValid - bytePos) : 0;
  }
  uint32_t bit = static_cast<uint32_t>(m_uBitPos % 8);
  if (bit + m_uWidth > static_cast<uint64_t>(unread) * 8) return -1;
  uint32_t v;
  if (unread >= 3) {
    const uint8_t* p = m_pInput + bytePos;
    v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
  } else {
    v = m_pInput[bytePos];
    if (unread > 1) v |= static_cast<uint32_t>(m_pInput[bytePos + 1]) << 8;
  }
  m_uBitPos += m_uWidth;
  return static_cast<int32_t>((v >> bit) & kMasks[m_uWidth]);
}

// Handles one code, or finishes a string cut off by the previous call. Answers 1 to go on and 0 to
// stop, which may mean a full output, the end code or a failure; the flags tell which.
int CLzwDecoderBase::Step() {
  if (m_uState != 2) {
    int32_t code = GetCode();
    if (code < 0) {
      Fail("code stream ends before its end code");
      return 0;
    }
    if (static_cast<uint32_t>(code) == kLzwEnd) {
      m_bEnded = true;
      return 0;
    }
    // A clear code restarts the dictionary at nine bits, and the literal after it is written at
    // once. No entry is added for that literal because there is no earlier string to extend.
    if (static_cast<uint32_t>(code) == kLzwClear) {
      m_uWidth = 9;
      m_uLimit = 512;
      m_uNextFree = kLzwFirstCode;
      m_bCleared = true;
      code = GetCode();
      if (code < 0) {
        Fail("code stream ends before its end code");
        return 0;
      }
      if (static_cast<uint32_t>(code) == kLzwEnd) {
        m_bEnded = true;
        return 0;
      }
      if (code > 255) {
        Fail("a clear code is not followed by a literal");
        return 0;
      }
      m_uCode = static_cast<uint32_t>(code);
      m_uOldCode = m_uCode;
      m_uFirstByte = static_cast<uint8_t>(code);
      m_iPrevPos = m_iCallBase + m_uOutputCount;
      m_pOutput[m_uOutputCount++] = m_uFirstByte;
      if (m_uOutputCount == m_uOutputWanted) {
        m_uState = 1;
        return 0;
      }
      return 1;
    }
    if (!m_bCleared) {
      Fail("code stream does not start with a clear code");
      return 0;
    }
    if (static_cast<uint32_t>(code) > m_uNextFree) {
      Fail("code beyond the next free code");
      return 0;
    }
    // Each string accepted below ends in AddEntry, which writes at m_uNextFree, so a full
    // dictionary must stop here. Clear and end codes were handled above and still work when it is
    // full.
    if (m_uNextFree >= kLzwMaxCodes) {
      Fail("dictionary full without a clear code");
      return 0;
    }
    m_uIncoming = static_cast<uint32_t>(code);
    uint32_t c = static_cast<uint32_t>(code);
    // The code may name the entry about to be made. Its string is then the old one plus its own
    // first byte: after "ab" it is "aba", one byte longer.
    const bool repeat = c == m_uNextFree;
    const uint32_t length = repeat ? StringLength(m_uOldCode) + 1 : StringLength(c);
    m_iCurPos = m_iCallBase + m_uOutputCount;
    if (m_uOutputCount + length <= m_uOutputWanted) {
      // The whole string fits: copy it from where it was last written in
      // this call's output, or write it backwards from its prefixes.
      uint8_t* dst = m_pOutput + m_uOutputCount;
      // An entry's string is the old string plus the byte written right after it, so it lies in
      // one piece at the recorded position. Only positions in this call's output can be read,
      // since the caller may have given another buffer before.
      int64_t from = repeat ? m_iPrevPos : (c > 255 ? m_aPosition[c] : -1);
      if (from >= m_iCallBase) {
        const uint8_t* src = m_pOutput + (from - m_iCallBase);
        if (repeat) {
          // Must copy forwards a byte at a time: with "ab" at 10 and dst at 12, the third byte is
          // read from 12, which the first step has just written.
          for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];  // overlaps by one byte
        } else {
          std::memcpy(dst, src, length);
        }
        c = dst[0];
      } else {
        // The prefix chain yields the last byte first, so the string is filled from its end.
        uint8_t* p = dst + length - 1;
        if (repeat) {
          *p-- = m_uFirstByte;
          c = m_uOldCode;
        }
        while (c > 255) {
          *p-- = m_aDict[c].m_uSuffix;
          c = m_aDict[c].m_uPrefix;
        }
        *p = static_cast<uint8_t>(c);
      }
      m_uCode = c;
      m_uFirstByte = static_cast<uint8_t>(c);
      m_uOutputCount += length;
      AddEntry();
      if (m_uOutputCount == m_uOutputWanted) return 0;
      return 1;
    }
    if (c == m_uNextFree) {
      // The string, string, first byte case.
      c = m_uOldCode;
      // The stack is emptied from the top, so the string's last byte has to be pushed first.
      m_aStack[m_uDepth++] = m_uFirstByte;
    }
    while (c > 255) {
      // Stopping one short of the stack size leaves room for the literal pushed after the loop.
      if (m_uDepth >= kLzwStackSize - 1 || c >= m_uNextFree) {
        Fail("string longer than the decoder stack");
        return 0;
      }
      m_aStack[m_uDepth++] = m_aDict[c].m_uSuffix;
      c = m_aDict[c].m_uPrefix;
    }
    m_uCode = c;
    m_uFirstByte = static_cast<uint8_t>(c);
    m_aStack[m_uDepth++] = m_uFirstByte;
  }
  // Emit the pending string.
  while (m_uDepth > 0) {
    m_pOutput[m_uOutputCount++] = m_aStack[--m_uDepth];
    if (m_uOutputCount == m_uOutputWanted) {
      // The entry is not added yet, even if the stack has just run empty. The next call enters in
      // state 2, reads no new code, writes what is left and only then adds the entry.
      m_uState = 2;
      return 0;
    }
  }
  AddEntry();
  return 1;
}

namespace {

// Copies a string of n (>= 1) bytes from an earlier place in the output,
// writing exactly [dst, dst + n). Either src + n <= dst, or dst - src >= 16
// (a string that repeats the one just before it): every chunk then reads
// bytes already in place.
inline void CopyString(uint8_t* dst, const uint8_t* src, uint32_t n) {
  // Whole 16-byte chunks are followed by one that ends exactly at n and may overlap them: for n =
  // 20 they cover bytes 0 to 15 and 4 to 19. The shorter cases use two overlapping moves in the
  // same way, with both loads done before the first store.
  if (n >= 16) {
    for (uint32_t i = 0; i + 16 <= n; i += 16) __builtin_memcpy(dst + i, src + i, 16);
    __builtin_memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    uint64_t a, b;
    __builtin_memcpy(&a, src, 8);
    __builtin_memcpy(&b, src + n - 8, 8);
    __builtin_memcpy(dst, &a, 8);
    __builtin_memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    __builtin_memcpy(&a, src, 4);
    __builtin_memcpy(&b, src + n - 4, 4);
    __builtin_memcpy(dst, &a, 4);
    __builtin_memcpy(dst + n - 4, &b, 4);
  } else {
    for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

}  // namespace

void CLzwDecoderBase::FastSteps() {
  // A string cut off by a full output must be finished by Step first, and before a clear code
  // there is no old code to extend.
  if (m_uState != 1 || !m_bCleared) return;
  uint8_t* const out = m_pOutput;
  const uint32_t wanted = m_uOutputWanted;
  const int64_t callBase = m_iCallBase;
  const uint8_t* const in = m_pInput;
  const uint64_t valid = m_uInputValid;
  uint32_t count = m_uOutputCount;
  uint64_t bitPos = m_uBitPos;
  uint32_t width = m_uWidth, limit = m_uLimit, nextFree = m_uNextFree, oldCode = m_uOldCode;
  uint32_t mask = (1u << width) - 1u;
  uint8_t firstByte = m_uFirstByte;
  int64_t prevPos = m_iPrevPos;
  // The window load reads eight bytes at once, so the last few bytes of the input are left to
  // Step. The window is taken in the machine's byte order, which fits the packing of the codes on
  // a little-endian machine.
  while ((bitPos >> 3) + 8 <= valid && nextFree < kLzwMaxCodes) {
    uint64_t window;
    std::memcpy(&window, in + (bitPos >> 3), 8);
    const uint32_t code = static_cast<uint32_t>(window >> (bitPos & 7u)) & mask;
    // Leaving before bitPos moves lets Step read the same code again and deal with it; the length
    // test below does the same.
    if (code > nextFree || code == kLzwClear || code == kLzwEnd) break;
    const bool repeat = code == nextFree;
    const uint32_t length = repeat ? m_aLength[oldCode] + 1u : m_aLength[code];
    if (length > wanted - count) break;
    bitPos += width;
    uint8_t* dst = out + count;
    const int64_t at = callBase + count;
    if (code < 256) {
      *dst = static_cast<uint8_t>(code);
      firstByte = static_cast<uint8_t>(code);
    } else {
      const int64_t from = repeat ? prevPos : m_aPosition[code];
      if (from >= callBase) {
        const uint8_t* src = out + (from - callBase);
        // A repeated string starts length - 1 bytes after its source. From length 17 on that
        // distance is at least 16, as CopyString requires; shorter ones need the byte loop.
        if (repeat && length <= 16) {
          for (uint32_t i = 0; i < length; ++i) dst[i] = src[i];  // overlaps: src[length - 1] is dst[0]
        } else {
          CopyString(dst, src, length);
        }
        firstByte = src[0];
      } else {
        // The string's last place is in an earlier call's output: write it
        // backwards from its prefixes.
        uint8_t* p = dst + length - 1;
        uint32_t c = code;
        if (repeat) {
          *p-- = firstByte;
          c = oldCode;
        }
        while (c > 255) {
          *p-- = m_aDict[c].m_uSuffix;
          c = m_aDict[c].m_uPrefix;
        }
        *p = static_cast<uint8_t>(c);
        firstByte = static_cast<uint8_t>(c);
      }
    }
    count += length;
    // Does the work of AddEntry on the local copies, so a change to one must be made in the other.
    m_aDict[nextFree].m_uPrefix = static_cast<uint16_t>(oldCode);
    m_aDict[nextFree].m_uSuffix = firstByte;
    m_aLength[nextFree] = static_cast<uint16_t>(m_aLength[oldCode] + 1u);
    m_aPosition[nextFree] = prevPos;
    prevPos = at;
    oldCode = code;
    // Codes widen as soon as the next free code no longer fits: when it reaches 512, the width
    // becomes 10 and the limit 1024. At 12 bits the width stays.
    if (++nextFree >= limit && width < 12) {
      ++width;
      limit *= 2;
      mask = (1u << width) - 1u;
    }
  }
  // The loop worked on local copies, so all of them go back before Step continues from the
  // members.
  m_uOutputCount = count;
  m_uBitPos = bitPos;
  m_uWidth = width;
  m_uLimit = limit;
  m_uNextFree = nextFree;
  m_uOldCode = oldCode;
  m_uIncoming = oldCode;
  m_uCode = firstByte;
  m_uFirstByte = firstByte;
  m_iPrevPos = prevPos;
  m_iCurPos = prevPos;
}

// The new entry is the old code's string plus the first byte of the string just written. The old
// code and its position are stored in the entry before they move on to the current string; the
// other order would link the entry to the wrong string.
void CLzwDecoderBase::AddEntry() {
  m_aDict[m_uNextFree].m_uPrefix = static_cast<uint16_t>(m_uOldCode);
  m_aDict[m_uNextFree].m_uSuffix = m_uFirstByte;
  m_aLength[m_uNextFree] = static_cast<uint16_t>(StringLength(m_uOldCode) + 1);
  m_aPosition[m_uNextFree] = m_iPrevPos;
  m_iPrevPos = m_iCurPos;
  ++m_uNextFree;
  m_uOldCode = m_uIncoming;
  if (m_uNextFree >= m_uLimit && m_uWidth < 12) {
    ++m_uWidth;
    m_uLimit *= 2;
  }
  m_uState = 1;
}

// Alternates the fast loop with single steps until the output is full or Step stops. When the last
// string fills the output exactly, the end code is still unread, so IsEnded may be false although
// all the bytes are out.
uint32_t CLzwDecoderBase::Run(uint8_t* output, uint32_t wanted) {
  if (wanted == 0 || !output || m_bEnded || m_bFailed) return 0;
  m_pOutput = output;
  m_uOutputWanted = wanted;
  m_uOutputCount = 0;
  // Positions count from the start of decoding; subtracting this base turns them into offsets in
  // the current output buffer.
  m_iCallBase = m_iTotalOut;
  for (;;) {
    FastSteps();
    if (m_uOutputCount == m_uOutputWanted || !Step()) break;
  }
  uint32_t written = m_uOutputCount;
  m_iTotalOut += written;
  m_pOutput = nullptr;
  m_uOutputCount = 0;
  return written;
}

// ---------------------------------------------------------------- stream form

CLzwDecoder::CLzwDecoder() : m_pFile(nullptr), m_pArchive(nullptr) { std::memset(m_aBuffer, 0, sizeof(m_aBuffer)); }

uint32_t CLzwDecoder::ReadInput(uint8_t* destination, uint32_t n) {
  if (n == 0) return 0;
  // The archive takes precedence when both sources are given.
  if (m_pArchive) return m_pArchive->Read(destination, n);
  if (!m_pFile) return 0;
  uint32_t got = ORV::fread(destination, 1, n, m_pFile);
  // A short read is raised as an error only if the file has not reached its end; the decoder
  // itself then fails if the codes run out.
  if (got < n && !ORV::_feof(m_pFile)) GameFiles::RaiseFileError("IOERR_TEST_READ_");
  return got;
}

void CLzwDecoder::Refill() {
  uint32_t bytePos = static_cast<uint32_t>(m_uBitPos / 8);  // within the 1 KB buffer
  uint32_t tail = m_uInputValid > bytePos ? m_uInputValid - bytePos : 0;
  if (tail > 0) std::memmove(m_aBuffer, m_aBuffer + bytePos, tail);
  // The second bound keeps the read inside the entry's stored bytes, so it does not run on into
  // whatever follows them in the archive.
  uint32_t want = std::min(kBufferSize - tail, m_uInputLimit - m_uInputConsumed);
  uint32_t got = ReadInput(m_aBuffer + tail, want);
  m_uInputConsumed += got;
  m_uInputValid = tail + got;
  // Only the offset within the first byte remains: at bit 8171 of a full buffer, the 3 bytes from
  // 1021 on move to the front, up to 1021 more are read, and the position becomes 3.
  m_uBitPos %= 8;
}

uint32_t CLzwDecoder::Decode(void* output, uint32_t storedSize, uint32_t wanted, ORV::GFile* file, CMixerRTLib* archive) {
  m_pFile = file;
  m_pArchive = archive;
  // The stored size is used by the first call only, while the file and archive are taken anew each
  // time. Input is read ahead of decoding, so the source must not be moved between calls.
  if (m_uState == 0) {
    m_pInput = m_aBuffer;
    m_uInputCapacity = kBufferSize;
    m_uInputLimit = storedSize;
    uint32_t first = std::min(storedSize, kBufferSize);
    uint32_t got = ReadInput(m_aBuffer, first);
    m_uInputConsumed = got;
    m_uInputValid = got;
    m_uBitPos = 0;
    m_uState = 1;
  }
  return Run(static_cast<uint8_t*>(output), wanted);
}

// ---------------------------------------------------------------- memory form

uint32_t CLzwMemDecoder::Decode(void* output, uint32_t wanted, const void* input, uint32_t inputSize) {
  // The input pointer is kept from the first call and later ones ignore the argument, so the bytes
  // must stay in place until decoding is done. A null input has no valid bytes and fails at the
  // first code.
  if (m_uState == 0) {
    m_pInput = static_cast<uint8_t*>(const_cast<void*>(input));
    m_uInputCapacity = inputSize;
    m_uInputValid = input ? inputSize : 0;
    m_uInputLimit = inputSize;
    // Marking all the input as consumed keeps GetCode from calling Refill, which does nothing in
    // this form.
    m_uInputConsumed = inputSize;
    m_uBitPos = 0;
    m_uState = 1;
  }
  return Run(static_cast<uint8_t*>(output), wanted);
}
