// CKD_RamDrive: files preloaded into memory, so that later opens of the same
// names cost no file access (CEnFile::Open looks here first). The game
// preloads before a scene needs the files and frees them by name, by
// category or all at once. A pak (a name with ".pak" and "Pak") loads as one
// RAM-drive file per child, each under its own name; the pak file itself
// holds no contents.
//
// One drive per process, created on first use, which installs the file
// layer's RAM-drive hooks; FreeStaticResources frees it. Names compare
// without regard to case, "\" and "/" alike, after anything up to a ":"
// and leading separators are dropped ("C:\Data\x.bml" finds "\Data\x.bml").
// Every list operation runs under the drive's lock; a pak is read and
// checked whole before any of it becomes visible, so a damaged pak leaves
// nothing behind.
#pragma once

#include <cstdint>

#include "gamelib/files/RamDriveFile.h"
#include "orv/Thread.h"

class CEnFile;

class CKD_RamDrive {
 public:
  static CKD_RamDrive* Instance();
  // Whether the drive has been made (Instance makes it on first use).
  static bool Exists();
  // Frees the drive with every file (open game files keep their blocks
  // until they close) and takes its hooks out of the file layer.
  static void Shutdown();

  // Loads a file by name (default source): a second load of a loaded name
  // only adds a reference. False when the file cannot be opened or read, or
  // is a damaged pak.
  bool Load(const char* name, uint32_t category);
  // The same from a file the caller opened (a block of memory, say).
  bool LoadFromFile(const char* name, uint32_t category, CEnFile* file);
  // Drops one reference; a pak's last reference takes one from each child.
  // False when no file has the name.
  bool Unload(const char* name);
  // Frees every file of the category, or every file, whatever the counts.
  void UnloadCategory(uint32_t category);
  void UnloadAll();
  bool Contains(const char* name);
  // The contents of a loaded file, or null (also for a pak file).
  const void* FindData(const char* name, uint32_t* size);
  // As FindData, pinning the block for a reader: the block stays until
  // ReleaseData, even when the file is unloaded meanwhile.
  const void* AcquireData(const char* name, int64_t* size, void** pin);
  static void ReleaseData(void* pin);

  // Puts a block under a name (taking its pin over): a new file with one
  // reference in the category, or the loaded file of that name, whose old
  // block is given back. Null (block given back) when memory is short.
  CKD_RamDriveFile* Add(const char* name, SRamDriveBlock* block, uint32_t category);

  // 32 KB rounded up to the drive's sector size: the unit in which a pak's
  // header is read.
  uint32_t GetBlockSize() const { return m_uBlockSize; }
  int32_t GetFileCount();
  int32_t GetRefCount(const char* name);  // 0 when not loaded

  CKD_RamDrive();
  ~CKD_RamDrive();
  CKD_RamDrive(const CKD_RamDrive&) = delete;
  CKD_RamDrive& operator=(const CKD_RamDrive&) = delete;

 private:
  // All under m_oLock.
  CKD_RamDriveFile* Find(const char* name);
  void Link(CKD_RamDriveFile* file);
  void DecreaseRefCounter(CKD_RamDriveFile* file);
  void FreeFile(CKD_RamDriveFile* file);
  void Commit(CKD_RamDriveFile* pak);

  bool LoadPak(const char* name, uint32_t category, CEnFile* file, uint32_t size);
  static void DiscardDetached(CKD_RamDriveFile* pak);

  CKD_RamDriveFile* m_pFirst;
  CKD_RamDriveFile* m_pLast;
  uint32_t m_uBlockSize;
  ORV::CMutex m_oLock;
};
