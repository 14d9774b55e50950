// One file of the RAM drive and its pinned block.
#include "gamelib/files/RamDriveFile.h"

#include <cstring>

#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/RamDriveDataPak.h"

// An empty file still gets one allocated byte, so its data pointer is not null while m_uSize stays
// 0.
SRamDriveBlock* SRamDriveBlock::Create(uint32_t size) {
  SRamDriveBlock* b = GameFiles::New<SRamDriveBlock>();
  if (!b) return nullptr;
  b->m_pData = GameFiles::AllocAligned(size ? size : 1, 32);
  if (!b->m_pData) {
    GameFiles::Delete(b);
    return nullptr;
  }
  b->m_uSize = size;
  b->m_iPins = 1;
  return b;
}

void SRamDriveBlock::Unpin() {
  // fetch_sub answers the count before the drop, so just one caller sees 1 and frees, even when
  // several threads unpin at once.
  if (m_iPins.fetch_sub(1) != 1) return;
  GameFiles::FreeAligned(m_pData);
  GameFiles::Delete(this);
}

CKD_RamDriveFile::CKD_RamDriveFile(CKD_RamDrive* drive)
    : m_pszName(nullptr),
      m_pBlock(nullptr),
      m_uCategory(0),
      m_iRefs(0),
      m_bKeep(false),
      m_pNext(nullptr),
      m_pPrev(nullptr),
      m_pDrive(drive),
      m_pPak(nullptr),
      m_pParent(nullptr) {}

// The block is unpinned, not freed, because open readers may still hold pins on it.
CKD_RamDriveFile::~CKD_RamDriveFile() {
  GameFiles::Free(m_pszName);
  if (m_pBlock) m_pBlock->Unpin();
  GameFiles::Delete(m_pPak);
}

bool CKD_RamDriveFile::SetName(const char* name) {
  if (m_pszName) {
    GameFiles::Report("You cannot set twice the name of a file!");
    return false;
  }
  if (!name || !*name) {
    GameFiles::Report("The name must be valid!");
    return false;
  }
  // The name is copied, so the caller may reuse its buffer. The reference is counted only after
  // the copy succeeds; when memory is short the file stays nameless with no references.
  size_t n = std::strlen(name) + 1;
  m_pszName = static_cast<char*>(GameFiles::Alloc(n));
  if (!m_pszName) return false;
  std::memcpy(m_pszName, name, n);
  m_iRefs = 1;
  return true;
}

void CKD_RamDriveFile::SetData(SRamDriveBlock* block) {
  // Without this test the unpin below could free the very block that is then stored again.
  if (m_pBlock == block) return;
  if (m_pBlock) m_pBlock->Unpin();
  m_pBlock = block;
}
