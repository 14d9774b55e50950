// Streams behind a game file: a disk file, an entry of a Mix archive, a
// block of memory, or nothing (a closed file).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/MixFormat.h"
#include "orv/FileSystem.h"

class CMixerRTLib;
class CLzwDecoder;

// The byte stream that read caches consume.
class IKD_Stream {
 public:
  virtual ~IKD_Stream() {}
  virtual bool Seek(int64_t offset) = 0;
  virtual uint32_t Read(void* buffer, uint32_t n) = 0;
  virtual uint32_t Write(const void* buffer, uint32_t n) = 0;
  virtual int64_t Tell() = 0;
  virtual int64_t GetSize() = 0;
};

class IFileWrapper : public IKD_Stream {
 public:
  // Destroys the stream and frees it.
  virtual void Release();
  virtual const char* GetName() const = 0;
  virtual bool IsReadOnly() const = 0;
  virtual bool IsOpen() const { return false; }
  virtual bool OnOpened() { return false; }
  virtual bool IsCompressed() const { return false; }
  virtual void* GetHandle() const { return nullptr; }
  virtual void* GetHandle2() const { return nullptr; }
  virtual bool Reserved14() const { return false; }
  virtual bool Truncate() { return false; }
  virtual int PutString(const char*) { return -1; }
  virtual int PutChar(int) { return -1; }
  virtual int VPrintf(const char*, va_list) { return -1; }
  // True for a stored (not compressed) archive entry: the archive's own
  // window already serves small reads, so a read cache in front of it gains
  // nothing on reads of whole chunks.
  virtual bool IsStoredArchiveEntry() const { return false; }
};

// A disk file opened through the engine's file functions.
class CFileWrapper : public IFileWrapper {
 public:
  CFileWrapper(ORV::GFile* handle, const char* path, bool readOnly);
  ~CFileWrapper() override;

  bool Seek(int64_t offset) override;
  uint32_t Read(void* buffer, uint32_t n) override;
  uint32_t Write(const void* buffer, uint32_t n) override;
  int64_t Tell() override;
  int64_t GetSize() override;
  const char* GetName() const override { return m_szPath; }
  bool IsReadOnly() const override { return m_bReadOnly; }
  bool IsOpen() const override { return m_pHandle != nullptr; }
  void* GetHandle() const override { return m_pHandle; }
  void* GetHandle2() const override { return m_pHandle; }
  bool Truncate() override;

 private:
  ORV::GFile* m_pHandle;
  char m_szPath[GameFiles::kMaxPath];
  bool m_bReadOnly;
  int64_t m_iPosition;  // -1: not known
  int64_t m_iSize;      // -1: not known
};

// One entry of a Mix archive; compressed entries decode as they are read.
class CMixerWrapper : public IFileWrapper {
 public:
  CMixerWrapper(CMixerRTLib* archive, const SEntryRecord& entry, const char* entryPath);
  ~CMixerWrapper() override;

  // False when the decoder of a compressed entry could not be created.
  bool IsValid() const { return m_pArchive && (!m_oEntry.m_bCompressed || m_pDecoder); }

  bool Seek(int64_t offset) override;
  uint32_t Read(void* buffer, uint32_t n) override;
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int64_t Tell() override { return m_iPosition; }
  int64_t GetSize() override { return m_oEntry.m_uSize; }
  const char* GetName() const override { return m_szEntryPath; }
  bool IsReadOnly() const override { return true; }
  bool IsOpen() const override { return m_pArchive != nullptr; }
  bool OnOpened() override { return true; }
  bool IsCompressed() const override { return m_oEntry.m_bCompressed != 0; }
  bool IsStoredArchiveEntry() const override { return m_pArchive && !m_pDecoder; }

 private:
  uint32_t ReadLocked(void* buffer, uint32_t n);

  char m_szEntryPath[GameFiles::kMaxPath];
  SEntryRecord m_oEntry;
  CMixerRTLib* m_pArchive;
  int64_t m_iPosition;     // within the entry
  int64_t m_iRawPosition;  // in the archive file
  CLzwDecoder* m_pDecoder;
  bool m_bDamageReported;
};

// A block of memory (a RAM-drive file, a buffer given by the caller).
class CKD_BufferWrapper : public IFileWrapper {
 public:
  CKD_BufferWrapper(const void* block, int64_t size) : m_pBlock(static_cast<const uint8_t*>(block)), m_iSize(size < 0 ? 0 : size), m_iPosition(0), m_pfnRelease(nullptr), m_pPin(nullptr) {}
  ~CKD_BufferWrapper() override {
    if (m_pfnRelease) m_pfnRelease(m_pPin);
  }
  // Called with the pin when the stream goes: a RAM-drive block stays
  // pinned while a file reads it.
  void SetRelease(void (*release)(void*), void* pin) {
    m_pfnRelease = release;
    m_pPin = pin;
  }

  bool Seek(int64_t offset) override;
  uint32_t Read(void* buffer, uint32_t n) override;
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int64_t Tell() override { return m_iPosition; }
  int64_t GetSize() override { return m_iSize; }
  const char* GetName() const override { return "BUFFER"; }
  bool IsReadOnly() const override { return true; }
  bool IsOpen() const override { return true; }
  void* GetHandle() const override { return const_cast<uint8_t*>(m_pBlock); }

 private:
  const uint8_t* m_pBlock;
  int64_t m_iSize;
  int64_t m_iPosition;
  void (*m_pfnRelease)(void*);
  void* m_pPin;
};

// The stream of every closed file; one shared instance, never released.
class CKD_FakeWrapper : public IFileWrapper {
 public:
  static CKD_FakeWrapper* Instance();
  void Release() override {}
  bool Seek(int64_t) override { return false; }
  uint32_t Read(void*, uint32_t) override { return 0; }
  uint32_t Write(const void*, uint32_t) override { return 0; }
  int64_t Tell() override { return 0; }
  int64_t GetSize() override { return 0; }
  const char* GetName() const override { return "FAKE"; }
  bool IsReadOnly() const override { return true; }
};

// Opens a disk file as a stream: "rb" when read-only; otherwise "r+b" when
// the file exists, else "wb". Null when the open fails.
IFileWrapper* OpenDiskWrapper(const char* path, bool readOnly);
