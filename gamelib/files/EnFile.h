// The game's synchronous file object.
//
// Opening a CEnFile resolves a path against three sources: the RAM drive of
// preloaded files, the Mix archives and the disk; each path is tried with
// the platform folder ("PC_ORV") and the language folder inserted before
// the file name. An open file reads through one of the ten shared read
// caches and a stream that hides where the bytes come from.
//
// Text readers: every reader exists in a narrow form (8-bit text) and a "T"
// form (16-bit little-endian text, char16_t). In text mode a carriage
// return followed by a line feed reads as one line feed.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "gamelib/files/FileWrappers.h"
#include "gamelib/files/MixerFileSystem.h"

class CFileCache;
class CMixerRTLib;

class CEnFile {
 public:
  // Allocates a closed file; null when memory is short.
  static CEnFile* Create();

  CEnFile();
  virtual ~CEnFile();
  // Destroys the object and frees it.
  virtual void Release();
  virtual const char* GetName();
  // Serves a block of memory as the file's contents (the block must outlive
  // the open file).
  virtual bool OpenFromBuffer(const void* data, int64_t size);
  // Mode texts as stdio's; source 0 means the default file source.
  virtual bool Open(const char* path, const char* mode, int32_t source = eFILESOURCE_DEFAULT,
                    bool skipRamDrive = false);
  virtual bool Close();
  virtual bool IsOpen();
  virtual bool IsReadOnly();
  virtual bool IsTextMode();
  virtual void* GetHandle();
  virtual void* GetHandle2();
  // Origin 0: from the start; 1: from the position; 2: size - offset (counts
  // backwards from the end). The position stays within 0 and the size.
  virtual bool Seek(int64_t offset, int origin);
  virtual int64_t Tell();
  virtual bool IsEOF();
  virtual int64_t GetSize();
  virtual bool Truncate();
  virtual uint32_t Write(const void* buffer, uint32_t size, uint32_t count);
  virtual int PutString(const char* text);
  virtual int PutChar(int c);
  virtual int Printf(const char* format, ...);

  // ---- text and number readers
  virtual char16_t* GetStringT(char16_t* buffer, int32_t n);
  virtual char* GetString(char* buffer, int32_t n);
  virtual int32_t GetCharT();
  virtual int32_t GetChar();
  // Whole items read.
  virtual uint32_t Read(void* buffer, uint32_t size, uint32_t count);
  // Reads characters until one in the set (accept false) or not in it
  // (accept true) stops the text; that one stays unread. Stores at most
  // n - 1 characters and the terminator; without a buffer and with the
  // unbounded flag, reads on until the stop.
  virtual int32_t ReadTextT(char16_t* buffer, int32_t n, const char16_t* set, bool accept, bool unbounded);
  virtual int32_t ReadText(char* buffer, int32_t n, const char* set, bool accept, bool unbounded);
  virtual bool ReadWordT(char16_t* buffer, int32_t n);
  virtual bool ReadWord(char* buffer, int32_t n);
  // Number readers: false only at the end of the file; a character that
  // cannot start a number yields 0 and stays unread.
  virtual bool ReadFloatT(float* out);
  virtual bool ReadFloat(float* out);
  virtual bool ReadDoubleT(double* out);
  virtual bool ReadDouble(double* out);
  virtual bool ReadIntT(int32_t* out);
  virtual bool ReadInt(int32_t* out);
  virtual bool ReadHexT(int32_t* out);
  virtual bool ReadHex(int32_t* out);
  virtual bool ReadCharT(char16_t* out);
  virtual bool ReadCharNB(char* out);
  virtual int32_t Skip(const char* set, bool accept);
  virtual int32_t SkipT(const char16_t* set, bool accept);
  // Client callback of asynchronous files (CEnFile answers false).
  virtual bool SetCallback(PFN_GameAsyncCallback callback, void* user);

  // Looks for the archive of a path: Misano.mix, then Tracks.mix, then
  // Data.mix for Data\Tracks\Misano\grid.dds. Gives the archive with one
  // user, or null.
  static CMixerRTLib* FindArchiveFor(const char* path);
  // The disk file of an external entry: the archive's folder followed by
  // the entry's path (kMaxPath bytes); false when the path would leave that
  // folder.
  static bool ExternalEntryPath(CMixerRTLib* archive, const char* entryPath, char* out);

  CFileCache* GetCache() const { return m_pCache; }
  IFileWrapper* GetStream() const { return m_pStream; }

 protected:
  friend struct EnFileTextIO;
  bool OpenFromSource(const char* path, bool readOnly, int32_t source);
  IFileWrapper* CreateWrapper(CMixerRTLib* archive, const char* candidate, bool readOnly, int32_t source);
  bool GetFreeCache();
  void ReleaseCache();

  // One character with CR LF folding in text mode; answers the bytes it
  // consumed (0 at the end).
  int32_t ReadByte(uint8_t* out);
  int32_t ReadUnitT(char16_t* out);
  void PushBack(int32_t bytes);

  IFileWrapper* m_pStream;
  CFileCache* m_pCache;
  bool m_bTextMode;
};

// True when the path opens for reading (with the default source when 0);
// never reaches the file-error callback.
bool GameFileExists(const char* path, int32_t source = eFILESOURCE_DEFAULT);
