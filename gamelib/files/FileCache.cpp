// Window read caches.
//
// The window holds F bytes of the stream starting at stream offset W; the
// read position is W + P, where P may lie before the window (negative) or
// beyond its filled part. Reads that miss the window move it in whole
// blocks; reads larger than the window go straight into the caller's memory.
#include "gamelib/files/FileCache.h"

#include <algorithm>
#include <cstring>

#include "gamelib/files/FilesCommon.h"

namespace {

// Expects v >= 0 and unit > 0. With a unit of 65536, both 1 and 65536 give 65536, 65537 gives
// 131072, and 0 stays 0.
int64_t RoundUp(int64_t v, int64_t unit) { return (v + unit - 1) / unit * unit; }

}  // namespace

CAbsMixerCache::CAbsMixerCache(int32_t bufferSize, int32_t blockSize, int32_t keepSize)
    : m_pBuffer(nullptr),
      m_uBufferSize(bufferSize > 0 ? static_cast<uint32_t>(bufferSize) : 131072u),
      m_uFilled(0),
      m_uKeepSize(keepSize > 0 ? static_cast<uint32_t>(keepSize) : 0u),
      m_uBlockSize(blockSize > 0 ? static_cast<uint32_t>(blockSize) : 65536u),
      m_iPos(0),
      m_iWindowStart(0),
      m_pStream(nullptr),
      m_uBackwardBlocks(1),
      m_uForwardBlocks(1) {
  // A block must fit into the window, or a single-block refill could never be stored whole.
  if (m_uBlockSize > m_uBufferSize) m_uBlockSize = m_uBufferSize;
  // The allocation may fail: IsValid then returns false and StreamRead delivers 0 bytes.
  m_pBuffer = static_cast<uint8_t*>(GameFiles::AllocAligned(m_uBufferSize, 32));
}

CAbsMixerCache::~CAbsMixerCache() { GameFiles::FreeAligned(m_pBuffer); }

// Changes only P; the window and the stream's position catch up in the next StreamRead. With W =
// 65536, a seek to 1000 gives P = -64536. Without a stream the size counts as 0, so the position
// becomes 0.
bool CAbsMixerCache::Seek(int64_t position) {
  int64_t size = m_pStream ? StreamSize() : 0;
  if (size < 0) size = 0;
  position = std::clamp<int64_t>(position, 0, size);
  m_iPos = position - m_iWindowStart;
  return true;
}

// The cache does not own the stream; its destructor frees only the buffer. F must drop to 0 here
// because the buffered bytes belong to the previous stream.
void CAbsMixerCache::Attach(IFileWrapper* stream) {
  m_iWindowStart = 0;
  m_iPos = 0;
  m_uFilled = 0;
  m_pStream = stream;
}

// Puts the stream at W for filling the front of the window, or at W + F for appending. Call it
// after PrepareInsert, which may change both W and F.
void CAbsMixerCache::SyncStream(bool atStart) {
  int64_t target = atStart ? m_iWindowStart : m_iWindowStart + m_uFilled;
  if (StreamTell() != target) StreamSeek(target);
}

// Needs P >= 0. When P lies beyond the filled part, the caller's n bytes are zeroed, 0 is returned
// and P stays put.
int64_t CAbsMixerCache::CopyOut(uint8_t* destination, int64_t n) {
  int64_t available = static_cast<int64_t>(m_uFilled) - m_iPos;
  int64_t m = std::min(available, n);
  if (m < 0) {
    std::memset(destination, 0, static_cast<size_t>(n));
    return 0;
  }
  if (m > 0) std::memcpy(destination, m_pBuffer + m_iPos, static_cast<size_t>(m));
  m_iPos += m;
  return m;
}

// Restarts with an empty window at the block boundary at or below the read position, which itself
// does not change. With Z = 65536, position 70000 gives W = 65536 and P = 4464.
void CAbsMixerCache::ResetWindow() {
  int64_t absolute = m_iWindowStart + m_iPos;
  if (absolute < 0) absolute = 0;
  m_iWindowStart = absolute - absolute % m_uBlockSize;
  m_iPos = absolute - m_iWindowStart;
  m_uFilled = 0;
  SyncStream(false);
}

// Makes room for d bytes after the filled part, or for -d bytes before it. W and P shift by
// opposite amounts, so W + P stays the same.
void CAbsMixerCache::PrepareInsert(int64_t d) {
  const int64_t S = m_uBufferSize;
  if (d < 0) {
    // Room for m bytes in front of the window.
    int64_t m = -d;
    int64_t move = std::min<int64_t>(m_uFilled, S - m);
    if (move > 0) std::memmove(m_pBuffer + m, m_pBuffer, static_cast<size_t>(move));
    m_iPos += m;
    m_iWindowStart -= m;
    // F already counts the m front bytes that are not read yet, so the caller must fill them or
    // drop the window.
    m_uFilled = static_cast<uint32_t>(std::min<int64_t>(S, m_uFilled + m));
  } else if (d >= S) {
    ResetWindow();
  } else if (d <= S - m_uFilled) {
    // There is room after the filled part.
  } else {
    // Keeps the newest bytes that still leave room for d. With S = F = 131072, d = 65536 and no
    // keep limit, the last 65536 bytes move to the front, W grows by 65536 and P shrinks by as
    // much.
    int64_t keep = std::max<int64_t>(S - d, 0);
    if (m_uKeepSize > 0) keep = std::min<int64_t>(keep, m_uKeepSize);
    keep = std::min<int64_t>(keep, m_uFilled);
    int64_t dropped = m_uFilled - keep;
    if (keep > 0) std::memmove(m_pBuffer, m_pBuffer + dropped, static_cast<size_t>(keep));
    m_iPos -= dropped;
    m_iWindowStart += dropped;
    m_uFilled = static_cast<uint32_t>(keep);
  }
}

// Refills the window from bytes that DirectRead already put in the caller's memory. They must
// start at W + F, with P == F. If n exceeds S only the last S bytes stay: 196608 bytes with S =
// 131072 skip the first 65536.
void CAbsMixerCache::KeepDirect(const uint8_t* data, uint32_t n) {
  m_iWindowStart += m_uFilled;
  uint32_t count = n;
  if (n > m_uBufferSize) {
    m_iWindowStart += n - m_uBufferSize;
    data += n - m_uBufferSize;
    count = m_uBufferSize;
  }
  if (count > 0) std::memcpy(m_pBuffer, data, count);
  m_uFilled = count;
  m_iPos = count;
}

// Appends at W + F, where SyncStream must have put the stream. F is not updated here; callers add
// the result.
uint32_t CAbsMixerCache::ReadIntoWindow(uint32_t n) {
  n = std::min(n, m_uBufferSize - m_uFilled);
  if (n == 0) return 0;
  return RawRead(m_pBuffer + m_uFilled, n);
}

// Brings a position outside the window back into reach before a read, by extending the window over
// a short distance or restarting it over a long one.
void CAbsMixerCache::SeekAdjust(int64_t n) {
  const int64_t S = m_uBufferSize, Z = m_uBlockSize;
  if (m_uFilled != 0) {
    if (m_iPos < 0) {
      // The position lies before the window: extend the window backwards
      // when it is close, else start a new window there.
      int64_t d = -m_iPos;
      int64_t e = RoundUp(d, Z);
      // Limits the extension to what exists before the window, so W never goes below 0.
      int64_t back = m_iWindowStart < e ? m_iWindowStart : e;
      if (e > S || d - n > static_cast<int64_t>(m_uBackwardBlocks) * Z) {
        ResetWindow();
      } else {
        PrepareInsert(-back);
        SyncStream(true);
        uint32_t got = RawRead(m_pBuffer, static_cast<uint32_t>(back));
        if (got != back) {
          // The stream could not give the bytes back: drop the window
          // rather than serve stale bytes.
          m_uFilled = 0;
          ResetWindow();
        }
      }
    } else if (m_iPos > static_cast<int64_t>(m_uFilled)) {
      int64_t gap = m_iPos - m_uFilled;
      // Covers both the skipped gap and the read itself. With F = 65536, P = 70000 and n = 100 the
      // gap is 4464, and one block of 65536 is appended.
      int64_t need = RoundUp(gap + n, Z);
      if (need > S || gap > static_cast<int64_t>(m_uForwardBlocks) * Z) {
        ResetWindow();
      } else {
        PrepareInsert(need);
        SyncStream(false);
        m_uFilled += ReadIntoWindow(static_cast<uint32_t>(need));
      }
    }
  }
  if (m_uFilled == 0 && m_iPos != 0) ResetWindow();
}

bool CAbsMixerCache::WindowHoldsAnyOf(uint32_t n) const {
  // Tests whether the ranges P..P+n and 0..F overlap; a negative P can still reach into the
  // window.
  return m_uFilled != 0 && m_iPos < static_cast<int64_t>(m_uFilled) && m_iPos + static_cast<int64_t>(n) > 0;
}

uint32_t CAbsMixerCache::StreamRead(void* buffer, uint32_t n) {
  if (n < 1 || !buffer || !m_pStream || !m_pBuffer) return 0;
  if (n >= kPassThroughMin && !WindowHoldsAnyOf(n) && PassThroughAllowed()) {
    // Nothing to take from the window and a stream that buffers for itself:
    // copying through the window would only add a copy. The window keeps
    // what it holds (the bytes stay valid for their offsets), so seeking
    // back into it still reads nothing.
    int64_t at = m_iWindowStart + m_iPos;
    if (StreamTell() != at) StreamSeek(at);
    uint32_t got = DirectRead(buffer, n);
    // P may now lie far beyond F; the next read through the window sorts that out in SeekAdjust.
    m_iPos += got;
    return got;
  }
  SeekAdjust(n);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t remaining = n;
  int64_t delivered = 0;

  if (m_uFilled != m_iPos && m_uFilled != 0) {
    int64_t m = CopyOut(out, remaining);
    // The window is used up here, so the nested call starts with P == F, skips this branch and
    // recursion goes only one level deep.
    if (m > 0 && m < remaining) m += StreamRead(out + m, static_cast<uint32_t>(remaining - m));
    return static_cast<uint32_t>(m);
  }

  const int64_t S = m_uBufferSize, Z = m_uBlockSize;
  while (remaining > 0) {
    // Counts the bytes missing after the filled part. Up to one block is left to the final step
    // below.
    int64_t need = m_iPos + remaining - m_uFilled;
    if (need <= Z) break;
    int64_t blocks = need / Z;
    PrepareInsert(blocks * Z);
    SyncStream(false);
    int64_t pass = 0;
    // More blocks than the window holds, so PrepareInsert has just reset it. A read of 300000
    // bytes at offset 1000 of a fresh default cache takes 64536 bytes through the window to reach
    // a block boundary, 196608 directly, and the last 38856 through the window.
    if (DirectReadsAllowed() && blocks > S / Z) {
      if (m_iPos > static_cast<int64_t>(m_uFilled)) {
        m_uFilled += ReadIntoWindow(static_cast<uint32_t>(Z));
        int64_t m = CopyOut(out, remaining);
        out += m;
        remaining -= m;
        delivered += m;
        pass += m;
      }
      int64_t whole = remaining / Z * Z;
      if (whole > 0 && m_iPos == static_cast<int64_t>(m_uFilled)) {
        SyncStream(false);
        uint32_t got = DirectRead(out, static_cast<uint32_t>(whole));
        KeepDirect(out, got);
        out += got;
        remaining -= got;
        delivered += got;
        pass += got;
      }
    } else {
      m_uFilled += ReadIntoWindow(static_cast<uint32_t>(blocks * Z));
      int64_t m = CopyOut(out, remaining);
      out += m;
      remaining -= m;
      delivered += m;
      pass += m;
    }
    // No progress means the stream has ended or failed; without this return the loop would not
    // end.
    if (pass == 0) return static_cast<uint32_t>(delivered);
  }

  if (remaining > 0) {
    // Fetches a whole block even for a few bytes, so that the following small reads find theirs in
    // the window.
    PrepareInsert(Z);
    SyncStream(false);
    m_uFilled += ReadIntoWindow(static_cast<uint32_t>(Z));
    delivered += CopyOut(out, remaining);
  }
  return static_cast<uint32_t>(delivered);
}

// ---------------------------------------------------------------- CFileCache

uint32_t CFileCache::DirectRead(void* buffer, uint32_t n) { return GetStream() ? GetStream()->Read(buffer, n) : 0; }
int64_t CFileCache::StreamSize() { return GetStream() ? GetStream()->GetSize() : 0; }
int64_t CFileCache::StreamTell() { return GetStream() ? GetStream()->Tell() : 0; }
bool CFileCache::StreamSeek(int64_t offset) { return GetStream() && GetStream()->Seek(offset); }

// --------------------------------------------------------------- CMixerCache

void CMixerCache::Attach(IFileWrapper* stream) {
  CAbsMixerCache::Attach(stream);
  // The size is taken once here, and Seek clamps to this stored value without asking the stream
  // again.
  m_iStreamSize = stream ? stream->GetSize() : 0;
  if (m_iStreamSize < 0) m_iStreamSize = 0;
}

uint32_t CMixerCache::DirectRead(void* buffer, uint32_t n) { return GetStream() ? GetStream()->Read(buffer, n) : 0; }
int64_t CMixerCache::StreamTell() { return GetStream() ? GetStream()->Tell() : 0; }
bool CMixerCache::StreamSeek(int64_t offset) { return GetStream() && GetStream()->Seek(offset); }

// -------------------------------------------------------- global cache array

namespace {
CFileCache* g_pFileCaches = nullptr;
}

// Repeated calls succeed without allocating again. The pointer is set only after all caches are
// constructed.
bool AllocFileCacheArray() {
  if (g_pFileCaches) return true;
  void* block = GameFiles::AllocAligned(sizeof(CFileCache) * kFileCacheCount, 32);
  if (!block) return false;
  CFileCache* caches = static_cast<CFileCache*>(block);
  for (int i = 0; i < kFileCacheCount; ++i) new (&caches[i]) CFileCache();
  g_pFileCaches = caches;
  return true;
}

void FreeFileCacheArray() {
  if (!g_pFileCaches) return;
  // The caches were built with placement new, so their destructors must be run by hand, before the
  // block that holds them is freed.
  for (int i = 0; i < kFileCacheCount; ++i) g_pFileCaches[i].~CFileCache();
  GameFiles::FreeAligned(g_pFileCaches);
  g_pFileCaches = nullptr;
}

CFileCache* GetFileCacheArray() { return g_pFileCaches; }
