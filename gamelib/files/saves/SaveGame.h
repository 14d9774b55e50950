// An open saved game: one "savedata.dat" held exclusively while open.
//
// Data is read and written sequentially from the data start (380). A save
// is never changed in place: the first write (or a Create) starts a
// replacement file beside "savedata.dat"; Close writes the header and the
// signature record into it, flushes it to disk and renames it over the old
// file, then flushes the folder. A crash at any moment leaves the old save
// or the new one, whole. Discard drops a replacement that must not land.
#pragma once

#include <cstdint>
#include <string>

#include "gamelib/files/saves/SaveHeader.h"

class CAbsMemDevice;
class CKD_PCMemDeviceHD;

class CAbsSaveGame {
 public:
  CAbsSaveGame() = default;
  virtual ~CAbsSaveGame();
  CAbsSaveGame(const CAbsSaveGame&) = delete;
  CAbsSaveGame& operator=(const CAbsSaveGame&) = delete;

  // Counts down the device's open saves and destroys the object.
  virtual void Release() = 0;                                                          // 1
  virtual int OpenFile(const char* fileName, bool verify) = 0;                         // 2
  virtual int Close() = 0;                                                             // 3
  virtual int Create(const char16_t* name, const char16_t* secondName, const char* text, int overwrite) = 0;  // 4
  virtual int OpenByName(const char16_t* name, const char* folder) = 0;                // 5
  virtual int Delete() = 0;                                                            // 6
  virtual int Write(const void* buffer, uint32_t size) = 0;                            // 7
  virtual void Flush() {}                                                              // 8
  virtual int Read(void* buffer, uint32_t size) = 0;                                   // 9
  virtual CAbsMemDevice* GetDevice() = 0;                                              // 10
  virtual void SetKind(uint32_t kind) = 0;                                             // 11
  virtual uint32_t GetKind() = 0;                                                      // 12
  virtual bool IsReadOnly() { return false; }                                          // 13
  virtual bool IsWritable() { return true; }                                           // 14

  virtual const char16_t* GetName() const = 0;
  virtual bool IsOpen() const = 0;
  // Closes without letting a pending replacement land.
  virtual void Discard() = 0;
};

class CKD_PCSaveGame : public CAbsSaveGame {
 public:
  explicit CKD_PCSaveGame(CKD_PCMemDeviceHD* device);
  ~CKD_PCSaveGame() override;  // closes first

  void Release() override;
  // Opens folder + fileName exclusively (it must exist): 0; 6 without a
  // folder, while another open holds it, or when it may not even be read;
  // 2 when it cannot be opened otherwise or, with verify, its header is not
  // whole or its signature record is not the one a completed save carries.
  // A save that failed verification stays open for Delete and overwriting
  // but refuses Read and Write (2). A save that may be read but not written
  // (a read-only file or folder) opens for reading: it loads, and Write
  // answers 6.
  int OpenFile(const char* fileName, bool verify) override;
  // -1 without an open file. A pending replacement lands (header, and the
  // signature record when data was written); -1 when it cannot, and the
  // old file stays.
  int Close() override;
  // Creates the save's folder and starts a new "savedata.dat" positioned at
  // the data start: 0, or 6 (name longer than 127 units, file held
  // by another open, file exists and overwrite is not 1, I/O failure).
  int Create(const char16_t* name, const char16_t* secondName, const char* text, int overwrite) override;
  // With a folder: that folder's save. Without: the save whose header
  // holds exactly this name, in the name's own folder when that one holds
  // it. 0 open; 2 damaged (still open); 6; 7 none.
  int OpenByName(const char16_t* name, const char* folder) override;
  // -1 unless the save was created or found; deletes the save's folder.
  int Delete() override;
  // At the current position; the save then ends after the written bytes.
  int Write(const void* buffer, uint32_t size) override;
  // At the current position; 2 when the file holds fewer bytes.
  int Read(void* buffer, uint32_t size) override;
  CAbsMemDevice* GetDevice() override;
  void SetKind(uint32_t kind) override { m_oHeader.SetKind(kind); }
  uint32_t GetKind() override { return m_oHeader.GetKind(); }
  const char16_t* GetName() const override { return m_wszName; }
  void Discard() override;

  // Moves the data position (header included): 0, or -2 when closed.
  int Seek(uint32_t position);
  uint32_t GetPosition() const { return m_uPosition; }
  bool IsOpen() const override { return m_hFile >= 0; }
  bool IsValid() const { return m_bValid != 0; }
  const std::string& GetFolder() const { return m_szFolder; }
  const SKD_SaveHeader& GetHeader() const { return m_oHeader; }

 private:
  int BeginReplacement(bool keepOpened);
  void DropReplacement();
  std::string FilePath(const char* fileName) const;

  char16_t m_wszName[262];
  int m_hFile = -1;          // the save file, locked while open
  uint8_t m_bValid = 0;      // created or found
  std::string m_szFolder;    // root\Saves\<part>\ .
  uint32_t m_uPosition = 0;  // header included
  uint8_t m_bDirty = 0;      // data written since opening
  SKD_SaveHeader m_oHeader;
  CKD_PCMemDeviceHD* m_poDevice;

  int m_hReplacement = -1;   // the new file being written beside the save
  uint8_t m_bDamaged = 0;    // opened although verification failed
  uint8_t m_bReadOnly = 0;   // held for reading: the file may not be written
};

// The progression save: kind 2.
class CKD_PCSaveSettings : public CKD_PCSaveGame {
 public:
  explicit CKD_PCSaveSettings(CKD_PCMemDeviceHD* device);
};
