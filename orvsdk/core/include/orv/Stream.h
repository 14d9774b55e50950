// Byte streams: counted elements of a given size moved to and from files,
// memory, a byte-order reversing wrapper or a background reader. Elements of
// size 1 are raw bytes and are never reordered.
#pragma once

#include <cstdint>
#include <vector>

#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace pl {
class CriticalSection;
struct Handle;
}  // namespace pl

namespace ORV {

struct GFile;

class ORV_API InputStream {
 public:
  struct RawData {
    void* buffer;
    unsigned int count;
    unsigned int size;
  };
  struct Skip {
    unsigned int bytes;
  };
  struct Seek {
    int offset;
  };

  virtual ~InputStream() {}
  // Reads up to count elements of size bytes; answers the whole elements read.
  virtual unsigned int Read(void* buffer, unsigned int count, unsigned int size) = 0;
  virtual bool IsEndOfStream() const = 0;
  virtual bool IsSeekSupported() const { return false; }
  virtual InputStream& operator>>(const Seek&) { return *this; }
  // Bytes the stream can still deliver, or UINT64_MAX when it cannot tell
  // (readers of outside data bound their counts with it).
  virtual uint64_t GetRemainingSize() const { return UINT64_MAX; }

  InputStream& operator>>(signed char& v) { return Get(v); }
  InputStream& operator>>(char& v) { return Get(v); }
  InputStream& operator>>(unsigned char& v) { return Get(v); }
  InputStream& operator>>(bool& v) { return Get(v); }
  InputStream& operator>>(int16_t& v) { return Get(v); }
  InputStream& operator>>(uint16_t& v) { return Get(v); }
  InputStream& operator>>(int32_t& v) { return Get(v); }
  InputStream& operator>>(uint32_t& v) { return Get(v); }
  InputStream& operator>>(float& v) { return Get(v); }
  InputStream& operator>>(double& v) { return Get(v); }
  InputStream& operator>>(int64_t& v) { return Get(v); }
  InputStream& operator>>(uint64_t& v) { return Get(v); }
  InputStream& operator>>(const RawData& raw) {
    Read(raw.buffer, raw.count, raw.size);
    return *this;
  }
  InputStream& operator>>(const Skip& skip);

 private:
  template <class T>
  InputStream& Get(T& v) {
    static_assert(sizeof(T) <= 8);
    Read(&v, 1, sizeof(T));
    return *this;
  }
};

class ORV_API OutputStream {
 public:
  struct RawData {
    const void* buffer;
    unsigned int count;
    unsigned int size;
  };
  struct Skip {
    unsigned int bytes;
  };
  struct Seek {
    int offset;
  };

  virtual ~OutputStream() {}
  virtual unsigned int Write(const void* buffer, unsigned int count, unsigned int size) = 0;
  virtual bool IsEndOfStream() const = 0;
  virtual bool IsSeekSupported() const { return false; }
  virtual OutputStream& operator<<(const Seek&) { return *this; }

  OutputStream& operator<<(signed char v) { return Put(v); }
  OutputStream& operator<<(char v) { return Put(v); }
  OutputStream& operator<<(unsigned char v) { return Put(v); }
  OutputStream& operator<<(bool v) { return Put(v); }
  OutputStream& operator<<(int16_t v) { return Put(v); }
  OutputStream& operator<<(uint16_t v) { return Put(v); }
  OutputStream& operator<<(int32_t v) { return Put(v); }
  OutputStream& operator<<(uint32_t v) { return Put(v); }
  OutputStream& operator<<(float v) { return Put(v); }
  OutputStream& operator<<(double v) { return Put(v); }
  OutputStream& operator<<(int64_t v) { return Put(v); }
  OutputStream& operator<<(uint64_t v) { return Put(v); }
  OutputStream& operator<<(const RawData& raw) {
    Write(raw.buffer, raw.count, raw.size);
    return *this;
  }
  OutputStream& operator<<(const Skip& skip);

 private:
  template <class T>
  OutputStream& Put(T v) {
    Write(&v, 1, sizeof(T));
    return *this;
  }
};

// Reads a file of the current file system.
class ORV_API FileInputStream : public InputStream {
 public:
  FileInputStream() {}
  ~FileInputStream() override { Close(); }
  // Opens name for reading. A file held before is closed first and the
  // end-of-stream flag starts clear again.
  bool Open(const TString<char>& name);
  bool IsOpen() const { return m_file != nullptr; }
  void Close();
  unsigned int Read(void* buffer, unsigned int count, unsigned int size) override;
  bool IsEndOfStream() const override { return m_eos; }
  uint64_t GetRemainingSize() const override;

 private:
  GFile* m_file = nullptr;
  bool m_eos = false;
};

// Writes a file of the current file system.
class ORV_API FileOutputStream : public OutputStream {
 public:
  FileOutputStream() {}
  // Closes a file its owner left open, so no handle is ever lost.
  ~FileOutputStream() override { Close(); }
  bool Open(const TString<char>& name);
  bool IsOpen() const { return m_file != nullptr; }
  // False when a write since Open came up short or the close failed: the
  // file on disk is not what was written. False with no file open.
  bool Close();
  unsigned int Write(const void* buffer, unsigned int count, unsigned int size) override;
  bool IsEndOfStream() const override { return false; }
  bool IsSeekSupported() const override { return true; }
  OutputStream& operator<<(const Seek& seek) override;
  using OutputStream::operator<<;

 private:
  GFile* m_file = nullptr;
  bool m_failed = false;
};

// Reverses the bytes of every element read from its source.
class ORV_API ByteSwapInputStream : public InputStream {
 public:
  explicit ByteSwapInputStream(InputStream& source) : m_source(source) {}
  unsigned int Read(void* buffer, unsigned int count, unsigned int size) override;
  bool IsEndOfStream() const override { return m_source.IsEndOfStream(); }
  uint64_t GetRemainingSize() const override { return m_source.GetRemainingSize(); }

 private:
  InputStream& m_source;
};

// Reverses the bytes of every element written to its target.
class ORV_API ByteSwapOutputStream : public OutputStream {
 public:
  ByteSwapOutputStream(OutputStream& target, unsigned int scratchSize) : m_target(target), m_scratch(scratchSize) {}
  unsigned int Write(const void* buffer, unsigned int count, unsigned int size) override;
  bool IsEndOfStream() const override { return m_target.IsEndOfStream(); }
  bool IsSeekSupported() const override { return m_target.IsSeekSupported(); }
  OutputStream& operator<<(const Seek& seek) override {
    m_target << seek;
    return *this;
  }
  using OutputStream::operator<<;

 private:
  OutputStream& m_target;
  std::vector<uint8_t> m_scratch;
};

// Reads its source ahead on a thread of its own into a ring of fixed size.
class ORV_API AsyncInputStream : public InputStream {
 public:
  AsyncInputStream(InputStream& source, unsigned int capacity);
  // Stops the reader thread if its owner has not.
  ~AsyncInputStream() override;
  void Start();
  void Stop();
  bool IsRunning() const;
  unsigned int Read(void* buffer, unsigned int count, unsigned int size) override;
  bool IsEndOfStream() const override { return m_eos; }

 private:
  static unsigned LaunchThreadProcedure(void* self);
  void DoBuffer();
  void SetRunning(bool running);

  InputStream& m_source;
  bool m_eos = false;
  std::vector<uint8_t> m_storage;
  pl::CriticalSection* m_ringLock;
  unsigned int m_readPos = 0, m_writePos = 0, m_filled = 0;
  pl::Handle* m_dataAvailable;
  pl::Handle* m_spaceAvailable;
  pl::Handle* m_thread = nullptr;
  uint32_t m_threadId = 0xFFFFFFFFu;
  bool m_running = false;
  pl::CriticalSection* m_runLock;
};

// Reads a block of memory it does not own.
class ORV_API MemoryInputStream : public InputStream {
 public:
  MemoryInputStream(const void* data, unsigned int size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
  unsigned int Read(void* buffer, unsigned int count, unsigned int size) override;
  bool IsEndOfStream() const override { return m_pos == m_size; }
  bool IsSeekSupported() const override { return true; }
  uint64_t GetRemainingSize() const override { return m_size - m_pos; }
  InputStream& operator>>(const Seek& seek) override;
  using InputStream::operator>>;
  unsigned int GetPosition() const { return m_pos; }
  unsigned int GetSize() const { return m_size; }

 private:
  const uint8_t* m_data;
  unsigned int m_size;
  unsigned int m_pos = 0;
};

}  // namespace ORV
