/*
 * Holds a replay's state block and up to kMaxSlots slots of one shared size, and moves them to and
 * from a little-endian byte image. Loading runs from Load to LoadFromMemory, then ParseBackup,
 * which checks the layout and points into the buffer, then ApplyBackup, which copies the data into
 * fresh blocks. A load that fails on the way leaves the old contents in place. Snapshots and
 * extras are made on demand beside the slots and are not saved.
 */
#include "gamelib/vehicles/replay/CKD_Backup.h"

#include <cstring>

#include "gamelib/files/EnFile.h"
#include "orv/Memory.h"
#include "pl/file.h"

// Builds the value byte by byte, so the result does not depend on the host's byte order. Too few
// bytes leave both the reader and *out unchanged.
bool CKD_ReplayReader::ReadI32(int32_t* out) {
  if (m_uLeft < 4) return false;
  const uint32_t u = static_cast<uint32_t>(m_pData[0]) | static_cast<uint32_t>(m_pData[1]) << 8 |
                     static_cast<uint32_t>(m_pData[2]) << 16 | static_cast<uint32_t>(m_pData[3]) << 24;
  *out = static_cast<int32_t>(u);
  m_pData += 4;
  m_uLeft -= 4;
  return true;
}

bool CKD_ReplayReader::ReadBytes(void* out, size_t size) {
  if (m_uLeft < size) return false;
  if (size) std::memcpy(out, m_pData, size);
  m_pData += size;
  m_uLeft -= size;
  return true;
}

// Hands out a pointer into the reader's buffer without copying, so it lasts only as long as that
// buffer. With a non-null buffer, size 0 still gives a non-null pointer, which ParseBackup relies
// on for empty blocks.
const uint8_t* CKD_ReplayReader::Take(size_t size) {
  if (m_uLeft < size || !m_pData) return nullptr;
  const uint8_t* at = m_pData;
  m_pData += size;
  m_uLeft -= size;
  return at;
}

void KD_PutReplayI32(std::vector<uint8_t>* out, int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  // Lowest byte first, matching ReadI32: 258 is written as 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void KD_PutReplayBytes(std::vector<uint8_t>* out, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (p && size) out->insert(out->end(), p, p + size);
}

namespace {

uint8_t* BackupAlloc(int32_t size) {
  void* p = ORV::GMemAlignedAlloc(static_cast<size_t>(size), 32, __FILE__, __LINE__, __func__);
  if (p) std::memset(p, 0, static_cast<size_t>(size));
  return static_cast<uint8_t*>(p);
}

// Takes the pointer by reference and nulls it, so freeing the same member again does nothing.
void BackupFree(uint8_t*& p) {
  if (p) ORV::GMemAlignedFree(p, __FILE__, __LINE__, __func__);
  p = nullptr;
}

}  // namespace

CKD_Backup::CKD_Backup() = default;

CKD_Backup::~CKD_Backup() {
  FreeSlots();
  BackupFree(m_pState);
}

void CKD_Backup::FreeSlots() {
  // Covers the whole arrays rather than m_iSlotCount entries, and leaves the state block alone.
  for (int32_t i = 0; i < kMaxSlots; ++i) {
    BackupFree(m_apSlots[i]);
    BackupFree(m_apSnapshots[i]);
    BackupFree(m_apExtras[i]);
    m_aiExtraSizes[i] = 0;
  }
  m_iSlotCount = 0;
  m_iSlotSize = 0;
}

bool CKD_Backup::AddSlot(int32_t size, const void* data) {
  if (size <= 0 || size > kMaxSlotSize || m_iSlotCount >= kMaxSlots) return false;
  // The first slot fixes the size for the rest until FreeSlots clears the count.
  if (m_iSlotCount > 0 && size != m_iSlotSize) return false;
  uint8_t* slot = BackupAlloc(size);
  if (!slot) return false;
  if (data) std::memcpy(slot, data, static_cast<size_t>(size));
  m_iSlotSize = size;
  m_apSlots[m_iSlotCount++] = slot;
  return true;
}

bool CKD_Backup::SetState(int32_t size, const void* data) {
  if (size < 0 || size > kMaxStateSize) return false;
  if (size != m_iStateSize || !m_pState) {
    // The block is twice the state's size: the state, then a second half that is zeroed on each
    // successful call. Size 0 still takes 32 bytes, so m_pState is not null. Allocating before
    // freeing keeps the old state if memory runs out.
    uint8_t* fresh = BackupAlloc(2 * size > 0 ? 2 * size : 32);
    if (!fresh) return false;
    BackupFree(m_pState);
    m_pState = fresh;
    m_iStateSize = size;
  }
  if (data)
    std::memcpy(m_pState, data, static_cast<size_t>(size));
  else
    std::memset(m_pState, 0, static_cast<size_t>(size));
  std::memset(m_pState + size, 0, static_cast<size_t>(size));
  return true;
}

uint8_t* CKD_Backup::GetSlot(int32_t index) {
  return index >= 0 && index < m_iSlotCount ? m_apSlots[index] : nullptr;
}

const uint8_t* CKD_Backup::GetSlot(int32_t index) const {
  return index >= 0 && index < m_iSlotCount ? m_apSlots[index] : nullptr;
}

uint8_t* CKD_Backup::GetSnapshotSlot(int32_t index) {
  if (index < 0 || index >= m_iSlotCount) return nullptr;
  // Made on first use, zero-filled and as large as a slot; it does not start as a copy of the
  // slot.
  if (!m_apSnapshots[index]) m_apSnapshots[index] = BackupAlloc(m_iSlotSize);
  return m_apSnapshots[index];
}

// Extras only grow. Growing copies the old bytes, leaves the rest zero and frees the old block, so
// pointers returned earlier for this slot must not be kept.
uint8_t* CKD_Backup::GetSlotExtra(int32_t index, int32_t size) {
  if (index < 0 || index >= m_iSlotCount || size <= 0) return nullptr;
  if (m_apExtras[index] && m_aiExtraSizes[index] >= size) return m_apExtras[index];
  uint8_t* fresh = BackupAlloc(size);
  if (!fresh) return nullptr;
  if (m_apExtras[index]) std::memcpy(fresh, m_apExtras[index], static_cast<size_t>(m_aiExtraSizes[index]));
  BackupFree(m_apExtras[index]);
  m_apExtras[index] = fresh;
  m_aiExtraSizes[index] = size;
  return fresh;
}

bool CKD_Backup::AcceptsBackupLayout(int32_t stateSize, int32_t slotCount, int32_t slotSize) const {
  return stateSize >= 0 && stateSize <= kMaxStateSize && slotCount >= 0 && slotCount <= kMaxSlots &&
         slotSize >= 0 && slotSize <= kMaxSlotSize && (slotCount == 0 || slotSize > 0);
}

// Fills *out only on success. With create false the image must match the current layout, though
// the slot size is not compared when there are no slots. The image's pointers refer to the
// reader's buffer, so ApplyBackup must run while it is alive.
bool CKD_Backup::ParseBackup(CKD_ReplayReader& reader, bool create, SKD_BackupImage* out) const {
  SKD_BackupImage image;
  if (!reader.ReadI32(&image.m_iStateSize) || !reader.ReadI32(&image.m_iSlotCount) ||
      !reader.ReadI32(&image.m_iSlotSize))
    return false;
  if (!AcceptsBackupLayout(image.m_iStateSize, image.m_iSlotCount, image.m_iSlotSize)) return false;
  if (!create && (image.m_iStateSize != m_iStateSize || image.m_iSlotCount != m_iSlotCount ||
                  (image.m_iSlotCount > 0 && image.m_iSlotSize != m_iSlotSize)))
    return false;
  image.m_pState = reader.Take(static_cast<size_t>(image.m_iStateSize));
  image.m_pSlots = reader.Take(static_cast<size_t>(image.m_iSlotCount) * static_cast<size_t>(image.m_iSlotSize));
  if (!image.m_pState || !image.m_pSlots) return false;
  *out = image;
  return true;
}

bool CKD_Backup::ApplyBackup(const SKD_BackupImage& image) {
  // Everything is allocated first: a short memory leaves the backup as it was.
  uint8_t* state = BackupAlloc(2 * image.m_iStateSize > 0 ? 2 * image.m_iStateSize : 32);
  uint8_t* slots[kMaxSlots] = {};
  bool ok = state != nullptr;
  for (int32_t i = 0; ok && i < image.m_iSlotCount; ++i) ok = (slots[i] = BackupAlloc(image.m_iSlotSize)) != nullptr;
  if (!ok) {
    BackupFree(state);
    for (uint8_t*& s : slots) BackupFree(s);
    return false;
  }
  // Also drops the snapshots and extras, which belonged to the old slots.
  FreeSlots();
  BackupFree(m_pState);
  m_pState = state;
  m_iStateSize = image.m_iStateSize;
  if (image.m_iStateSize) std::memcpy(m_pState, image.m_pState, static_cast<size_t>(image.m_iStateSize));
  for (int32_t i = 0; i < image.m_iSlotCount; ++i) {
    m_apSlots[i] = slots[i];
    std::memcpy(slots[i], image.m_pSlots + static_cast<size_t>(i) * static_cast<size_t>(image.m_iSlotSize),
                static_cast<size_t>(image.m_iSlotSize));
  }
  m_iSlotCount = image.m_iSlotCount;
  m_iSlotSize = image.m_iSlotSize;
  return true;
}

bool CKD_Backup::LoadFromMemory(const uint8_t* data, size_t size, bool create) {
  CKD_ReplayReader reader(data, size);
  SKD_BackupImage image;
  return ParseBackup(reader, create, &image) && ApplyBackup(image);
}

bool CKD_Backup::Load(CEnFile* file, bool create) {
  if (!file || !file->IsOpen()) return false;
  const int64_t size = file->GetSize();
  // Far beyond any replay: 12 + 4096 + 27 x 4096 + 2 x 20000 x 65 bytes.
  constexpr int64_t kMaxFile = 4 * 1024 * 1024;
  // The 12 bytes are the three header integers that ParseBackup reads first.
  if (size < 12 || size > kMaxFile) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file->Seek(0, 0);
  if (file->Read(bytes.data(), 1, static_cast<uint32_t>(size)) != static_cast<uint32_t>(size)) return false;
  return LoadFromMemory(bytes.data(), bytes.size(), create);
}

// Writes the order ParseBackup reads: state size, slot count, slot size, state, slots. Only the
// first half of the state block goes out.
bool CKD_Backup::Save(std::vector<uint8_t>* out) const {
  KD_PutReplayI32(out, m_iStateSize);
  KD_PutReplayI32(out, m_iSlotCount);
  KD_PutReplayI32(out, m_iSlotSize);
  // Without a block the state is written as zeros, so the length still matches the header.
  if (m_pState)
    KD_PutReplayBytes(out, m_pState, static_cast<size_t>(m_iStateSize));
  else
    out->insert(out->end(), static_cast<size_t>(m_iStateSize), 0);
  for (int32_t i = 0; i < m_iSlotCount; ++i) KD_PutReplayBytes(out, m_apSlots[i], static_cast<size_t>(m_iSlotSize));
  return true;
}

bool CKD_Backup::SaveToFile(const char* path) const {
  if (!path || !*path) return false;
  std::vector<uint8_t> bytes;
  Save(&bytes);
  return pl::ReplaceFile(path, bytes.data(), bytes.size());
}

int32_t CKD_Backup::GetBlobSize() const { return m_iStateSize + m_iSlotSize + 12; }
