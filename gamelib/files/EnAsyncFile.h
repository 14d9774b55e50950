// CEnAsyncFile: the read-only asynchronous game file that the game's file
// system creates for every read-mode fopenA. It finds its data like CEnFile
// (archives and disk, with platform and language folders; never the RAM
// drive) and reads through the engine's asynchronous file operations in
// whole sectors of the working drive: an operation starts, returns at once,
// and completes when the engine's fsyncA (driven by the file system's
// Update) calls back, on the thread that called it. A read that the sector
// already held serves completes inside Read.
//
// Disk files and stored archive entries are one region of an engine file
// (the whole disk file, or the entry's bytes inside the archive file): reads
// are clamped to the region's end, so an entry never delivers bytes of the
// next one. A compressed entry is read whole and decoded before its open is
// reported; its reads and seeks then complete at once.
//
// Client callback operations: 2 open, 3 read (count: whole items
// delivered), 5 seek (count: the new position), 6 close; the top bit marks a
// failure. One operation may be pending at a time: a read or seek while one
// is pending is refused and changes nothing.
#pragma once

#include <cstdint>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/MixFormat.h"
#include "orv/FileSystem.h"

class CMixerRTLib;

class CEnAsyncFile : public CEnFile {
 public:
  // A closed asynchronous file from the engine allocator (the file system's
  // factory); null when memory is short.
  static CEnFile* CreateAsyncFile();

  CEnAsyncFile();
  ~CEnAsyncFile() override;

  const char* GetName() override;
  bool OpenFromBuffer(const void* data, int64_t size) override;
  // True when the engine accepted the open; the open completes with
  // operation 2. The mode is not used; the RAM drive is never asked.
  bool Open(const char* path, const char* mode, int32_t source = eFILESOURCE_DEFAULT,
            bool skipRamDrive = false) override;
  bool Close() override;
  bool IsOpen() override;
  bool IsReadOnly() override { return true; }
  bool IsTextMode() override { return false; }
  void* GetHandle() override { return m_pHandle; }
  void* GetHandle2() override { return m_pHandle; }
  // Origins as CEnFile's (2 counts back from the end); the position stays
  // within 0 and the size. False while another operation is pending.
  bool Seek(int64_t offset, int origin) override;
  int64_t Tell() override;
  bool IsEOF() override;
  int64_t GetSize() override;
  // Delivers through the callback; answers 0 for disk files and stored
  // entries, the items copied for a compressed entry.
  uint32_t Read(void* buffer, uint32_t size, uint32_t count) override;
  bool SetCallback(PFN_GameAsyncCallback callback, void* user) override;

  // ---- not supported: answer 0 or false, change nothing
  bool Truncate() override;
  uint32_t Write(const void* buffer, uint32_t size, uint32_t count) override;
  int PutString(const char* text) override;
  int PutChar(int c) override;
  int Printf(const char* format, ...) override;
  char16_t* GetStringT(char16_t* buffer, int32_t n) override;
  char* GetString(char* buffer, int32_t n) override;
  int32_t GetCharT() override;
  int32_t GetChar() override;
  int32_t ReadTextT(char16_t* buffer, int32_t n, const char16_t* set, bool accept, bool unbounded) override;
  int32_t ReadText(char* buffer, int32_t n, const char* set, bool accept, bool unbounded) override;
  bool ReadWordT(char16_t* buffer, int32_t n) override;
  bool ReadWord(char* buffer, int32_t n) override;
  bool ReadFloatT(float* out) override;
  bool ReadFloat(float* out) override;
  bool ReadDoubleT(double* out) override;
  bool ReadDouble(double* out) override;
  bool ReadIntT(int32_t* out) override;
  bool ReadInt(int32_t* out) override;
  bool ReadHexT(int32_t* out) override;
  bool ReadHex(int32_t* out) override;
  bool ReadCharT(char16_t* out) override;
  bool ReadCharNB(char* out) override;
  int32_t Skip(const char* set, bool accept) override;
  int32_t SkipT(const char16_t* set, bool accept) override;

  // The engine's completion, routed by the three engine callbacks.
  void OnEngine(void* file, int64_t value, unsigned status, int operation);

 private:
  enum EKind { eKIND_NONE, eKIND_DISK, eKIND_STORED, eKIND_COMPRESSED };
  // What the pending engine operation is for.
  enum EStage {
    eSTAGE_IDLE,
    eSTAGE_OPEN_SEEK,    // first positioning at a stored entry
    eSTAGE_OPEN_READ,    // its first sector
    eSTAGE_SEEK_SEEK,    // a seek outside the held sector
    eSTAGE_SEEK_READ,    // the sector of its target
    eSTAGE_READ_SEEK,    // a read repositions the engine file
    eSTAGE_READ_DIRECT,  // whole sectors straight into the caller's memory
    eSTAGE_READ_SECTOR,  // one sector into the sector buffer
    eSTAGE_PACKED_SEEK,  // compressed entry: positioning
    eSTAGE_PACKED_READ,  // compressed entry: its stored bytes
  };

  bool OpenLocked(const char* path, const char* mode, int32_t source, bool skipRamDrive);
  bool OpenSource(const char* path, int32_t source);
  bool OpenArchiveEntry(CMixerRTLib* archive, const SEntryRecord& entry);
  bool OpenEngineFile(const char* name, EKind kind);
  void OnOpened();
  void OnSeekDone();
  void OnReadDone(int64_t bytes);
  void StartSeek(int64_t position, EStage stage);
  void StartSectorRead(EStage stage);
  void StartPackedRead();
  void FinishPacked(int64_t bytes);
  void ContinueRead();
  void CopyFromSector();
  void FinishRead();
  uint64_t DirectBytes() const;  // of the next read straight into the caller's memory
  void Notify(int operation, int64_t value, uint32_t count);
  void Fail(EStage stage);
  void FreeBuffers();

  PFN_GameAsyncCallback m_pfnCallback;
  void* m_pUser;
  ORV::GFileA* m_pHandle;
  EKind m_eKind;
  SEntryRecord m_oEntry;
  CMixerRTLib* m_pArchive;  // its user is given back at Close
  char m_szName[GameFiles::kMaxPath];
  uint32_t m_uSectorSize;
  uint8_t* m_pSector;
  // Positions in the engine file.
  int64_t m_iBase;         // where the data starts (the entry's data offset, 0 for a disk file)
  int64_t m_iLength;       // its size
  int64_t m_iFilePos;      // the engine file's own position
  int64_t m_iLogical;      // the reader's position
  int64_t m_iSectorStart;  // of the held sector, -1 when none
  uint32_t m_uSectorValid;
  // The pending read.
  uint8_t* m_pDest;
  uint32_t m_uItemSize;
  uint64_t m_uWanted;
  uint64_t m_uRemaining;
  EStage m_eStage;
  bool m_bOpening;     // inside the engine's open: failures go back to OpenSource
  bool m_bOpenFailed;
  bool m_bInOpen;             // reports wait until Open is done
  int m_iDeferredOperation;  // 0: none
  int64_t m_iDeferredValue;
  bool m_bClosing;
  // Compressed entries.
  uint8_t* m_pPacked;
  uint32_t m_uPackedStart;
  uint8_t* m_pDecoded;
  uint32_t m_uDecodedSize;
  uint32_t m_uDecodedPos;
};
