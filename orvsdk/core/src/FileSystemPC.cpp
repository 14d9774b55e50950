// The engine's plain-file file system: synchronous operations and the file
// table. Asynchronous operations live in FileSystemAsync.cpp.
#include <climits>
#include <cstdio>
#include <cstring>

#include "orv/FileSystemPC.h"
#include "pl/file.h"

namespace ORV {

using pl::ScopedLock;

// Wraps C stdio streams in handles taken from a fixed table of entries, which the asynchronous
// calls share. Initialize marks the entries free; an open claims one through FindFirstAvailable,
// attaches a stream and hands the entry out as the handle. The other calls turn the handle back
// into its entry and work on the stream. The lock covers claiming and releasing entries, not the
// stream operations. Destroy closes what is still open.
CPCFileSystem::CPCFileSystem() : m_bInitialized(false) {
  std::memset(static_cast<void*>(m_aFiles), 0, sizeof(m_aFiles));  // every status 0
}

CPCFileSystem::~CPCFileSystem() {}

const char* CPCFileSystem::ModeString(eGFILEOPENMODE mode) {
  switch (mode) {
    case GFILEOPENMODE_READ: return "rb";
    case GFILEOPENMODE_WRITE: return "wb";
    case GFILEOPENMODE_READWRITE: return "w+b";
    case GFILEOPENMODE_APPEND: return "ab";
    case GFILEOPENMODE_READUPDATE: return "r+b";
  }
  // A mode outside the list gives null, which the open paths treat as a failed open.
  return nullptr;
}

// Wipes the table without closing anything, so it belongs before the first open.
eFileSystemResult CPCFileSystem::Initialize() {
  SetCurrentFileSystem(this);
  m_bInitialized = true;
  ScopedLock lock(m_oLock);
  std::memset(static_cast<void*>(m_aFiles), 0, sizeof(m_aFiles));
  for (GFileEx& e : m_aFiles) e.m_eStatus = eFILESTATUS_FREE;
  return eFILESYSTEM_OK;
}

eFileSystemResult CPCFileSystem::Destroy() {
  // Files still open are closed here, so that no stream, worker thread or
  // buffered write outlives the file system.
  for (GFileEx& e : m_aFiles) {
    uint32_t status = e.m_eStatus;
    // These entries hold no finished open, so there is nothing to close. A claimed entry still
    // belongs to the open that is filling it.
    if (status == eFILESTATUS_UNKNOWN || status == eFILESTATUS_FREE || status == eFILESTATUS_CLAIMED) continue;
    // A worker thread marks an asynchronous file, whose stream must be closed by that worker;
    // closing it directly would leave the thread running.
    if (e.m_hThread) {
      fcloseA(GetGFileA(&e));
    } else if (e.m_pStream) {
      fclose(GetGFile(&e));
    }
  }
  m_bInitialized = false;
  if (GetCurrentFileSystem() == this) SetCurrentFileSystem(nullptr);
  return eFILESYSTEM_OK;
}

CPCFileSystem::GFileEx* CPCFileSystem::FindFirstAvailable() {
  ScopedLock lock(m_oLock);
  for (GFileEx& e : m_aFiles) {
    if (e.m_eStatus == eFILESTATUS_FREE) {
      std::memset(static_cast<void*>(&e), 0, sizeof(e));
      // Claimed under the lock, so two threads opening at once cannot get the same entry. Whoever
      // receives it must either set a live status or pass it to ReleaseEntry, or the slot stays
      // taken.
      e.m_eStatus = eFILESTATUS_CLAIMED;
      return &e;
    }
  }
  return nullptr;
}

void CPCFileSystem::ReleaseEntry(GFileEx* entry) {
  ScopedLock lock(m_oLock);
  std::memset(static_cast<void*>(entry), 0, sizeof(*entry));
  entry->m_eStatus = eFILESTATUS_FREE;
}

bool CPCFileSystem::IsOwnEntry(const void* handle) const {
  const GFileEx* e = static_cast<const GFileEx*>(handle);
  // The range test comes first, so the owner is read only from inside the table; null fails there.
  // The owner test then rejects a handle already closed, because fclose clears that field.
  return e >= m_aFiles && e < m_aFiles + MAXFILESYSTEMFILES && e->m_pOwner == this;
}

GFile* CPCFileSystem::fopen(const char* name, eGFILEOPENMODE mode) {
  // The entry is claimed before the disk is touched, so a full table cannot truncate an existing
  // file through a write open.
  GFileEx* e = FindFirstAvailable();
  if (!e) {
    Report("Max number (MAXFILESYSTEMFILES) of files open reached!!!\n");
    return nullptr;
  }
  const char* modeString = ModeString(mode);
  // A write open makes an existing read-only file writable first (the
  // platform layer's open does that); the failure of that step is ignored.
  FILE* stream = (modeString && name) ? pl::FileOpen(name, modeString) : nullptr;
  if (!stream) {
    ReleaseEntry(e);
    return nullptr;
  }
  e->m_pStream = stream;
  e->m_pOwner = this;
  e->m_eStatus = eFILESTATUS_OK;
  return GetGFile(e);
}

int CPCFileSystem::fclose(GFile* file) {
  if (!IsOwnEntry(file)) return -1;
  GFileEx* e = GetGFileEx(file);
  // A failed close means buffered bytes never reached the disk: the writer
  // must hear it, or it reports a cut file as written.
  const bool closed = !e->m_pStream || pl::FileClose(e->m_pStream) == 0;
  // The stream is closed before the lock is taken, and the entry is marked free only afterwards,
  // so no other open can take it while the close is running.
  ScopedLock lock(m_oLock);
  e->m_pStream = nullptr;
  e->m_pOwner = nullptr;
  e->m_eStatus = eFILESTATUS_FREE;
  // Success is 1 here, not the 0 of the C function.
  return closed ? 1 : -1;
}

int CPCFileSystem::fseek(GFile* file, int64_t offset, int origin) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream) return -1;
  return pl::FileSeek(e->m_pStream, offset, origin);
}

// Counts whole items, as stdio does: with 10 bytes left, asking for 10 items of 4 bytes returns 2.
// A missing stream or buffer gives 0.
unsigned CPCFileSystem::fread(void* buffer, unsigned size, unsigned count, GFile* file) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream || !buffer) return 0;
  return static_cast<unsigned>(std::fread(buffer, size, count, e->m_pStream));
}

unsigned CPCFileSystem::fwrite(const void* buffer, unsigned size, unsigned count, GFile* file) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream || !buffer) return 0;
  return static_cast<unsigned>(std::fwrite(buffer, size, count, e->m_pStream));
}

int CPCFileSystem::fgetpos(GFile* file, int64_t* position) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream) return -1;
  int64_t p = pl::FileTell(e->m_pStream);
  // A failed tell leaves the caller's position untouched. A null position is accepted and only
  // tests whether the tell works.
  if (p < 0) return -1;
  if (position) *position = p;
  return 0;
}

int CPCFileSystem::_feof(GFile* file) {
  GFileEx* e = GetGFileEx(file);
  // A missing stream counts as the end, so a loop that reads until the end stops.
  if (!e->m_pStream) return 1;
  // The stdio flag is set only once a read has run into the end. After reading exactly the last
  // byte this still gives 0, unlike _feofA.
  return std::feof(e->m_pStream) ? 1 : 0;
}

int64_t CPCFileSystem::fsize(GFile* file) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream) return -1;
  // The length includes pending buffered writes (they go out first).
  return pl::FileLength(e->m_pStream);
}

char* CPCFileSystem::fgets(char* buffer, unsigned size, GFile* file) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream || !buffer || size == 0) return nullptr;
  // The C function takes an int, so a larger size is capped instead of turning negative.
  int n = size > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(size);
  return std::fgets(buffer, n, e->m_pStream);
}

int CPCFileSystem::fputs(const char* text, GFile* file) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream || !text) return -1;
  // The C function returns some non-negative number on success; callers get just 0 or -1. No line
  // end is added.
  return std::fputs(text, e->m_pStream) < 0 ? -1 : 0;
}

int CPCFileSystem::ftrunc(GFile* file, int64_t length) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream || length < 0) return -1;
  // Buffered bytes go out before the cut; otherwise a later flush could write them past the new
  // end and lengthen the file again.
  std::fflush(e->m_pStream);
  return pl::FileTruncate(e->m_pStream, length) ? 0 : -1;
}

int CPCFileSystem::fflush(GFile* file) {
  GFileEx* e = GetGFileEx(file);
  if (!e->m_pStream) return -1;
  return std::fflush(e->m_pStream);
}

}  // namespace ORV
