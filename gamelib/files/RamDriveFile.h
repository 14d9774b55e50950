// One file of the RAM drive: a name, the block of memory that holds its
// contents, a category for unloading by groups and a reference count. A pak
// file holds no contents itself but the table of its children; each child
// knows its parent pak.
//
// The contents live in a pinned block (SRamDriveBlock): the file holds one
// pin and every game file opened on the contents holds another, so unloading
// a file never frees memory that an open file still reads.
#pragma once

#include <atomic>
#include <cstdint>

class CKD_RamDrive;
class CKD_RamDriveDataPak;

struct SRamDriveBlock {
  void* m_pData;  // aligned to 32 bytes
  uint32_t m_uSize;
  std::atomic<int32_t> m_iPins;

  // A block of size bytes with one pin; null when memory is short.
  static SRamDriveBlock* Create(uint32_t size);
  void Pin() { m_iPins.fetch_add(1); }
  // Drops one pin; the last frees the block.
  void Unpin();
};

class CKD_RamDriveFile {
 public:
  explicit CKD_RamDriveFile(CKD_RamDrive* drive);
  ~CKD_RamDriveFile();
  CKD_RamDriveFile(const CKD_RamDriveFile&) = delete;
  CKD_RamDriveFile& operator=(const CKD_RamDriveFile&) = delete;

  // Once, with a valid name; the file then has one reference.
  bool SetName(const char* name);
  const char* GetName() const { return m_pszName; }
  // Takes the block's pin over; a block held before is given back.
  void SetData(SRamDriveBlock* block);
  SRamDriveBlock* GetBlock() const { return m_pBlock; }
  const void* GetData() const { return m_pBlock ? m_pBlock->m_pData : nullptr; }
  uint32_t GetSize() const { return m_pBlock ? m_pBlock->m_uSize : 0; }

  uint32_t GetCategory() const { return m_uCategory; }
  void SetCategory(uint32_t category) { m_uCategory = category; }
  int32_t GetRefCount() const { return m_iRefs; }
  void IncreaseRefCounter() { ++m_iRefs; }
  // While set, the last reference does not free the file.
  void SetKeep(bool keep) { m_bKeep = keep; }
  bool IsKept() const { return m_bKeep; }

  CKD_RamDriveDataPak* GetPakData() const { return m_pPak; }
  void SetPakData(CKD_RamDriveDataPak* pak) { m_pPak = pak; }
  CKD_RamDriveFile* GetParent() const { return m_pParent; }
  void SetParent(CKD_RamDriveFile* parent) { m_pParent = parent; }

 private:
  friend class CKD_RamDrive;
  char* m_pszName;
  SRamDriveBlock* m_pBlock;
  uint32_t m_uCategory;
  int32_t m_iRefs;
  bool m_bKeep;
  CKD_RamDriveFile* m_pNext;
  CKD_RamDriveFile* m_pPrev;
  CKD_RamDrive* m_pDrive;
  CKD_RamDriveDataPak* m_pPak;
  CKD_RamDriveFile* m_pParent;
};
