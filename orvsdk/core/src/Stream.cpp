/*
 * Moves data between files, memory and other streams, with reads and writes counted in whole
 * elements. The byte-order streams wrap another stream and reverse each element on its way
 * through. The read-ahead stream runs a thread that pulls from its source into a ring buffer,
 * which Read drains. One lock guards the ring's fill level and positions, another the running
 * flag, and two events wake whichever side is waiting; the bytes themselves are copied outside the
 * locks.
 */
#include "orv/Stream.h"

#include <algorithm>
#include <cstring>

#include "orv/FileSystem.h"
#include "pl/thread.h"

namespace ORV {

// A seek moves by a signed 32-bit offset: longer skips go in several steps
// (a single cast would turn them into moves backwards).
constexpr unsigned int kMaxSeekStep = 0x7FFFFFFFu;

InputStream& InputStream::operator>>(const Skip& skip) {
  if (IsSeekSupported()) {
    unsigned int left = skip.bytes;
    while (left) {
      const unsigned int step = left < kMaxSeekStep ? left : kMaxSeekStep;
      *this >> Seek{static_cast<int>(step)};
      left -= step;
    }
    return *this;
  }
  uint8_t scratch[128];
  unsigned int left = skip.bytes;
  // A stream that cannot seek reads the bytes and discards them: 300 bytes go as 128, 128 and 44.
  // The loop leaves 1 to 128 bytes for the last read, or none for an empty skip.
  while (left > 128) {
    Read(scratch, 128, 1);
    left -= 128;
  }
  if (left) Read(scratch, left, 1);
  return *this;
}

OutputStream& OutputStream::operator<<(const Skip& skip) {
  if (IsSeekSupported()) {
    unsigned int left = skip.bytes;
    while (left) {
      const unsigned int step = left < kMaxSeekStep ? left : kMaxSeekStep;
      *this << Seek{static_cast<int>(step)};
      left -= step;
    }
    return *this;
  }
  static const uint8_t zeros[128] = {};
  unsigned int left = skip.bytes;
  // Without seeking, the gap is filled with zero bytes so that later output still lands at the
  // right offset.
  while (left > 128) {
    Write(zeros, 128, 1);
    left -= 128;
  }
  if (left) Write(zeros, left, 1);
  return *this;
}

// ---------------------------------------------------------------- files

bool FileInputStream::Open(const TString<char>& name) {
  Close();
  m_eos = false;
  m_file = ORV::fopen(name.c_str(), GFILEOPENMODE_READ);
  return m_file != nullptr;
}

void FileInputStream::Close() {
  if (m_file) ORV::fclose(m_file);
  m_file = nullptr;
}

unsigned int FileInputStream::Read(void* buffer, unsigned int count, unsigned int size) {
  if (!m_file) {
    m_eos = true;
    return 0;
  }
  // fread takes the element size before the count, the reverse of Read's own order. Reading
  // exactly to the end does not set m_eos; the next read that falls short does.
  unsigned int got = ORV::fread(buffer, size, count, m_file);
  if (got < count) m_eos = true;
  return got;
}

uint64_t FileInputStream::GetRemainingSize() const {
  if (!m_file) return 0;
  const int64_t size = ORV::fsize(m_file), position = ORV::ftell(m_file);
  // UINT64_MAX means the size is unknown, as opposed to 0 for nothing left or no open file.
  if (size < 0 || position < 0) return UINT64_MAX;
  return position < size ? static_cast<uint64_t>(size - position) : 0;
}

bool FileOutputStream::Open(const TString<char>& name) {
  Close();
  m_file = ORV::fopen(name.c_str(), GFILEOPENMODE_WRITE);
  m_failed = false;
  return m_file != nullptr;
}

// Reports the whole file's outcome: false if closing failed, if an earlier write fell short, or if
// no file was open. Open also closes a previous file but drops this result, so a caller who needs
// it must call Close first.
bool FileOutputStream::Close() {
  if (!m_file) return false;
  const bool closed = ORV::fclose(m_file) >= 0;
  m_file = nullptr;
  return closed && !m_failed;
}

unsigned int FileOutputStream::Write(const void* buffer, unsigned int count, unsigned int size) {
  if (!m_file) return 0;
  const unsigned int written = ORV::fwrite(buffer, size, count, m_file);
  if (written != count) m_failed = true;
  return written;
}

OutputStream& FileOutputStream::operator<<(const Seek& seek) {
  if (m_file) ORV::fseek(m_file, static_cast<int64_t>(seek.offset), 1);
  return *this;
}

// ---------------------------------------------------------------- byte order

static void Reverse(uint8_t* p, unsigned int size) {
  // Bytes 11 22 33 44 become 44 33 22 11; with an odd size the middle byte stays.
  for (unsigned int j = 0; j < size / 2; ++j) std::swap(p[j], p[size - 1 - j]);
}

unsigned int ByteSwapInputStream::Read(void* buffer, unsigned int count, unsigned int size) {
  // Single bytes have no order to swap, so they pass through in one call.
  if (size == 1) return m_source.Read(buffer, count, size);
  uint8_t* p = static_cast<uint8_t*>(buffer);
  for (unsigned int i = 0; i < count; ++i, p += size) {
    // Judged by what arrived, not by the end flag: a memory source reports
    // its end as soon as its last element has been read whole.
    if (m_source.Read(p, 1, size) != 1) return i;
    Reverse(p, size);
  }
  return count;
}

unsigned int ByteSwapOutputStream::Write(const void* buffer, unsigned int count, unsigned int size) {
  if (size == 1) return m_target.Write(buffer, count, size);
  // Swapping happens in a scratch copy because the caller's buffer is const. The scratch only
  // grows, so repeated writes of one size do not resize it again.
  if (m_scratch.size() < size) m_scratch.resize(size);
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  for (unsigned int i = 0; i < count; ++i, p += size) {
    std::memcpy(m_scratch.data(), p, size);
    Reverse(m_scratch.data(), size);
    if (m_target.Write(m_scratch.data(), 1, size) != 1 || m_target.IsEndOfStream()) return i;
  }
  return count;
}

// ---------------------------------------------------------------- read-ahead

AsyncInputStream::AsyncInputStream(InputStream& source, unsigned int capacity)
    : m_source(source),
      m_storage(capacity),
      m_ringLock(new pl::CriticalSection),
      m_dataAvailable(pl::EventCreate(false, false)),
      m_spaceAvailable(pl::EventCreate(false, false)),
      m_runLock(new pl::CriticalSection) {}

AsyncInputStream::~AsyncInputStream() {
  // The thread uses the events and locks, so it must have ended before they are released.
  Stop();
  pl::CloseHandle(m_dataAvailable);
  pl::CloseHandle(m_spaceAvailable);
  delete m_ringLock;
  delete m_runLock;
}

void AsyncInputStream::SetRunning(bool running) {
  m_runLock->Enter();
  m_running = running;
  m_runLock->Leave();
}

bool AsyncInputStream::IsRunning() const {
  m_runLock->Enter();
  bool running = m_running;
  m_runLock->Leave();
  return running;
}

void AsyncInputStream::Start() {
  // A reader that ended by itself still has its handle here, so starting again takes a Stop first.
  if (m_thread || m_storage.empty()) return;
  SetRunning(true);
  m_thread = pl::ThreadCreate(&LaunchThreadProcedure, this, 0, false);
  if (!m_thread) {
    // Without a reader, reads must not wait for one: they see a stopped,
    // empty ring and report the end of the stream.
    FileReport("CreateThread FAILED\n");
    SetRunning(false);
    return;
  }
  m_threadId = pl::ThreadGetId(m_thread);
}

// Clears the flag and sets both events, so that neither side stays asleep, then waits for the
// thread to end. If the thread is inside a source read, this blocks until that read returns. Bytes
// already in the ring can still be read afterwards.
void AsyncInputStream::Stop() {
  m_runLock->Enter();
  m_running = false;
  pl::EventSet(m_dataAvailable);
  pl::EventSet(m_spaceAvailable);
  m_runLock->Leave();
  if (m_thread) {
    pl::WaitForSingle(m_thread, pl::kInfinite);
    pl::CloseHandle(m_thread);
    m_thread = nullptr;
    m_threadId = 0xFFFFFFFFu;
  }
}

unsigned AsyncInputStream::LaunchThreadProcedure(void* self) {
  static_cast<AsyncInputStream*>(self)->DoBuffer();
  return 0;
}

// Only this thread raises m_filled and moves m_writePos; Read only lowers m_filled and moves
// m_readPos. The snapshot can therefore only understate the free space, and the source can be read
// without holding the lock.
void AsyncInputStream::DoBuffer() {
  const unsigned int capacity = static_cast<unsigned int>(m_storage.size());
  while (IsRunning()) {
    m_ringLock->Enter();
    unsigned int filled = m_filled;
    unsigned int writePos = m_writePos;
    m_ringLock->Leave();
    if (filled == capacity) {
      // Woken by Read when it frees room, or by Stop; the loop then checks the flag and the ring
      // again.
      pl::WaitForSingle(m_spaceAvailable, pl::kInfinite);
      continue;
    }
    if (!m_source.IsEndOfStream()) {
      unsigned int free = capacity - filled;
      // The free space may wrap around. With capacity 100, 30 bytes filled and writePos 80, 70 are
      // free: 20 up to the end of the storage, then 50 from its start.
      unsigned int chunk = std::min(free, capacity - writePos);
      unsigned int got = m_source.Read(m_storage.data() + writePos, chunk, 1);
      m_ringLock->Enter();
      m_filled += got;
      m_writePos = (m_writePos + got) % capacity;
      m_ringLock->Leave();
      if (!m_source.IsEndOfStream() && got == chunk && free > chunk) {
        unsigned int rest = free - chunk;
        got = m_source.Read(m_storage.data(), rest, 1);
        m_ringLock->Enter();
        m_filled += got;
        m_writePos = (m_writePos + got) % capacity;
        m_ringLock->Leave();
      }
    }
    // The flag is cleared after the last bytes are counted and before the event is set, so a
    // waiting Read wakes to see both.
    if (m_source.IsEndOfStream()) SetRunning(false);
    pl::EventSet(m_dataAvailable);
  }
}

// Blocks until everything asked for has arrived or the reader has stopped and the ring is empty.
// The copy runs outside the lock on the assumption that one thread reads at a time.
unsigned int AsyncInputStream::Read(void* buffer, unsigned int count, unsigned int size) {
  if (size == 0) return 0;
  // Computed in 64 bits, since count * size can exceed 32.
  const uint64_t wanted = uint64_t(count) * size;
  const unsigned int capacity = static_cast<unsigned int>(m_storage.size());
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t delivered = 0;
  while (delivered < wanted) {
    m_ringLock->Enter();
    unsigned int filled = m_filled;
    unsigned int readPos = m_readPos;
    m_ringLock->Leave();
    if (filled == 0 && !IsRunning()) {
      // The reader may have filled the ring just before it stopped.
      m_ringLock->Enter();
      filled = m_filled;
      m_ringLock->Leave();
      if (filled == 0) {
        m_eos = true;
        break;
      }
    }
    if (filled) {
      unsigned int take = static_cast<unsigned int>(std::min<uint64_t>(filled, wanted - delivered));
      unsigned int first = std::min(take, capacity - readPos);
      std::memcpy(out + delivered, m_storage.data() + readPos, first);
      // The data wraps past the end of the storage, so the rest comes from its start.
      if (take > first) std::memcpy(out + delivered + first, m_storage.data(), take - first);
      m_ringLock->Enter();
      m_filled -= take;
      m_readPos = (m_readPos + take) % capacity;
      m_ringLock->Leave();
      delivered += take;
      pl::EventSet(m_spaceAvailable);
    } else {
      pl::WaitForSingle(m_dataAvailable, pl::kInfinite);
    }
  }
  // Only whole elements count: 10 bytes delivered at size 4 give 2, though the odd bytes have been
  // taken from the ring.
  return static_cast<unsigned int>(delivered / size);
}

// ---------------------------------------------------------------- memory

unsigned int MemoryInputStream::Read(void* buffer, unsigned int count, unsigned int size) {
  // Returning early on size 0 also keeps the division below from dividing by zero.
  if (m_pos == m_size || size == 0) return 0;
  // Clamped to what is left: 3 elements of 4 bytes with 10 bytes left copy 10, return 2 and leave
  // the position at the end.
  uint64_t n = std::min<uint64_t>(uint64_t(count) * size, m_size - m_pos);
  std::memcpy(buffer, m_data + m_pos, n);
  m_pos += static_cast<unsigned int>(n);
  return static_cast<unsigned int>(n / size);
}

// Moves relative to the current position and stops at either end: from 10 in a block of 16, +100
// gives 16 and -100 gives 0. The offset is widened before negation because the lowest int has no
// positive counterpart.
InputStream& MemoryInputStream::operator>>(const Seek& seek) {
  if (seek.offset > 0)
    m_pos += std::min<unsigned int>(static_cast<unsigned int>(seek.offset), m_size - m_pos);
  else
    m_pos -= std::min<unsigned int>(static_cast<unsigned int>(-int64_t(seek.offset)), m_pos);
  return *this;
}

}  // namespace ORV
