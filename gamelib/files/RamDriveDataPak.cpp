// The children of a pak file of the RAM drive.
#include "gamelib/files/RamDriveDataPak.h"

#include <algorithm>
#include <cstring>

#include "gamelib/files/FilesCommon.h"
#include "gamelib/files/RamDriveFile.h"

// Only the table is freed. The children it points at are left alone, so whoever holds them must
// free them separately.
CKD_RamDriveDataPak::~CKD_RamDriveDataPak() { GameFiles::Free(m_ppChildren); }

// The old table and the fill position go first, so a failed allocation leaves an empty but valid
// object. A count of 0 succeeds with no table, and a negative one answers false.
bool CKD_RamDriveDataPak::SetChildCount(int32_t count) {
  GameFiles::Free(m_ppChildren);
  m_ppChildren = nullptr;
  m_iChildren = 0;
  m_iFilling = 0;
  m_uFilled = 0;
  if (count <= 0) return count == 0;
  size_t bytes = sizeof(CKD_RamDriveFile*) * static_cast<size_t>(count);
  m_ppChildren = static_cast<CKD_RamDriveFile**>(GameFiles::Alloc(bytes));
  if (!m_ppChildren) return false;
  std::memset(static_cast<void*>(m_ppChildren), 0, bytes);
  m_iChildren = count;
  return true;
}

CKD_RamDriveFile* CKD_RamDriveDataPak::GetChild(int32_t index) const {
  if (index < 0 || index >= m_iChildren) {
    GameFiles::Report("i_iPakChildId >= m_iPakChildNum index out of bound!");
    return nullptr;
  }
  return m_ppChildren[index];
}

void CKD_RamDriveDataPak::SetChild(int32_t index, CKD_RamDriveFile* child) {
  if (index < 0 || index >= m_iChildren) {
    GameFiles::Report("i_iPakChildId >= m_iPakChildNum index out of bound!");
    return;
  }
  m_ppChildren[index] = child;
}

// Slots are emptied rather than closed up, so the other children keep their indexes and m_iFilling
// still points at the right one. The loop runs on after a hit because nothing stops a child from
// being in two slots.
void CKD_RamDriveDataPak::RemoveChild(const CKD_RamDriveFile* child) {
  for (int32_t i = 0; i < m_iChildren; ++i)
    if (m_ppChildren[i] == child) m_ppChildren[i] = nullptr;
}

// With children of 5 and 10 bytes, a first call with n = 8 puts 5 bytes in the first and 3 in the
// second, leaving m_iFilling at 1 and m_uFilled at 3.
uint32_t CKD_RamDriveDataPak::FillChildData(const uint8_t* bytes, uint32_t n) {
  uint32_t used = 0;
  while (used < n && m_iFilling < m_iChildren) {
    CKD_RamDriveFile* child = m_ppChildren[m_iFilling];
    uint32_t size = child ? child->GetSize() : 0;
    // An empty slot or empty child gives 0 here, and the test below then steps past it. The
    // subtraction cannot wrap as long as a child keeps its size while the pak fills.
    uint32_t take = std::min(n - used, size - m_uFilled);
    if (take) {
      std::memcpy(static_cast<uint8_t*>(const_cast<void*>(child->GetData())) + m_uFilled, bytes + used, take);
      used += take;
      m_uFilled += take;
    }
    if (m_uFilled == size) {
      ++m_iFilling;
      m_uFilled = 0;
    }
  }
  return used;
}

uint8_t* CKD_RamDriveDataPak::GetFillWindow(uint32_t* room) {
  *room = 0;
  // IsFilled also steps over empty slots and children of no bytes, so the child fetched next is
  // not null and has room left.
  if (IsFilled()) return nullptr;
  CKD_RamDriveFile* child = m_ppChildren[m_iFilling];
  *room = child->GetSize() - m_uFilled;
  return static_cast<uint8_t*>(const_cast<void*>(child->GetData())) + m_uFilled;
}

// Counts within the current child only: with 6 bytes left in it, n = 10 counts 6 and moves on, and
// the other 4 are dropped. A caller must therefore put no more than the room GetFillWindow gave.
void CKD_RamDriveDataPak::Advance(uint32_t n) {
  if (m_iFilling >= m_iChildren) return;
  CKD_RamDriveFile* child = m_ppChildren[m_iFilling];
  uint32_t size = child ? child->GetSize() : 0;
  m_uFilled += std::min(n, size - m_uFilled);
  if (m_uFilled == size) {
    ++m_iFilling;
    m_uFilled = 0;
  }
}

bool CKD_RamDriveDataPak::IsFilled() {
  // Children of no bytes at the end are full without any byte.
  while (m_iFilling < m_iChildren && (!m_ppChildren[m_iFilling] || m_ppChildren[m_iFilling]->GetSize() == 0))
    ++m_iFilling;
  return m_iFilling >= m_iChildren;
}
