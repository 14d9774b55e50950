// Streams behind a game file.
#include "gamelib/files/FileWrappers.h"

#include <algorithm>
#include <cstring>

#include "gamelib/files/LzwDecoder.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"

// The object is gone after this call. CKD_FakeWrapper overrides it to do nothing, because its one
// instance is static.
void IFileWrapper::Release() { GameFiles::Delete(this); }

// ---------------------------------------------------------------- disk files

CFileWrapper::CFileWrapper(ORV::GFile* handle, const char* path, bool readOnly)
    : m_pHandle(handle), m_bReadOnly(readOnly), m_iPosition(0), m_iSize(-1) {
  m_szPath[0] = 0;
  if (path) {
    std::strncpy(m_szPath, path, sizeof(m_szPath) - 1);
    // strncpy writes no terminator when the path fills the buffer, so a long path is cut and
    // closed here.
    m_szPath[sizeof(m_szPath) - 1] = 0;
  }
}

CFileWrapper::~CFileWrapper() {
  if (m_pHandle) ORV::fclose(m_pHandle);
  m_pHandle = nullptr;
}

// A failed seek leaves the position unknown (-1), and the next Tell asks the handle for it.
bool CFileWrapper::Seek(int64_t offset) {
  if (m_pHandle && ORV::fseek(m_pHandle, offset, 0) == 0) {
    m_iPosition = offset;
    return true;
  }
  m_iPosition = -1;
  return false;
}

uint32_t CFileWrapper::Read(void* buffer, uint32_t n) {
  if (!m_pHandle || n == 0) return 0;
  uint32_t got = ORV::fread(buffer, 1, n, m_pHandle);
  if (m_iPosition >= 0) m_iPosition += got;
  // A short read is an error only before the end of the file. With size 100 and position 90,
  // asking for 20 and getting 10 is normal; getting 4 leaves the position at 94 and raises the
  // error.
  if (got < n && Tell() < GetSize()) GameFiles::RaiseFileError(GetName());
  return got;
}

uint32_t CFileWrapper::Write(const void* buffer, uint32_t n) {
  if (!m_pHandle || n == 0) return 0;
  uint32_t put = ORV::fwrite(buffer, 1, n, m_pHandle);
  if (m_iPosition >= 0) m_iPosition += put;
  return put;
}

int64_t CFileWrapper::Tell() {
  if (m_iPosition < 0 && m_pHandle) m_iPosition = ORV::ftell(m_pHandle);
  return m_iPosition;
}

int64_t CFileWrapper::GetSize() {
  // The size of a read-only file is asked once and kept; a writable file can grow, so it is asked
  // each time.
  if (m_iSize < 0 || !m_bReadOnly) m_iSize = m_pHandle ? ORV::fsize(m_pHandle) : 0;
  return m_iSize;
}

// Cuts at the current position and then rewinds to 0, so a caller that wants to go on writing at
// the cut must seek there.
bool CFileWrapper::Truncate() {
  if (!m_pHandle || ORV::ftrunc(m_pHandle, Tell()) != 0) return false;
  m_iSize = -1;
  Seek(0);
  return true;
}

IFileWrapper* OpenDiskWrapper(const char* path, bool readOnly) {
  if (!path) return nullptr;
  const char* mode = "rb";
  if (!readOnly) {
    // The probe decides the mode because "wb" would empty an existing file, while "r+b" fails on a
    // missing one.
    ORV::GFile* probe = OpenNativeFile(path, "rb");
    if (probe) {
      ORV::fclose(probe);
      mode = "r+b";
    } else {
      mode = "wb";
    }
  }
  ORV::GFile* handle = OpenNativeFile(path, mode);
  if (!handle) return nullptr;
  CFileWrapper* w = GameFiles::New<CFileWrapper>(handle, path, readOnly);
  // Until the wrapper exists nothing else closes the handle; afterwards its destructor does.
  if (!w) ORV::fclose(handle);
  return w;
}

// ----------------------------------------------------------- archive entries

CMixerWrapper::CMixerWrapper(CMixerRTLib* archive, const SEntryRecord& entry, const char* entryPath)
    : m_oEntry(entry),
      m_pArchive(archive),
      m_iPosition(0),
      m_iRawPosition(entry.m_uDataOffset),
      m_pDecoder(nullptr),
      m_bDamageReported(false) {
  m_szEntryPath[0] = 0;
  if (entryPath) {
    std::strncpy(m_szEntryPath, entryPath, sizeof(m_szEntryPath) - 1);
    m_szEntryPath[sizeof(m_szEntryPath) - 1] = 0;
  }
  // Creation can fail, so check IsValid before use: with a null decoder the reads would treat
  // compressed bytes as stored ones.
  if (m_oEntry.m_bCompressed) m_pDecoder = GameFiles::New<CLzwDecoder>();
  // Paired with ReleaseUser in the destructor.
  if (m_pArchive) m_pArchive->AddUser();
}

CMixerWrapper::~CMixerWrapper() {
  GameFiles::Delete(m_pDecoder);
  if (m_pArchive) m_pArchive->ReleaseUser();
}

namespace {

constexpr uint32_t kDirectReadSize = 64 * 1024;

// Holds an archive's read lock for one read; released on every path out.
class ArchiveReadLock {
 public:
  ArchiveReadLock(CMixerRTLib* archive, const void* stream, int64_t raw) : m_pArchive(archive) {
    m_pArchive->LockForRead(stream, raw);
  }
  // The same call with a null stream gives the lock back.
  ~ArchiveReadLock() { m_pArchive->LockForRead(nullptr, 0); }

 private:
  CMixerRTLib* m_pArchive;
};

}  // namespace

// Reads n bytes at the entry's current position; callers must already have limited n to the rest
// of the entry. The archive is shared, so each read hands its own raw offset to the lock.
uint32_t CMixerWrapper::ReadLocked(void* buffer, uint32_t n) {
  uint32_t count;
  {
    ArchiveReadLock lock(m_pArchive, this, m_iRawPosition);
    if (m_pDecoder) {
      count = m_pDecoder->Decode(buffer, m_oEntry.m_uStoredSize, n, nullptr, m_pArchive);
    } else if (n >= kDirectReadSize) {
      // Large reads of stored bytes skip the archive's window: it would
      // only add a copy.
      count = m_pArchive->ReadDirect(buffer, n, m_iRawPosition);
    } else {
      count = m_pArchive->Read(buffer, n);
    }
    // Must be taken while the lock is held, since another entry's read may move the archive's
    // position afterwards.
    m_iRawPosition = m_pArchive->CacheTell();
  }
  m_iPosition += count;
  // Runs after the lock's scope has ended, and the flag limits the report to one per wrapper, even
  // if a later Seek resets the decoder.
  if (m_pDecoder && m_pDecoder->IsFailed() && !m_bDamageReported) {
    m_bDamageReported = true;
    GameFiles::Report("Compressed entry %s: %s", m_szEntryPath, m_pDecoder->GetError());
    GameFiles::RaiseFileError("Mix file damaged!");
  }
  return count;
}

uint32_t CMixerWrapper::Read(void* buffer, uint32_t n) {
  if (!m_pArchive || !buffer) return 0;
  // Stops at the end of the entry, as the archive may continue with other data. With size 1000 and
  // position 900, a request for 500 becomes 100.
  int64_t m = std::min<int64_t>(n, static_cast<int64_t>(m_oEntry.m_uSize) - m_iPosition);
  if (m < 1) return 0;
  return ReadLocked(buffer, static_cast<uint32_t>(m));
}

bool CMixerWrapper::Seek(int64_t offset) {
  if (!m_pArchive) return false;
  int64_t target = std::clamp<int64_t>(offset, 0, m_oEntry.m_uSize);
  if (!m_pDecoder) {
    m_iPosition = target;
    // A stored entry needs only arithmetic: data offset 5000 and target 200 give raw position
    // 5200, with no access to the archive.
    m_iRawPosition = static_cast<int64_t>(m_oEntry.m_uDataOffset) + target;
    return true;
  }
  // A compressed entry decodes from its start only: going backwards
  // restarts the decoder, going forwards decodes and drops the bytes, so
  // the next read always delivers the bytes of the requested offset.
  if (target < m_iPosition) {
    m_pDecoder->Reset();
    m_iPosition = 0;
    m_iRawPosition = m_oEntry.m_uDataOffset;
  }
  uint8_t scratch[4096];
  while (m_iPosition < target) {
    // Going from 0 to 10000 takes steps of 4096, 4096 and 1808 bytes.
    uint32_t step = static_cast<uint32_t>(std::min<int64_t>(sizeof(scratch), target - m_iPosition));
    // A step that yields nothing ends the loop; Seek then returns false and the position stays
    // where decoding stopped.
    if (ReadLocked(scratch, step) == 0) break;
  }
  return m_iPosition == target;
}

// ------------------------------------------------------------ memory blocks

bool CKD_BufferWrapper::Seek(int64_t offset) {
  m_iPosition = std::clamp<int64_t>(offset, 0, m_iSize);
  return true;
}

uint32_t CKD_BufferWrapper::Read(void* buffer, uint32_t n) {
  if (!buffer || !m_pBlock) return 0;
  int64_t m = std::min<int64_t>(n, m_iSize - m_iPosition);
  if (m <= 0) return 0;
  // Copies straight from the block, which this class does not own and which must outlive the
  // stream.
  std::memcpy(buffer, m_pBlock + m_iPosition, static_cast<size_t>(m));
  m_iPosition += m;
  return static_cast<uint32_t>(m);
}

CKD_FakeWrapper* CKD_FakeWrapper::Instance() {
  static CKD_FakeWrapper s_oFake;
  return &s_oFake;
}
