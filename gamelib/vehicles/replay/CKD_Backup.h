// CKD_Backup: a race's starting state: one state block (the vehicle
// manager's own state) and one slot per vehicle holding its state record,
// plus a snapshot copy of both that the race can jump back to. It is the
// base of the replay (CKD_Replay) and of the ghost data.
//
// Backup file, little-endian 32-bit words:
//   0 state size S, 4 slot count K, 8 slot size Z, 12 the state block,
//   12 + S the K slots in order (a replay's tracks follow, CKD_Replay.h).
// Files are outside input: everything is checked against the bytes there
// and against the sizes this backup accepts before anything is allocated,
// and a load that fails leaves the backup as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "libs/genericlib/IObject.h"

class CEnFile;

// A bounded little-endian reader over a block of bytes: every read checks
// what is left and fails rather than overread.
class CKD_ReplayReader {
 public:
  CKD_ReplayReader(const uint8_t* data, size_t size) : m_pData(data), m_uLeft(data ? size : 0) {}
  bool ReadI32(int32_t* out);
  bool ReadBytes(void* out, size_t size);
  // The position of the next size bytes, which the reader steps over; null
  // when fewer are left.
  const uint8_t* Take(size_t size);
  size_t Left() const { return m_uLeft; }

 private:
  const uint8_t* m_pData;
  size_t m_uLeft;
};

void KD_PutReplayI32(std::vector<uint8_t>* out, int32_t value);
void KD_PutReplayBytes(std::vector<uint8_t>* out, const void* data, size_t size);

class CKD_Backup : public IObject {
 public:
  static constexpr int32_t kMaxSlots = 27;
  // The largest blocks any file may name (the game's are 772 and 1152).
  static constexpr int32_t kMaxStateSize = 4096;
  static constexpr int32_t kMaxSlotSize = 4096;

  CKD_Backup();
  ~CKD_Backup() override;

  // Reads the whole open file and loads it (LoadFromMemory).
  virtual bool Load(CEnFile* file, bool create);
  // Appends the file form to out. Always succeeds.
  virtual bool Save(std::vector<uint8_t>* out) const;
  virtual int32_t GetBlobSize() const;
  // With create the backup is rebuilt from the file's sizes; without, the
  // file's sizes must equal this backup's. False, with nothing changed, for
  // a file that is short, malformed or does not fit.
  virtual bool LoadFromMemory(const uint8_t* data, size_t size, bool create);
  // Writes the file form over path through a scratch file, so a failed
  // write leaves the previous file whole.
  bool SaveToFile(const char* path) const;

  // Refused (false, no change) for a size of 0 or less or when 27 slots
  // exist; all slots share the first one's size. The slot is a copy of data
  // (or zeros).
  bool AddSlot(int32_t size, const void* data);
  // (Re)allocates the state buffer for size bytes; the starting half takes
  // data (or zeros), the snapshot half zeros.
  bool SetState(int32_t size, const void* data);

  int32_t GetSlotCount() const { return m_iSlotCount; }
  int32_t GetSlotSize() const { return m_iSlotSize; }
  int32_t GetStateSize() const { return m_iStateSize; }
  // Slot accessors: null outside 0 .. slot count - 1.
  uint8_t* GetSlot(int32_t index);
  const uint8_t* GetSlot(int32_t index) const;
  // Allocated on first use; null outside the slots or when memory is short.
  uint8_t* GetSnapshotSlot(int32_t index);
  uint8_t* GetSlotExtra(int32_t index, int32_t size);
  uint8_t* GetState() { return m_pState; }
  const uint8_t* GetState() const { return m_pState; }
  uint8_t* GetSnapshotState() { return m_pState ? m_pState + m_iStateSize : nullptr; }

 protected:
  // The sizes a loaded file must keep to (overridden by the vehicle replay,
  // which accepts only the manager's own).
  virtual bool AcceptsBackupLayout(int32_t stateSize, int32_t slotCount, int32_t slotSize) const;
  // Parses the backup part at the reader; on success out holds S, K, Z and
  // where the state block and the slots lie in the reader's block (not yet
  // applied).
  struct SKD_BackupImage {
    int32_t m_iStateSize = 0, m_iSlotCount = 0, m_iSlotSize = 0;
    const uint8_t* m_pState = nullptr;
    const uint8_t* m_pSlots = nullptr;
  };
  bool ParseBackup(CKD_ReplayReader& reader, bool create, SKD_BackupImage* out) const;
  // Applies a parsed image (sizes already checked); false when memory is
  // short, with the backup unchanged.
  bool ApplyBackup(const SKD_BackupImage& image);
  void FreeSlots();

  int32_t m_iSlotCount = 0;
  int32_t m_iSlotSize = 0;
  int32_t m_iStateSize = 0;
  uint8_t* m_apSlots[kMaxSlots] = {};
  uint8_t* m_apSnapshots[kMaxSlots] = {};
  uint8_t* m_apExtras[kMaxSlots] = {};
  int32_t m_aiExtraSizes[kMaxSlots] = {};
  uint8_t* m_pState = nullptr;  // 2 x state size
};
