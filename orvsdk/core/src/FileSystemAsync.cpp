// Asynchronous files of the plain-file file system.
//
// Each asynchronous file has a worker thread of its own that does the C
// stdio work; at most one request is in flight per file. The caller side
// writes the request, signals the request event and later collects the
// result in fsyncA (on demand or from Update), where the completion
// callback runs. The two manual-reset events are the only hand-over.
#include <cstdio>

#include "orv/FileSystemPC.h"
#include "pl/file.h"

namespace ORV {

// Carries out open, read, write, seek and close requests on a worker per file and turns each
// result into a status, a position and a callback on the caller's side. fopenA claims a table
// entry, starts the worker and waits for the open. The read, write and seek calls go through
// QueueRequest, which fills the entry and marks it pending. The worker stores just the stream, the
// error flag and the transferred count; fsyncA derives the rest from them. The entry's request
// fields carry no lock, so the caller leaves them alone while a request is pending. fcloseA ends
// the loop and joins the thread.
unsigned CPCFileSystem::AsyncFileThreadProc(void* arg) {
  GFileEx* e = static_cast<GFileEx*>(arg);
  for (;;) {
    if (pl::WaitForSingle(e->m_hRequestEvent, pl::kInfinite) != pl::kWaitObject0) continue;
    // The event is manual-reset, so without this the next wait would return at once and run the
    // same command again.
    pl::EventReset(e->m_hRequestEvent);
    e->m_iError = 0;
    const int32_t command = e->m_iCommand;
    // A close leaves the loop without signalling the done event; fcloseA waits on the thread
    // handle instead.
    if (command == eFILEOP_CLOSE) break;
    switch (command) {
      case eFILEOP_OPEN: {
        const char* mode = ModeString(e->m_eRequestMode);
        e->m_pStream = mode ? pl::FileOpen(static_cast<const char*>(e->m_pRequest), mode) : nullptr;
        if (!e->m_pStream) e->m_iError = 1;
        break;
      }
      case eFILEOP_READ:
      case eFILEOP_WRITE: {
        // Moved byte by byte count, so a transfer that crosses the end of
        // the file reports what it really moved.
        const size_t length = static_cast<size_t>(e->m_iRequestLength);
        size_t moved = command == eFILEOP_READ ? std::fread(e->m_pRequest, 1, length, e->m_pStream)
                                               : std::fwrite(e->m_pRequest, 1, length, e->m_pStream);
        e->m_iTransferred = static_cast<int64_t>(moved);
        // A short count alone is no error. With 40 bytes left, a read of 100 moves 40 and still
        // succeeds; only a stream error makes it fail.
        if (moved != length && std::ferror(e->m_pStream)) e->m_iError = 1;
        break;
      }
      case eFILEOP_SEEK: {
        // A seek has no buffer, so fseekA packs the origin into the request pointer and the offset
        // into the request length.
        const int origin = static_cast<int>(reinterpret_cast<intptr_t>(e->m_pRequest));
        if (pl::FileSeek(e->m_pStream, e->m_iRequestLength, origin) != 0) e->m_iError = 1;
        break;
      }
      default:
        break;
    }
    pl::EventSet(e->m_hDoneEvent);
  }
  if (e->m_pStream) {
    pl::FileClose(e->m_pStream);
    e->m_pStream = nullptr;
  }
  return 0;
}

eFileSystemResult CPCFileSystem::Update() {
  for (GFileEx& e : m_aFiles) {
    // Synchronous files share the table but have no thread, so they are passed over. The poll does
    // not wait: a request still running is left for a later call.
    if (e.m_eStatus == eFILESTATUS_PENDING && e.m_hThread) fsyncA(GetGFileA(&e), false);
  }
  return eFILESYSTEM_OK;
}

// Blocks until the worker has tried the open, so name need only live for this call, and the
// callback has already run when the handle comes back.
GFileA* CPCFileSystem::fopenA(const char* name, eGFILEOPENMODE mode, GFileACallback callback, void* user) {
  GFileEx* e = FindFirstAvailable();
  if (!e) {
    Report("Max number (MAXFILESYSTEMFILES) of async files open reached!!!\n");
    return nullptr;
  }
  e->m_hRequestEvent = pl::EventCreate(true, false);
  e->m_hDoneEvent = pl::EventCreate(true, false);
  if (!e->m_hRequestEvent || !e->m_hDoneEvent) {
    if (e->m_hRequestEvent) pl::CloseHandle(e->m_hRequestEvent);
    if (e->m_hDoneEvent) pl::CloseHandle(e->m_hDoneEvent);
    ReleaseEntry(e);
    return nullptr;
  }
  // Both events must exist before the thread starts, since its first act is to wait on one of
  // them.
  e->m_hThread = pl::ThreadCreate(&AsyncFileThreadProc, e, 0, false);
  if (!e->m_hThread) {
    pl::CloseHandle(e->m_hRequestEvent);
    pl::CloseHandle(e->m_hDoneEvent);
    ReleaseEntry(e);
    return nullptr;
  }
  e->m_iCommand = eFILEOP_OPEN;
  e->m_eRequestMode = mode;
  e->m_pRequest = const_cast<char*>(name);
  e->m_pOwner = this;
  e->m_iPosition = 0;
  e->m_iSize = 0;
  e->m_pCallback = callback;
  e->m_pUser = user;
  e->m_eStatus = eFILESTATUS_PENDING;
  pl::EventSet(e->m_hRequestEvent);
  fsyncA(GetGFileA(e), true);
  // After a failed open fsyncA has already closed and released the entry, leaving no stream and a
  // free status, so the caller gets null.
  if (e->m_pStream || e->m_eStatus != eFILESTATUS_FREE) return GetGFileA(e);
  return nullptr;
}

// Refuses a request while another is pending, because the worker may still be reading these same
// fields. The event is set last, once the fields are complete.
bool CPCFileSystem::QueueRequest(GFileEx* e, int32_t command, void* request, int64_t length) {
  if (!e || !e->m_hThread || e->m_eStatus == eFILESTATUS_PENDING) return false;
  e->m_iCommand = command;
  e->m_pRequest = request;
  e->m_iRequestLength = length;
  e->m_iTransferred = 0;
  e->m_eStatus = eFILESTATUS_PENDING;
  pl::EventSet(e->m_hRequestEvent);
  return true;
}

// The return value says nothing about bytes moved; that count reaches the callback when fsyncA
// collects the request. The buffer must stay valid until then. The product is formed in 64 bits:
// 65536 items of 65536 bytes would wrap to 0 in 32.
unsigned CPCFileSystem::freadA(void* buffer, unsigned size, unsigned count, GFileA* file) {
  QueueRequest(GetGFileEx(file), eFILEOP_READ, buffer, int64_t(size) * count);
  return 0;
}

unsigned CPCFileSystem::fwriteA(const void* buffer, unsigned size, unsigned count, GFileA* file) {
  QueueRequest(GetGFileEx(file), eFILEOP_WRITE, const_cast<void*>(buffer), int64_t(size) * count);
  return 0;
}

// A result of 0 means the seek was queued, not that it worked. The new position is known only
// after fsyncA has collected it.
int CPCFileSystem::fseekA(GFileA* file, int64_t offset, int origin) {
  return QueueRequest(GetGFileEx(file), eFILEOP_SEEK, reinterpret_cast<void*>(static_cast<intptr_t>(origin)), offset)
             ? 0
             : -1;
}

// Collects a finished request, if there is one. With wait false it polls and returns the pending
// status when the worker is not done; with nothing pending it returns the last status unchanged.
eFileStatus CPCFileSystem::fsyncA(GFileA* file, bool wait) {
  GFileEx* e = GetGFileEx(file);
  if (!e) return eFILESTATUS_UNKNOWN;
  if (e->m_eStatus != eFILESTATUS_PENDING) return static_cast<eFileStatus>(e->m_eStatus);
  if (pl::WaitForSingle(e->m_hDoneEvent, wait ? pl::kInfinite : 0) != pl::kWaitObject0)
    return static_cast<eFileStatus>(e->m_eStatus);
  pl::EventReset(e->m_hDoneEvent);
  const int32_t command = e->m_iCommand;
  // The event, the command and the status are all settled before the callback runs, so the
  // callback can queue the next request from inside.
  e->m_iCommand = eFILEOP_NONE;
  int64_t value = 0;
  eFileStatus status;
  switch (command) {
    case eFILEOP_OPEN:
      if (e->m_pStream) {
        e->m_iPosition = 0;
        e->m_iSize = pl::FileLength(e->m_pStream);
        status = eFILESTATUS_OK;
      } else {
        value = e->m_iError;
        status = eFILESTATUS_FAILED;
      }
      break;
    case eFILEOP_READ:
    case eFILEOP_WRITE:
      if (e->m_iError) {
        value = e->m_iError;
        status = eFILESTATUS_FAILED;
      } else {
        e->m_iPosition += e->m_iTransferred;
        value = e->m_iTransferred;
        status = eFILESTATUS_OK;
        // Only a write can grow the file. At position 90 of a 100-byte file, writing 20 bytes
        // moves both position and size to 110.
        if (command == eFILEOP_WRITE && e->m_iPosition > e->m_iSize) e->m_iSize = e->m_iPosition;
      }
      break;
    case eFILEOP_SEEK:
      if (e->m_iError) {
        value = e->m_iError;
        status = eFILESTATUS_FAILED;
      } else {
        e->m_iPosition = pl::FileTell(e->m_pStream);
        value = e->m_iPosition;
        status = eFILESTATUS_OK;
      }
      break;
    default:
      status = eFILESTATUS_UNKNOWN;
      break;
  }
  e->m_eStatus = status;
  if (e->m_pCallback) e->m_pCallback(file, value, status, command, e->m_pUser);
  // A failed open gives its entry back here. The special status keeps fcloseA from running the
  // callback a second time for a file that never opened.
  if (e->m_iError && command == eFILEOP_OPEN) {
    e->m_eStatus = eFILESTATUS_OPENFAILED;
    fcloseA(file);
    return eFILESTATUS_FREE;
  }
  // The status is read again rather than taken from the local, since the callback may have queued
  // a request and made it pending.
  return static_cast<eFileStatus>(e->m_eStatus);
}

int CPCFileSystem::fcloseA(GFileA* file) {
  GFileEx* e = GetGFileEx(file);
  if (!e || !e->m_hThread) return -1;
  // A running request is collected first, so its callback comes before the close callback and its
  // buffer is no longer in use.
  if (e->m_eStatus == eFILESTATUS_PENDING) fsyncA(file, true);
  if (e->m_pCallback && e->m_eStatus != eFILESTATUS_OPENFAILED)
    e->m_pCallback(file, 0, e->m_eStatus, eFILEOP_CLOSE, e->m_pUser);
  e->m_iCommand = eFILEOP_CLOSE;
  pl::EventSet(e->m_hRequestEvent);
  // The worker closes the stream and still reads the entry until it exits, so the handles and the
  // entry may go only after this wait.
  pl::WaitForSingle(e->m_hThread, pl::kInfinite);
  pl::CloseHandle(e->m_hThread);
  pl::CloseHandle(e->m_hRequestEvent);
  pl::CloseHandle(e->m_hDoneEvent);
  ReleaseEntry(e);
  return 0;
}

int CPCFileSystem::fgetposA(GFileA* file, int64_t* position) {
  if (position) *position = GetGFileEx(file)->m_iPosition;
  return 0;
}

// Compares tracked values instead of asking the stream, so it turns true as soon as the last byte
// is consumed, and at once for an empty file. A pending request does not count until it is
// collected.
int CPCFileSystem::_feofA(GFileA* file) {
  const GFileEx* e = GetGFileEx(file);
  return e->m_iPosition == e->m_iSize ? 1 : 0;
}

int64_t CPCFileSystem::fsizeA(GFileA* file) { return GetGFileEx(file)->m_iSize; }

eFileStatus CPCFileSystem::fstatusA(GFileA* file) { return static_cast<eFileStatus>(GetGFileEx(file)->m_eStatus); }

}  // namespace ORV
