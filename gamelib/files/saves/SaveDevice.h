// Memory devices: where saved games live.
//
// On this platform there is one device, the hard-disk device: each saved
// game is a folder under "<save root>\Saves\", named from the save's name
// by GameName2Dir, holding one file "savedata.dat" (a 380-byte header, see
// SaveHeader.h, then the data). The device creates, opens, lists and
// deletes saves and answers space questions; an open save (SaveGame.h)
// reads and writes the data part.
//
// The save root is the player's application-data folder (the XDG data home
// + "/Tavrigo/QRB09" unless SetSaveRoot names another).
#pragma once

#include <cstdint>
#include <string>

#include "gamelib/files/saves/SaveDeviceOS.h"
#include "gamelib/files/saves/SaveHeader.h"
#include "pl/time.h"

class CAbsSaveGame;

// The folder part for a save name: "\" + decimal hash + "\" (Saves\<part>).
// Names of 260 units or more are refused (false, out untouched); the name
// is narrowed to its low bytes, cut to 127 characters and upper-cased, so
// names differing only in letter case or beyond 127 characters share a
// folder. out needs KD_SAVE_DIR_PART_SIZE bytes.
enum : uint32_t { KD_SAVE_DIR_PART_SIZE = 16 };
bool GameName2Dir(const char16_t* name, char* out);

// Device information (cleared before it is filled).
struct SKD_MemDeviceInfo {
  double freeBytes;       // available to the caller
  double totalBytes;
  uint32_t freeBlocks;    // in blocks of 16384 bytes, truncated
  uint32_t totalBlocks;
  uint8_t reserved[104 - 24];
};

// One save folder found by FindFirstSave / FindNextSave.
struct SKD_SaveFolderInfo {
  KDSaveOS::SFileEntry file;           // the folder's "savedata.dat"
  std::string folder;                  // root\Saves\<part>\  (ends with "\")
  char16_t name[KD_SAVE_NAME_UNITS];   // from the header, terminated
};

// An entry of a save list shown by the save and load screens.
struct SKD_SaveListEntry {
  pl::SystemTime first;   // ordered by orders 0 and 1
  pl::SystemTime second;  // orders 2 and 3
  char16_t name[KD_SAVE_NAME_UNITS];  // orders 4 and 5 (code-unit order)
};
using KD_SaveListCompare = int (*)(const void*, const void*);

// The device interface. Numbered comments give the operation's place in
// the device's table of operations.
class CAbsMemDevice {
 public:
  CAbsMemDevice() = default;
  virtual ~CAbsMemDevice();
  CAbsMemDevice(const CAbsMemDevice&) = delete;
  CAbsMemDevice& operator=(const CAbsMemDevice&) = delete;

  virtual bool IsRemovable() { return false; }                   // 1
  virtual bool IsFixedDisk() { return false; }                   // 2
  virtual bool IsConnected() { return true; }                    // 3
  virtual bool IsLocked() = 0;                                   // 4
  virtual bool IsBusy() { return IsLocked(); }                   // 5
  virtual bool IsFormatted() = 0;                                // 6
  virtual bool CanHoldManySaves() { return true; }               // 7
  virtual bool NeedsFormat() { return false; }                   // 8
  virtual bool HasChanged() { return false; }                    // 9
  virtual bool HasFreeSpace(uint64_t bytes);                     // 10
  // Stores the space a save of dataSize bytes needs and answers whether
  // there is that much free.
  virtual bool CheckSpaceForSave(const char16_t* name, uint32_t dataSize, int flag, uint32_t* needed,
                                 int kind) = 0;                  // 11
  virtual int GetDeviceInfo(SKD_MemDeviceInfo* info);            // 12
  virtual int GetDeviceType() { return 0; }                      // 13
  virtual bool IsAvailable() { return m_bAvailable != 0; }       // 14
  virtual int FindSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) = 0;  // 15
  virtual int CreateSaveGame(CAbsSaveGame** save, const char16_t* name, const char16_t* secondName, int kind,
                             const char* text, int overwrite) = 0;                              // 16
  virtual int OpenSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) = 0;  // 17
  virtual bool SortSaveList(SKD_SaveListEntry* entries, uint32_t count, KD_SaveListCompare compare,
                            int order);                          // 18

  // The game flow's names for two of the questions above: a medium is in
  // the device (slot 1; the hard disk answers false) and it is usable, not
  // damaged (slot 14).
  bool IsMediaPresent() { return IsRemovable(); }
  bool IsUsable() { return IsAvailable(); }

  // Saves created or opened through the device and not yet released.
  uint32_t GetOpenSaveCount() const { return m_uOpenSaves; }
  void AddOpenSave() { ++m_uOpenSaves; }
  void RemoveOpenSave() {
    if (m_uOpenSaves) --m_uOpenSaves;
  }

 protected:
  uint32_t m_uOpenSaves = 0;
  uint8_t m_bAvailable = 1;
};

class CKD_PCMemDeviceHD : public CAbsMemDevice {
 public:
  CKD_PCMemDeviceHD();
  ~CKD_PCMemDeviceHD() override;

  // The module's device.
  static CKD_PCMemDeviceHD& Instance();

  // A copy is kept; a second call replaces it. Empty or null: the default.
  void SetSaveRoot(const char* path);
  const std::string& GetSaveRoot() const { return m_szSaveRoot; }
  // root + "\Saves"
  std::string GetSavesFolder() const;

  bool IsFixedDisk() override { return true; }
  bool IsLocked() override { return false; }
  bool IsFormatted() override { return true; }
  bool HasFreeSpace(uint64_t bytes) override;
  bool CheckSpaceForSave(const char16_t* name, uint32_t dataSize, int flag, uint32_t* needed, int kind) override;
  int GetDeviceInfo(SKD_MemDeviceInfo* info) override;
  int GetDeviceType() override { return 3; }
  int FindSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) override;
  int CreateSaveGame(CAbsSaveGame** save, const char16_t* name, const char16_t* secondName, int kind, const char* text,
                     int overwrite) override;
  int OpenSaveGame(CAbsSaveGame** save, const char16_t* name, const char* folder) override;
  bool SortSaveList(SKD_SaveListEntry* entries, uint32_t count, KD_SaveListCompare compare, int order) override;

  // Space: the allocation unit of the save root's file system, sizes
  // rounded up to it, and the space a save of n data bytes needs: the
  // header and data rounded to units, plus one unit for the folder.
  uint32_t GetClusterSize();
  uint64_t RoundToClusters(uint64_t size);
  uint32_t GetSpaceNeeded(uint32_t dataSize);
  // Fixed answers in place of the file system's (tests, diagnostics):
  // 0 / a negative value return to asking the file system.
  void OverrideClusterSize(uint32_t bytes) { m_uClusterOverride = bytes; }
  void OverrideFreeBytes(double bytes) { m_dFreeOverride = bytes; }

  // Save folders by name. CreateSaveFolder makes root\Saves\<part>\ and
  // opens its "savedata.dat" exclusively (created when missing): 0 with
  // the descriptor in *fd and the folder path in *folder; 6 when the name
  // is longer than 127 units, the file cannot be opened or it existed and
  // overwrite is not 1.
  int CreateSaveFolder(const char16_t* name, std::string* folder, int overwrite, int* fd, bool* existed);
  // Deletes every file of the save's folder and the folder: 0 or -1.
  int DeleteSaveFolder(const char16_t* name);
  // The same for a folder path (root\Saves\<part>\).
  static int DeleteFolder(const std::string& folder);
  // Walks the save folders. FindFirstSave opens the walk in *handle (close
  // it with CloseSaveSearch); a header buffer, when given, receives the
  // folder's header (state 1 when read whole, 2 otherwise). 0 found, -1 none.
  int FindFirstSave(SKD_SaveFolderInfo* record, SKD_SaveHeader* header, KDSaveOS::SDirWalk** handle);
  int FindNextSave(SKD_SaveFolderInfo* record, SKD_SaveHeader* header, KDSaveOS::SDirWalk** handle);
  // Fills the record (and the header, as the walk does) for one save
  // folder, root\Saves\<part>\.
  void ReadSaveFolder(const std::string& folder, SKD_SaveFolderInfo* record, SKD_SaveHeader* header);
  static void CloseSaveSearch(KDSaveOS::SDirWalk** handle);
  // 380 bytes at offset 0: 0; 6 when the read fails; 2 when short. The
  // state byte becomes 1 for 0, else 2.
  static int ReadHeader(int fd, SKD_SaveHeader* header);
  static int WriteHeader(int fd, const SKD_SaveHeader* header);

  // A save path with "\" separators resolved to the real file-system path.
  static std::string RealPath(const std::string& path);

 private:
  std::string m_szSaveRoot;
  uint32_t m_uClusterOverride = 0;
  double m_dFreeOverride = -1.0;
};

// The process-wide save-game manager: reference counted, it hands out the
// memory devices.
class CAbsSaveGameMng {
 public:
  virtual ~CAbsSaveGameMng();
  virtual bool Init() { return true; }
  virtual int Reinit() { return 0; }
  virtual CAbsMemDevice* GetFirstMemDevice() = 0;
  virtual CAbsMemDevice* GetNextMemDevice() = 0;
};

class CKD_PCSaveGameMng : public CAbsSaveGameMng {
 public:
  // Creates the manager on first use and counts a reference.
  static CKD_PCSaveGameMng* AcquireInstance();
  // Drops a reference; the last one deletes the manager.
  static void ReleaseInstance();
  static uint32_t GetReferenceCount();

  CAbsMemDevice* GetFirstMemDevice() override { return Device(); }
  CAbsMemDevice* GetNextMemDevice() override { return Device(); }

  // Hands out another device in place of the hard disk (null: the hard
  // disk again). Tests reach the answers the hard disk never gives (no
  // medium, damaged, unformatted) through it.
  static void UseDevice(CAbsMemDevice* device);

 private:
  static CAbsMemDevice* Device();
};
