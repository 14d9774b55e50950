// The RAM drive of preloaded files and the loading of pak bundles.
#include "gamelib/files/RamDrive.h"

#include <algorithm>
#include <cstring>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/PakArchive.h"
#include "gamelib/files/RamDriveDataPak.h"

namespace {

// Keeps whole files in memory by name, in one linked list guarded by m_oLock. Loading reads
// outside that lock and then enters the result under it; a pak becomes an entry of its own plus
// one file per child, built detached and linked in by Commit once filled. Loading a name again
// adds a reference, Unload takes one away. Instance installs the hooks through which the file
// layer asks for data, and Shutdown removes them. Readers pin a block with AcquireData and return
// it with ReleaseData, so its file may leave the list while they still read.
CKD_RamDrive* g_pDrive = nullptr;

pl::CriticalSection& InstanceLock() {
  static pl::CriticalSection s_oLock;
  return s_oLock;
}

bool IsDriveSeparator(char c) { return c == '\\' || c == '/'; }

// The part of a name that lookups compare.
const char* LookupName(const char* name) {
  // "ram:\Data\a.dds" becomes "Data\a.dds". Names that differ only in the prefix or in leading
  // separators therefore mean the same file.
  if (const char* colon = std::strchr(name, ':')) name = colon + 1;
  while (IsDriveSeparator(*name)) ++name;
  return name;
}

const void* HookFindData(const char* name, int64_t* size) {
  uint32_t n = 0;
  const void* data = CKD_RamDrive::Instance()->FindData(name, &n);
  if (data && size) *size = n;
  return data;
}

const void* HookAcquireData(const char* name, int64_t* size, void** pin) {
  return CKD_RamDrive::Instance()->AcquireData(name, size, pin);
}

// Reads n bytes through the file; answers the bytes read.
uint64_t ReadFully(CEnFile* file, uint8_t* out, uint64_t n) {
  uint64_t done = 0;
  while (done < n) {
    // Read takes a 32-bit count, so large reads go in steps of at most 1 GB. A read of 0 bytes
    // ends the loop, and the caller sees the shortfall in the result.
    uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(n - done, 1u << 30));
    uint32_t got = file->Read(out + done, 1, chunk);
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace

// ------------------------------------------------------------------ lifetime

CKD_RamDrive* CKD_RamDrive::Instance() {
  GameFiles::ScopedLock lock(InstanceLock());
  if (!g_pDrive) {
    g_pDrive = GameFiles::New<CKD_RamDrive>();
    if (g_pDrive) {
      // The table is static so that its address stays valid after this call returns.
      static const SRamDriveHooks kHooks = {&HookFindData, &CKD_RamDrive::Shutdown, &HookAcquireData,
                                            &CKD_RamDrive::ReleaseData};
      SetRamDriveHooks(&kHooks);
    }
  }
  return g_pDrive;
}

bool CKD_RamDrive::Exists() {
  // Asks without creating the drive, which Instance would do.
  GameFiles::ScopedLock lock(InstanceLock());
  return g_pDrive != nullptr;
}

void CKD_RamDrive::Shutdown() {
  GameFiles::ScopedLock lock(InstanceLock());
  if (!g_pDrive) return;
  // The hooks go before the drive does, so that the file layer is not left with hooks into a drive
  // being deleted.
  SetRamDriveHooks(nullptr);
  GameFiles::Delete(g_pDrive);
  g_pDrive = nullptr;
}

CKD_RamDrive::CKD_RamDrive() : m_pFirst(nullptr), m_pLast(nullptr) {
  uint32_t sector = GameFiles::SectorSize();
  // Rounds 32768 up to a whole number of sectors: a sector of 2048 gives 32768, one of 65536 gives
  // 65536.
  m_uBlockSize = (32768u + sector - 1) / sector * sector;
  m_oLock.Setup();
}

CKD_RamDrive::~CKD_RamDrive() { UnloadAll(); }

// ------------------------------------------------------------------ lookups

CKD_RamDriveFile* CKD_RamDrive::Find(const char* name) {
  if (!name) return nullptr;
  const char* wanted = LookupName(name);
  // Callers such as Contains already hold this lock, so it must let its owner enter again. The
  // pointer returned is protected only while the caller holds the lock itself; once it is
  // released, another thread may free the file.
  ORV::CMutexAutoLock lock(m_oLock);
  for (CKD_RamDriveFile* f = m_pFirst; f; f = f->m_pNext)
    if (GameFiles::PathEquals(LookupName(f->GetName()), wanted)) return f;
  return nullptr;
}

bool CKD_RamDrive::Contains(const char* name) {
  ORV::CMutexAutoLock lock(m_oLock);
  return Find(name) != nullptr;
}

const void* CKD_RamDrive::FindData(const char* name, uint32_t* size) {
  ORV::CMutexAutoLock lock(m_oLock);
  CKD_RamDriveFile* f = Find(name);
  // An entry without a block counts as not found. LoadPak gives the pak's own entry none, so
  // asking for the pak by name yields null while its children answer. The pointer returned here is
  // not pinned and may go stale once the file is unloaded.
  if (!f || !f->GetBlock()) return nullptr;
  if (size) *size = f->GetSize();
  return f->GetData();
}

const void* CKD_RamDrive::AcquireData(const char* name, int64_t* size, void** pin) {
  ORV::CMutexAutoLock lock(m_oLock);
  CKD_RamDriveFile* f = Find(name);
  if (!f || !f->GetBlock()) return nullptr;
  // Lookup and pin happen under one lock, so no unload can come between them and free the block.
  f->GetBlock()->Pin();
  if (size) *size = f->GetSize();
  if (pin) *pin = f->GetBlock();
  return f->GetData();
}

void CKD_RamDrive::ReleaseData(void* pin) {
  // The pin is the block itself, so giving it back needs neither the file nor the drive's list.
  // Null is accepted for lookups that pinned nothing.
  if (pin) static_cast<SRamDriveBlock*>(pin)->Unpin();
}

int32_t CKD_RamDrive::GetFileCount() {
  ORV::CMutexAutoLock lock(m_oLock);
  int32_t n = 0;
  for (CKD_RamDriveFile* f = m_pFirst; f; f = f->m_pNext) ++n;
  return n;
}

int32_t CKD_RamDrive::GetRefCount(const char* name) {
  ORV::CMutexAutoLock lock(m_oLock);
  CKD_RamDriveFile* f = Find(name);
  return f ? f->GetRefCount() : 0;
}

// ------------------------------------------------------------ the file list

void CKD_RamDrive::Link(CKD_RamDriveFile* file) {
  // Appends at the tail without locking; Add and Commit call it with m_oLock held.
  file->m_pDrive = this;
  file->m_pNext = nullptr;
  file->m_pPrev = m_pLast;
  if (m_pLast) {
    m_pLast->m_pNext = file;
  } else {
    m_pFirst = file;
  }
  m_pLast = file;
}

// Takes over the caller's hold on block, also on failure, when the block is unpinned. If the name
// is already there, its contents are replaced, but its category and reference count stay as they
// were.
CKD_RamDriveFile* CKD_RamDrive::Add(const char* name, SRamDriveBlock* block, uint32_t category) {
  ORV::CMutexAutoLock lock(m_oLock);
  CKD_RamDriveFile* f = Find(name);
  if (!f) {
    f = GameFiles::New<CKD_RamDriveFile>(this);
    if (!f || !f->SetName(name)) {
      GameFiles::Delete(f);
      if (block) block->Unpin();
      return nullptr;
    }
    f->SetCategory(category);
    Link(f);
  }
  // A file that had contents gives its old block back (open readers keep
  // it pinned until they close).
  f->SetData(block);
  return f;
}

void CKD_RamDrive::DecreaseRefCounter(CKD_RamDriveFile* file) {
  ORV::CMutexAutoLock lock(m_oLock);
  // A count going from 2 to 1 ends here. A file with m_bKeep set stays in the list even at zero,
  // though its count has still gone down.
  if (--file->m_iRefs > 0 || file->m_bKeep) return;
  // The pak held one reference of each child: its last reference gives
  // them back, so a pak loaded twice keeps its children until its last
  // unload.
  if (CKD_RamDriveDataPak* pak = file->GetPakData()) {
    for (int32_t i = 0; i < pak->GetChildCount(); ++i)
      if (CKD_RamDriveFile* child = pak->GetChild(i)) DecreaseRefCounter(child);
  }
  FreeFile(file);
}

// Removes a file whatever its reference count or m_bKeep says. Links in both directions are cut
// first: its pak forgets it, and its own children lose their parent but stay in the list as files
// of their own. Otherwise they would point at a deleted file.
void CKD_RamDrive::FreeFile(CKD_RamDriveFile* file) {
  ORV::CMutexAutoLock lock(m_oLock);
  if (CKD_RamDriveFile* parent = file->GetParent())
    if (parent->GetPakData()) parent->GetPakData()->RemoveChild(file);
  if (CKD_RamDriveDataPak* pak = file->GetPakData()) {
    for (int32_t i = 0; i < pak->GetChildCount(); ++i) {
      CKD_RamDriveFile* child = pak->GetChild(i);
      if (child && child->GetParent() == file) child->SetParent(nullptr);
    }
  }
  if (file->m_pPrev) {
    file->m_pPrev->m_pNext = file->m_pNext;
  } else {
    m_pFirst = file->m_pNext;
  }
  if (file->m_pNext) {
    file->m_pNext->m_pPrev = file->m_pPrev;
  } else {
    m_pLast = file->m_pPrev;
  }
  GameFiles::Delete(file);
}

// True means that the name was found, not that the file is gone: other references may still keep
// it.
bool CKD_RamDrive::Unload(const char* name) {
  ORV::CMutexAutoLock lock(m_oLock);
  CKD_RamDriveFile* f = Find(name);
  if (!f) return false;
  DecreaseRefCounter(f);
  return true;
}

void CKD_RamDrive::UnloadCategory(uint32_t category) {
  ORV::CMutexAutoLock lock(m_oLock);
  for (CKD_RamDriveFile* f = m_pFirst; f;) {
    // The next file is fetched before this one is deleted. It stays valid because FreeFile deletes
    // only the file it is given, never a pak's children along with it.
    CKD_RamDriveFile* next = f->m_pNext;
    if (f->GetCategory() == category) FreeFile(f);
    f = next;
  }
}

void CKD_RamDrive::UnloadAll() {
  // Each FreeFile moves m_pFirst on, which is what ends the loop. References do not hold a file
  // back here, but blocks pinned by readers outlive their files.
  ORV::CMutexAutoLock lock(m_oLock);
  while (m_pFirst) FreeFile(m_pFirst);
}

// ------------------------------------------------------------------ loading

bool CKD_RamDrive::Load(const char* name, uint32_t category) {
  if (!name || !*name) return false;
  {
    ORV::CMutexAutoLock lock(m_oLock);
    if (CKD_RamDriveFile* f = Find(name)) {
      f->IncreaseRefCounter();
      return true;
    }
  }
  // The lock is no longer held from here on, so other threads can use the drive during a slow
  // read. Another load of the same name may finish first, which is why the name is looked up again
  // before anything is linked.
  CEnFile* file = CEnFile::Create();
  if (!file) return false;
  bool ok = file->Open(name, "rb", eFILESOURCE_DEFAULT, true) && LoadFromFile(name, category, file);
  file->Release();
  return ok;
}

bool CKD_RamDrive::LoadFromFile(const char* name, uint32_t category, CEnFile* file) {
  if (!name || !*name || !file || !file->IsOpen()) return false;
  int64_t size = file->GetSize();
  // Block sizes are 32-bit, so a file of 4 GB or more cannot be held; a negative size is refused
  // as well.
  if (size < 0 || size > 0xFFFFFFFFll) {
    GameFiles::Report("RAM drive: %s is too large to preload", name);
    return false;
  }
  if (CKD_PakArchiveMng::IsPakName(name)) return LoadPak(name, category, file, static_cast<uint32_t>(size));

  SRamDriveBlock* block = SRamDriveBlock::Create(static_cast<uint32_t>(size));
  if (!block) {
    GameFiles::Report("Unable to allocate the buffer for loading... %s", name);
    return false;
  }
  if (ReadFully(file, static_cast<uint8_t*>(block->m_pData), static_cast<uint64_t>(size)) !=
      static_cast<uint64_t>(size)) {
    GameFiles::Report("RAM drive: short read of %s", name);
    block->Unpin();
    return false;
  }
  ORV::CMutexAutoLock lock(m_oLock);
  if (CKD_RamDriveFile* loaded = Find(name)) {
    // Loaded by another thread meanwhile: this load is one more reference.
    loaded->IncreaseRefCounter();
    block->Unpin();
    return true;
  }
  return Add(name, block, category) != nullptr;
}

// Only for a pak that was never linked: it deletes the pak and its children without touching the
// list, so linked files would leave dangling neighbours.
void CKD_RamDrive::DiscardDetached(CKD_RamDriveFile* pak) {
  if (!pak) return;
  if (CKD_RamDriveDataPak* data = pak->GetPakData()) {
    for (int32_t i = 0; i < data->GetChildCount(); ++i) GameFiles::Delete(data->GetChild(i));
  }
  GameFiles::Delete(pak);
}

// Builds the pak and its children detached from the list, in three steps: hold enough of the file
// to check the whole header, create one file and block per child, then fill the blocks in record
// order. Each failure goes to the common exit at done, where the partly built pak is discarded.
bool CKD_RamDrive::LoadPak(const char* name, uint32_t category, CEnFile* file, uint32_t size) {
  const uint32_t blockSize = m_uBlockSize;
  uint8_t* staging = static_cast<uint8_t*>(GameFiles::AllocAligned(blockSize, 32));
  if (!staging) return false;
  uint8_t* header = staging;  // grows past the first block when the header does
  uint64_t held = ReadFully(file, staging, std::min(blockSize, size));
  uint64_t total = held;
  uint32_t headerSize = 0;
  const char* error = nullptr;
  CKD_RamDriveFile* pak = nullptr;
  bool ok = false;

  for (;;) {
    CKD_PakArchiveMng::ECheck check = CKD_PakArchiveMng::CheckHeader(header, held, size, &headerSize, &error);
    if (check == CKD_PakArchiveMng::eCHECK_COMPLETE) break;
    if (check == CKD_PakArchiveMng::eCHECK_DAMAGED) goto done;
    // The header goes on past what is held: hold more, a block at a time.
    uint64_t want = std::min<uint64_t>((static_cast<uint64_t>(headerSize) + blockSize - 1) / blockSize * blockSize, size);
    // The wanted size is the needed header rounded up to blocks but never past the file: 40000
    // bytes with blocks of 32768 give 65536, or 50000 if the file ends there. It must exceed what
    // is held, so that each round makes progress.
    if (held < total || want <= held) {
      error = "short read";
      goto done;
    }
    uint8_t* grown = static_cast<uint8_t*>(GameFiles::Alloc(want));
    if (!grown) {
      error = "no memory for its header";
      goto done;
    }
    // Bytes already held are copied because the file is read forward only; the next read continues
    // right behind them.
    std::memcpy(grown, header, held);
    if (header != staging) GameFiles::Free(header);
    header = grown;
    uint64_t got = ReadFully(file, header + held, want - held);
    held += got;
    total += got;
    if (held < want) {
      error = "short read";
      goto done;
    }
  }

  {
    // The block around this part ends before done: C++ does not let a goto jump over initialised
    // locals into their scope.
    pak = GameFiles::New<CKD_RamDriveFile>(this);
    CKD_RamDriveDataPak* data = GameFiles::New<CKD_RamDriveDataPak>();
    if (!pak || !data || !pak->SetName(name)) {
      GameFiles::Delete(data);
      error = "no memory";
      goto done;
    }
    pak->SetCategory(category);
    pak->SetPakData(data);
    int32_t count = CKD_PakArchiveMng::GetChildCount(header);
    if (!data->SetChildCount(count)) {
      error = "no memory for its child table";
      goto done;
    }
    for (int32_t i = 0; i < count; ++i) {
      const char* childName = nullptr;
      uint32_t childSize = 0;
      CKD_PakArchiveMng::GetFileProperty(header, i, &childName, &childSize);
      CKD_RamDriveFile* child = GameFiles::New<CKD_RamDriveFile>(this);
      SRamDriveBlock* block = child ? SRamDriveBlock::Create(childSize) : nullptr;
      if (!block || !child->SetName(childName)) {
        // Until SetData hands the block to the child, deleting the child would not give it back,
        // so it is unpinned separately.
        if (block) block->Unpin();
        GameFiles::Delete(child);
        GameFiles::Report("Unable to allocate the buffer for loading... %s", childName);
        error = "no memory for a child";
        goto done;
      }
      child->SetData(block);
      child->SetCategory(category);
      child->SetParent(pak);
      data->SetChild(i, child);
    }
    // The contents held after the header, then the rest read straight into
    // each child's block (no copy through the staging block).
    data->FillChildData(header + headerSize, static_cast<uint32_t>(held - headerSize));
    uint32_t room = 0;
    // total counts all bytes taken from the file, header included. Each read is limited both by
    // the room in the current window and by what the file has left, and a short one ends the loop
    // for the check below.
    while (total < size) {
      uint8_t* window = data->GetFillWindow(&room);
      if (!window) break;
      uint64_t want = std::min<uint64_t>(room, size - total);
      uint64_t got = ReadFully(file, window, want);
      data->Advance(static_cast<uint32_t>(got));
      total += got;
      if (got < want) break;
    }
    if (total < size || !data->IsFilled()) {
      error = "short read";
      goto done;
    }
    ok = true;
  }

done:
  if (header != staging) GameFiles::Free(header);
  GameFiles::FreeAligned(staging);
  if (!ok) {
    GameFiles::Report("RAM drive: pak %s refused: %s", name, error ? error : "unreadable");
    DiscardDetached(pak);
    return false;
  }
  // Other threads see the pak only now, with its children filled; a load refused earlier has
  // changed nothing in the list.
  Commit(pak);
  return true;
}

void CKD_RamDrive::Commit(CKD_RamDriveFile* pak) {
  ORV::CMutexAutoLock lock(m_oLock);
  if (CKD_RamDriveFile* loaded = Find(pak->GetName())) {
    // Loaded by another thread meanwhile: this load is one more reference.
    loaded->IncreaseRefCounter();
    DiscardDetached(pak);
    return;
  }
  // The pak is linked before its children, so a child bearing the pak's own name finds it below
  // and is left out.
  Link(pak);
  CKD_RamDriveDataPak* data = pak->GetPakData();
  for (int32_t i = 0; i < data->GetChildCount(); ++i) {
    CKD_RamDriveFile* child = data->GetChild(i);
    CKD_RamDriveFile* same = Find(child->GetName());
    if (!same) {
      Link(child);
      continue;
    }
    // The slot is cleared first, so the pak's table never keeps a pointer to the child deleted
    // below.
    data->SetChild(i, nullptr);
    if (same->GetPakData()) {
      GameFiles::Report("RAM drive: child %s of %s names a loaded pak; left out", child->GetName(), pak->GetName());
      GameFiles::Delete(child);
      continue;
    }
    // A loaded file of the child's name takes the child's contents and
    // becomes the child (one pak at a time holds it).
    same->SetData(child->GetBlock());
    // The block now belongs to the loaded file; the child lets go of it so that its deletion
    // cannot release the block.
    child->m_pBlock = nullptr;
    GameFiles::Delete(child);
    if (CKD_RamDriveFile* parent = same->GetParent())
      if (parent->GetPakData()) parent->GetPakData()->RemoveChild(same);
    // The new parent is set after the old pak has dropped the file, so that two paks never both
    // list it and give back its reference twice.
    same->SetParent(pak);
    data->SetChild(i, same);
  }
}
