// The engine's own file system: plain files through the platform layer's
// C stdio, with a fixed table of 16 open files shared by synchronous and
// asynchronous files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "orv/FileSystem.h"
#include "orv/OrvExport.h"
#include "pl/thread.h"

namespace ORV {

class ORV_API CPCFileSystem : public IFileSystem {
 public:
  // Maximum number of files open at once (MAXFILESYSTEMFILES).
  static constexpr int MAXFILESYSTEMFILES = 16;

  // One table entry. A GFile* or GFileA* handed out is the entry's address.
  // The first two members follow the handle layout rule of FileSystem.h.
  struct GFileEx {
    FILE* m_pStream;            // native handle; null when closed
    IFileSystem* m_pOwner;      // null when free
    int64_t m_iSize;            // asynchronous files: length known to the file system
    int64_t m_iPosition;        // asynchronous files: current position
    volatile uint32_t m_eStatus;  // eFileStatus
    int32_t m_iCommand;         // asynchronous request (eFileOperation)
    GFileACallback m_pCallback;
    void* m_pUser;
    volatile int32_t m_iError;  // set by the worker when a request fails
    void* m_pRequest;           // name to open, buffer, or seek origin
    eGFILEOPENMODE m_eRequestMode;
    int64_t m_iRequestLength;   // byte count of a read/write, offset of a seek
    int64_t m_iTransferred;     // bytes a read/write actually moved
    pl::Handle* m_hThread;      // worker of an asynchronous file
    pl::Handle* m_hRequestEvent;
    pl::Handle* m_hDoneEvent;
  };

  CPCFileSystem();
  ~CPCFileSystem() override;

  eFileSystemResult Initialize() override;
  eFileSystemResult Destroy() override;
  eFileSystemResult Update() override;
  GFile* fopen(const char* name, eGFILEOPENMODE mode) override;
  int fclose(GFile* file) override;
  int fseek(GFile* file, int64_t offset, int origin) override;
  unsigned fread(void* buffer, unsigned size, unsigned count, GFile* file) override;
  unsigned fwrite(const void* buffer, unsigned size, unsigned count, GFile* file) override;
  int fgetpos(GFile* file, int64_t* position) override;
  int _feof(GFile* file) override;
  int64_t fsize(GFile* file) override;
  char* fgets(char* buffer, unsigned size, GFile* file) override;
  int fputs(const char* text, GFile* file) override;
  int ftrunc(GFile* file, int64_t length) override;
  int fflush(GFile* file) override;

  // Asynchronous operations (FileSystemAsync.cpp).
  GFileA* fopenA(const char* name, eGFILEOPENMODE mode, GFileACallback callback, void* user) override;
  int fcloseA(GFileA* file) override;
  int fseekA(GFileA* file, int64_t offset, int origin) override;
  unsigned freadA(void* buffer, unsigned size, unsigned count, GFileA* file) override;
  unsigned fwriteA(const void* buffer, unsigned size, unsigned count, GFileA* file) override;
  int fgetposA(GFileA* file, int64_t* position) override;
  int _feofA(GFileA* file) override;
  int64_t fsizeA(GFileA* file) override;
  eFileStatus fstatusA(GFileA* file) override;
  eFileStatus fsyncA(GFileA* file, bool wait) override;

  bool IsInitialized() const { return m_bInitialized; }

  // The C mode string of an open mode, or null for an unknown mode.
  static const char* ModeString(eGFILEOPENMODE mode);

 protected:
  static GFile* GetGFile(GFileEx* entry) { return reinterpret_cast<GFile*>(entry); }
  static GFileA* GetGFileA(GFileEx* entry) { return reinterpret_cast<GFileA*>(entry); }
  static GFileEx* GetGFileEx(GFile* file) { return reinterpret_cast<GFileEx*>(file); }
  static GFileEx* GetGFileEx(GFileA* file) { return reinterpret_cast<GFileEx*>(file); }

  // Claims the first free entry (status 1 -> 6, entry cleared), or null.
  GFileEx* FindFirstAvailable();
  // Gives an entry back to the table (cleared, status 1).
  void ReleaseEntry(GFileEx* entry);
  // True for an entry of this table that is in use by an open file.
  bool IsOwnEntry(const void* handle) const;
  // Queues a request on an idle asynchronous file; false while one is in flight.
  bool QueueRequest(GFileEx* entry, int32_t command, void* request, int64_t length);
  static unsigned AsyncFileThreadProc(void* entry);

  GFileEx m_aFiles[MAXFILESYSTEMFILES];
  bool m_bInitialized;
  pl::CriticalSection m_oLock;
};

// The class the engine instantiates.
class ORV_API CFileSystem : public CPCFileSystem {
 public:
  CFileSystem() {}
  ~CFileSystem() override {}
};

}  // namespace ORV
