// Window read caches. A cache keeps a window of up to 128 KB of its stream,
// refilled in 64 KB blocks aligned to the block size, so that the many small
// reads of the game's parsers reach the disk as large requests.
#pragma once

#include <cstdint>

#include "gamelib/files/FileWrappers.h"

class CMixerRTLib;

class CAbsMixerCache : public IKD_Stream {
 public:
  // 0 or less selects 128 KB, 64 KB and no keep limit.
  CAbsMixerCache(int32_t bufferSize, int32_t blockSize, int32_t keepSize);
  ~CAbsMixerCache() override;

  bool IsValid() const { return m_pBuffer != nullptr; }

  // Clamps to 0..size.
  bool Seek(int64_t position) override;
  uint32_t Read(void* buffer, uint32_t n) override { return StreamRead(buffer, n); }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int64_t Tell() override { return m_iWindowStart + m_iPos; }
  int64_t GetSize() override { return StreamSize(); }
  virtual void Attach(IFileWrapper* stream);

  uint32_t StreamRead(void* buffer, uint32_t n);
  IFileWrapper* GetStream() const { return m_pStream; }

  // Window state (for tests and diagnostics).
  int64_t WindowStart() const { return m_iWindowStart; }
  uint32_t Filled() const { return m_uFilled; }

 protected:
  virtual uint32_t DirectRead(void* buffer, uint32_t n) = 0;
  virtual uint32_t RawRead(void* buffer, uint32_t n) = 0;
  virtual int64_t StreamSize() = 0;
  virtual int64_t StreamTell() = 0;
  virtual bool StreamSeek(int64_t offset) = 0;
  virtual bool DirectReadsAllowed() const = 0;
  // Reads of at least kPassThroughMin bytes that find none of their bytes in
  // the window go straight from the stream into the caller's memory and
  // leave the window as it is.
  virtual bool PassThroughAllowed() { return false; }

 public:
  static constexpr uint32_t kPassThroughMin = 4096;

 private:
  bool WindowHoldsAnyOf(uint32_t n) const;
  void SyncStream(bool atStart);
  int64_t CopyOut(uint8_t* destination, int64_t n);
  void ResetWindow();
  void PrepareInsert(int64_t d);
  void KeepDirect(const uint8_t* data, uint32_t n);
  void SeekAdjust(int64_t n);
  uint32_t ReadIntoWindow(uint32_t n);

  uint8_t* m_pBuffer;
  uint32_t m_uBufferSize;  // S
  uint32_t m_uFilled;      // F
  uint32_t m_uKeepSize;    // K (0: no limit)
  uint32_t m_uBlockSize;   // Z
  int64_t m_iPos;          // P, relative to the window start
  int64_t m_iWindowStart;  // W
  IFileWrapper* m_pStream;
  uint32_t m_uBackwardBlocks;
  uint32_t m_uForwardBlocks;
};

// The cache of one open game file (ten exist for the whole process).
class CFileCache : public CAbsMixerCache {
 public:
  CFileCache() : CAbsMixerCache(0, 0, 0) {}

 protected:
  uint32_t DirectRead(void* buffer, uint32_t n) override;
  uint32_t RawRead(void* buffer, uint32_t n) override { return DirectRead(buffer, n); }
  int64_t StreamSize() override;
  int64_t StreamTell() override;
  bool StreamSeek(int64_t offset) override;
  bool DirectReadsAllowed() const override { return true; }
  bool PassThroughAllowed() override { return GetStream() && GetStream()->IsStoredArchiveEntry(); }
};

// The cache of one open archive, shared by all its entries.
class CMixerCache : public CAbsMixerCache {
 public:
  CMixerCache(CMixerRTLib* owner, int32_t bufferSize, int32_t blockSize, int32_t keepSize)
      : CAbsMixerCache(bufferSize, blockSize, keepSize), m_iStreamSize(0), m_pOwner(owner) {}
  void Attach(IFileWrapper* stream) override;
  CMixerRTLib* GetOwner() const { return m_pOwner; }

 protected:
  uint32_t DirectRead(void* buffer, uint32_t n) override;
  uint32_t RawRead(void* buffer, uint32_t n) override { return DirectRead(buffer, n); }
  int64_t StreamSize() override { return m_iStreamSize; }
  int64_t StreamTell() override;
  bool StreamSeek(int64_t offset) override;
  bool DirectReadsAllowed() const override { return true; }

 private:
  int64_t m_iStreamSize;
  CMixerRTLib* m_pOwner;
};

// The global array of ten file caches.
constexpr int kFileCacheCount = 10;
bool AllocFileCacheArray();
void FreeFileCacheArray();
CFileCache* GetFileCacheArray();
