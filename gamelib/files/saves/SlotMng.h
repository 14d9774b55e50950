// Save slots.
//
// A slot manager holds a fixed set of slot types (up to 7), each with a
// fixed number of slots; a slot holds a header (what the save and load
// screens show) and the data image of one slot-type id, produced and
// consumed by the type's data object (the game database). The manager is a
// serialisation object: its image, the data part of "savedata.dat", is
//
//   GUInt32 total image size, GUInt16 type count,
//   per type: GUInt16 id, GUInt16 slot count, GUInt32 header image size,
//             GUInt32 data image size,
//     per slot: GBool used, the header (nested, with the type id),
//               the data image (GUInt8*: 32-bit length, then the bytes)
//
// with the alignment rules of SaveObj.h. A load whose layout words differ
// from the manager's (other types, counts or sizes) is refused and leaves
// every slot as it was.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

enum : uint16_t {
  KD_MAX_SLOT_TYPES = 7,
  KD_NO_SLOT_TYPE = 0xFFFF,
};

// The header base: used flag and the UTC date and time of the last save
// (-1 when unset). Derived headers add summary values for their type ids.
class CKD_SlotHeader : public CKD_SaveObj {
 public:
  CKD_SlotHeader();
  void Serialize(uint16_t id) override;
  virtual void Reset();  // unused, date and time -1
  virtual void Stamp();  // used, date and time now (UTC)

  bool m_bUsed;
  int32_t m_iDay, m_iMonth, m_iYear, m_iSecond, m_iMinute, m_iHour;

 protected:
  void SerializeBase();
};

class CKD_SlotMng : public CKD_SaveObj {
 public:
  CKD_SlotMng();
  ~CKD_SlotMng() override;

  bool Save(uint16_t id, void* buffer, uint32_t capacity, uint32_t* written) override;
  bool Load(uint16_t id, const void* buffer, uint32_t size, uint32_t* consumed) override;
  // Cached per id: a second call with the same id costs no size pass.
  uint32_t GetSize(uint16_t id) override;
  void Serialize(uint16_t id) override;
  // Marks the slot objects as existing and clears the selection; managers
  // create and bind their headers and data objects first.
  virtual void CreateSlotObjects();
  // Frees the slot table and unbinds the slot objects.
  virtual void FreeSlotObjects();

  uint16_t FindType(uint16_t id) const;  // index, KD_NO_SLOT_TYPE when none
  uint16_t GetTypeCount() const { return m_uTypeCount; }
  // The id of the type at an index; KD_NO_SLOT_TYPE past the last.
  uint16_t GetTypeId(uint16_t index) const { return index < m_uTypeCount ? m_aTypes[index].id : static_cast<uint16_t>(KD_NO_SLOT_TYPE); }
  uint16_t SelectType(uint16_t id);      // current slot becomes -1
  uint16_t SelectSlot(uint16_t id, int16_t slot);
  uint16_t GetCurrentTypeId() const;
  uint16_t GetCurrentTypeSlotCount() const;
  int16_t GetCurrentSlot() const { return m_iCurrentSlot; }
  bool IsInitialized() const { return m_poTable != nullptr; }
  bool HasSlotObjects() const { return m_bSlotObjects != 0; }
  bool IsCurrentSlotUsed() const;
  void MarkCurrentSlotUnused();
  uint32_t CountUsedSlots() const;  // of the current type; 0 without a table
  // Stores the data object's image for the current type into the current
  // slot and stamps its header.
  bool SaveCurrentSlot();
  // Loads the current slot's image into the data object (which keeps its
  // state when the image does not load).
  bool LoadCurrentSlot();
  bool ClearCurrentSlot();
  int16_t GetLoadedSlot() const;  // of the current type
  void ForgetLoadedSlot(uint16_t id);
  // Every slot unused and empty, no loaded slots, enabled; answers -1.
  int Reset();

  // What the save pages are about to do with the manager: 1 load, 4 delete.
  uint8_t m_uOperation = 0;

  bool IsEnabled() const { return m_bEnabled != 0; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled ? 1 : 0; }
  // The header of a slot, null when it does not exist.
  CKD_SlotHeader* GetSlotHeader(uint16_t id, int16_t slot) const;
  CKD_SlotHeader* GetCurrentSlotHeader() const;

 protected:
  struct SSlotType {
    uint8_t registered;
    uint16_t id;
    uint16_t slotCount;
    CKD_SlotHeader** headers;  // slotCount headers, null until the slot objects exist
    CKD_SaveObj* data;         // null until the slot objects exist
  };
  struct SSlotRecord {
    bool used;
    CKD_SlotHeader* header;
    uint8_t* data;  // data image size bytes
  };
  struct STypeRecord {
    uint16_t id;
    uint16_t slotCount;
    uint32_t headerSize;
    uint32_t dataSize;
    SSlotRecord* slots;
  };
  struct SSlotTable {
    uint16_t typeCount;
    STypeRecord types[KD_MAX_SLOT_TYPES];
    uint32_t totalSize;
  };

  bool LoadImage(uint16_t id, const void* buffer, uint32_t size, uint32_t* consumed) override;
  bool BuildSlotTable();
  void FreeSlotTable();
  void InvalidateSize() { m_iCachedSize = -1; }
  const SSlotRecord* CurrentRecord() const;
  SSlotRecord* CurrentRecord();

  SSlotType m_aTypes[KD_MAX_SLOT_TYPES];
  uint16_t m_uTypeCount = 0;
  SSlotTable* m_poTable = nullptr;
  uint8_t m_bMismatch = 0;
  uint16_t m_uCurrentType = KD_NO_SLOT_TYPE;
  int16_t m_iCurrentSlot = -1;
  int16_t m_aLoadedSlot[KD_MAX_SLOT_TYPES];
  int32_t m_iCachedSize = -1;
  uint16_t m_uCachedId = 0;
  uint8_t m_bSlotObjects = 0;
  uint8_t m_bEnabled = 1;
};

// A slot manager that is one save file: its kind and name.
class CKD_SlotMngType : public CKD_SlotMng {
 public:
  virtual int GetSaveKind() = 0;
  virtual const char16_t* GetSaveName() = 0;
  virtual const char16_t* GetDisplayName() { return GetSaveName(); }
};

class CKD_SaveMngBase : public CKD_SlotMngType {
 public:
  // Registers the next type; false when all seven are taken.
  bool AddSlotType(uint16_t id, uint16_t slotCount, CKD_SlotHeader** headers, CKD_SaveObj* data);
  // Binds headers and the data object to the type with that id.
  bool SetSlotTypeObjects(uint16_t id, uint16_t slotCount, CKD_SlotHeader** headers, CKD_SaveObj* data);

  // The data object every manager binds to its slot types: the game
  // database, which registers itself when it is created.
  static void SetMasterDataObject(CKD_SaveObj* data);
  static CKD_SaveObj* GetMasterDataObject();

 protected:
  // An array of count headers of class H, each reset; null when memory is
  // exhausted.
  template <class H>
  static CKD_SlotHeader** CreateHeaders(uint16_t count);
  static void FreeHeaders(CKD_SlotHeader**& headers, uint16_t count);
};

#include "gamelib/files/saves/SaveMemory.h"

template <class H>
CKD_SlotHeader** CKD_SaveMngBase::CreateHeaders(uint16_t count) {
  auto** headers = static_cast<CKD_SlotHeader**>(KDSave::Alloc(sizeof(CKD_SlotHeader*) * count));
  if (!headers) return nullptr;
  for (uint16_t i = 0; i < count; ++i) {
    headers[i] = KDSave::New<H>();
    if (!headers[i]) {
      FreeHeaders(headers, i);
      return nullptr;
    }
    headers[i]->Reset();
  }
  return headers;
}
