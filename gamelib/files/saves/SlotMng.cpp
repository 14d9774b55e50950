/*
 * Keeps typed save slots in memory and turns them into one save image and back. Types are
 * registered with AddSlotType and bound to headers and a data object; BuildSlotTable then fixes
 * their sizes and allocates one buffer per slot. SaveCurrentSlot and LoadCurrentSlot move data
 * between the type's data object and the selected slot's buffer, so a slot has to be selected
 * first. Save, Load and GetSize put the whole table through the one walk in Serialize, which keeps
 * the measured, written and read layouts the same.
 */
#include "gamelib/files/saves/SlotMng.h"

#include <cstring>

#include "gamelib/files/saves/SaveMemory.h"
#include "orv/Timer.h"

namespace {
// Shared by every manager and not owned here: nothing in this code deletes it.
CKD_SaveObj* g_poMasterData = nullptr;
}

// ----------------------------------------------------------- CKD_SlotHeader

CKD_SlotHeader::CKD_SlotHeader() { CKD_SlotHeader::Reset(); }

void CKD_SlotHeader::SerializeBase() {
  SerializeGBool(&m_bUsed);
  SerializeGInt32(&m_iDay);
  SerializeGInt32(&m_iMonth);
  SerializeGInt32(&m_iYear);
  SerializeGInt32(&m_iSecond);
  SerializeGInt32(&m_iMinute);
  SerializeGInt32(&m_iHour);
}

// The id is ignored, so the base header has the same layout for every slot type.
void CKD_SlotHeader::Serialize(uint16_t) { SerializeBase(); }

void CKD_SlotHeader::Reset() {
  m_bUsed = false;
  m_iDay = m_iMonth = m_iYear = m_iSecond = m_iMinute = m_iHour = -1;
}

void CKD_SlotHeader::Stamp() {
  ORV::SCalendarTime now;
  ORV::SCalendarTime::GetCalendarTime(&now);  // UTC
  m_bUsed = true;
  m_iDay = now.day;
  m_iMonth = now.month;
  m_iYear = now.year;
  m_iSecond = now.time.second;
  m_iMinute = now.time.minute;
  m_iHour = now.time.hour;
}

// -------------------------------------------------------------- CKD_SlotMng

CKD_SlotMng::CKD_SlotMng() {
  std::memset(m_aTypes, 0, sizeof m_aTypes);
  for (int16_t& s : m_aLoadedSlot) s = -1;
}

// Frees only the table and its slot buffers; the bound headers and data objects are left to
// whoever created them.
CKD_SlotMng::~CKD_SlotMng() { FreeSlotTable(); }

// The cache holds one id at a time, and -1 means nothing is cached. A size above 0x7FFFFFFF does
// not fit the signed field, so it is returned but measured again on the next call. Code that
// changes the types or their objects must call InvalidateSize, or the old size is answered.
uint32_t CKD_SlotMng::GetSize(uint16_t id) {
  if (m_iCachedSize >= 0 && m_uCachedId == id) return static_cast<uint32_t>(m_iCachedSize);
  uint32_t size = CKD_SaveObj::GetSize(id);
  m_iCachedSize = size > 0x7FFFFFFFu ? -1 : static_cast<int32_t>(size);
  m_uCachedId = id;
  return size;
}

bool CKD_SlotMng::Save(uint16_t id, void* buffer, uint32_t capacity, uint32_t* written) {
  // Sets m_uCachedId to this id, which BuildSlotTable uses when it measures the total size.
  GetSize(id);
  // The image carries the table's layout, so it needs the table.
  if (!m_poTable && !BuildSlotTable()) {
    // On failure the caller still learns how large a buffer the image needs.
    if (written) *written = GetSize(id);
    return false;
  }
  return CKD_SaveObj::Save(id, buffer, capacity, written);
}

bool CKD_SlotMng::Load(uint16_t id, const void* buffer, uint32_t size, uint32_t* consumed) {
  // Serialize compares the stored total with m_iCachedSize, so the size for this id has to be
  // known before the load starts.
  GetSize(id);
  if (!m_poTable && !BuildSlotTable()) {
    if (consumed) *consumed = 0;
    return false;
  }
  return CKD_SaveObj::Load(id, buffer, size, consumed);
}

// Serialize returns nothing, so it reports a foreign layout through m_bMismatch. The flag is
// cleared first, or one refused image would make each later load fail too.
bool CKD_SlotMng::LoadImage(uint16_t id, const void* buffer, uint32_t size, uint32_t* consumed) {
  m_bMismatch = 0;
  bool ok = CKD_SaveObj::LoadImage(id, buffer, size, consumed);
  return ok && !m_bMismatch;
}

// One walk serves measuring, saving and loading, so the order of the calls below is the file
// format. Changing it makes existing images unreadable.
void CKD_SlotMng::Serialize(uint16_t) {
  const bool loading = IsWriting();
  uint32_t total = m_poTable ? m_poTable->totalSize : 0;
  SerializeGUInt32(&total);
  // While loading, total now holds the value from the image. A differing size means another
  // layout, so the walk stops before it touches a slot.
  if (loading && (m_iCachedSize < 0 || total != static_cast<uint32_t>(m_iCachedSize))) {
    m_bMismatch = 1;
    return;
  }
  uint16_t typeCount = m_uTypeCount;
  SerializeGUInt16(&typeCount);
  if (loading && typeCount != m_uTypeCount) {
    m_bMismatch = 1;
    return;
  }
  for (uint16_t t = 0; t < m_uTypeCount; ++t) {
    const SSlotType& type = m_aTypes[t];
    STypeRecord* record = m_poTable ? &m_poTable->types[t] : nullptr;
    uint32_t headerSize, dataSize;
    // With a table the sizes fixed at build time count, because the slot buffers were allocated to
    // them. Without one the sizes come from the bound objects, and an unbound object counts as 0.
    if (record) {
      headerSize = record->headerSize;
      dataSize = record->dataSize;
    } else {
      headerSize = type.headers && type.headers[0] ? type.headers[0]->GetSize(type.id) : 0;
      dataSize = type.data ? type.data->GetSize(type.id) : 0;
    }
    uint16_t id = type.id, slotCount = type.slotCount;
    uint32_t storedHeaderSize = headerSize, storedDataSize = dataSize;
    SerializeGUInt16(&id);
    SerializeGUInt16(&slotCount);
    SerializeGUInt32(&storedHeaderSize);
    SerializeGUInt32(&storedDataSize);
    // The locals were overwritten by the image's words, and all four must equal the manager's own.
    // Otherwise the slot data that follows would be read at wrong offsets or lengths.
    if (loading && (id != type.id || slotCount != type.slotCount || storedHeaderSize != headerSize ||
                    storedDataSize != dataSize)) {
      m_bMismatch = 1;
      return;
    }
    for (uint16_t s = 0; s < type.slotCount; ++s) {
      if (record) {
        SSlotRecord& slot = record->slots[s];
        SerializeGBool(&slot.used);
        SerializeObj(slot.header, type.id);
        SerializeBytes(slot.data, dataSize);
      } else {
        // Without a table there is no slot to fill; the same fields are walked with placeholders
        // so that the size pass still counts them.
        bool used = false;
        SerializeGBool(&used);
        SerializeObj(type.headers ? type.headers[s] : nullptr, type.id);
        SerializeBytes(nullptr, dataSize);
      }
    }
  }
}

// Discards the current slots and builds empty ones from the registered types. Types and bindings
// are copied here, so they should be in place before this call.
bool CKD_SlotMng::BuildSlotTable() {
  FreeSlotTable();
  SSlotTable* table = KDSave::New<SSlotTable>();
  if (!table) return false;
  // Zeroing leaves slots null for types not reached yet, which lets FreeSlotTable clean up a table
  // that was only partly built.
  std::memset(table, 0, sizeof *table);
  table->typeCount = m_uTypeCount;
  bool ok = true;
  for (uint16_t t = 0; t < m_uTypeCount && ok; ++t) {
    const SSlotType& type = m_aTypes[t];
    STypeRecord& record = table->types[t];
    record.id = type.id;
    record.slotCount = type.slotCount;
    // Only the first header is measured, so all headers of one type must have the same image size.
    record.headerSize = type.headers && type.headers[0] ? type.headers[0]->GetSize(type.id) : 0;
    record.dataSize = type.data ? type.data->GetSize(type.id) : 0;
    // A type without slots still gets room for one record, so the request is never for zero bytes.
    record.slots = static_cast<SSlotRecord*>(KDSave::Alloc(sizeof(SSlotRecord) * (type.slotCount ? type.slotCount : 1)));
    if (!record.slots) {
      ok = false;
      break;
    }
    std::memset(record.slots, 0, sizeof(SSlotRecord) * type.slotCount);
    for (uint16_t s = 0; s < type.slotCount; ++s) {
      SSlotRecord& slot = record.slots[s];
      slot.header = type.headers ? type.headers[s] : nullptr;
      if (slot.header) slot.header->Reset();
      slot.data = static_cast<uint8_t*>(KDSave::Alloc(record.dataSize));
      if (!slot.data) {
        ok = false;
        break;
      }
      std::memset(slot.data, 0, record.dataSize);
    }
  }
  // Set before the result is checked, because both FreeSlotTable and the size pass below work on
  // m_poTable.
  m_poTable = table;
  if (!ok) {
    FreeSlotTable();
    return false;
  }
  // The layout is fixed now; the size pass measures it.
  InvalidateSize();
  // Serialize writes totalSize as its first word while it is still 0 here. That is harmless, since
  // the size pass needs the word's width and not its value.
  uint32_t total = GetSize(m_uCachedId);
  table->totalSize = total;
  return true;
}

void CKD_SlotMng::FreeSlotTable() {
  if (!m_poTable) return;
  for (uint16_t t = 0; t < m_poTable->typeCount; ++t) {
    STypeRecord& record = m_poTable->types[t];
    if (!record.slots) continue;
    for (uint16_t s = 0; s < record.slotCount; ++s) KDSave::Free(record.slots[s].data);
    KDSave::Free(record.slots);
  }
  KDSave::Delete(m_poTable);
  m_poTable = nullptr;
}

void CKD_SlotMng::CreateSlotObjects() {
  m_bSlotObjects = 1;
  m_uCurrentType = KD_NO_SLOT_TYPE;
  m_iCurrentSlot = -1;
}

void CKD_SlotMng::FreeSlotObjects() {
  // The table goes first, since its records point to the headers unbound below.
  FreeSlotTable();
  for (uint16_t t = 0; t < m_uTypeCount; ++t) {
    m_aTypes[t].headers = nullptr;
    m_aTypes[t].data = nullptr;
  }
  InvalidateSize();
  m_bSlotObjects = 0;
}

// Answers an index into m_aTypes, not an id. With duplicate ids the first registered one is found.
uint16_t CKD_SlotMng::FindType(uint16_t id) const {
  for (uint16_t t = 0; t < m_uTypeCount; ++t)
    if (m_aTypes[t].registered && m_aTypes[t].id == id) return t;
  return KD_NO_SLOT_TYPE;
}

uint16_t CKD_SlotMng::SelectType(uint16_t id) {
  m_uCurrentType = FindType(id);
  m_iCurrentSlot = -1;
  return m_uCurrentType;
}

// The slot number is stored unchecked; CurrentRecord does the range check each time the slot is
// used.
uint16_t CKD_SlotMng::SelectSlot(uint16_t id, int16_t slot) {
  m_uCurrentType = FindType(id);
  m_iCurrentSlot = m_uCurrentType == KD_NO_SLOT_TYPE ? -1 : slot;
  return m_uCurrentType;
}

uint16_t CKD_SlotMng::GetCurrentTypeId() const {
  // KD_NO_SLOT_TYPE is 0xFFFF, far above the limit of seven types, so this one comparison also
  // covers having no selection.
  return m_uCurrentType < m_uTypeCount ? m_aTypes[m_uCurrentType].id : static_cast<uint16_t>(KD_NO_SLOT_TYPE);
}

uint16_t CKD_SlotMng::GetCurrentTypeSlotCount() const {
  return m_uCurrentType < m_uTypeCount ? m_aTypes[m_uCurrentType].slotCount : 0;
}

const CKD_SlotMng::SSlotRecord* CKD_SlotMng::CurrentRecord() const {
  if (!m_poTable || m_uCurrentType >= m_poTable->typeCount) return nullptr;
  const STypeRecord& record = m_poTable->types[m_uCurrentType];
  if (m_iCurrentSlot < 0 || m_iCurrentSlot >= record.slotCount) return nullptr;
  return &record.slots[m_iCurrentSlot];
}

CKD_SlotMng::SSlotRecord* CKD_SlotMng::CurrentRecord() {
  return const_cast<SSlotRecord*>(static_cast<const CKD_SlotMng*>(this)->CurrentRecord());
}

bool CKD_SlotMng::IsCurrentSlotUsed() const {
  const SSlotRecord* slot = CurrentRecord();
  return slot && slot->used;
}

// Header and data stay as they are, while ClearCurrentSlot resets the header as well.
void CKD_SlotMng::MarkCurrentSlotUnused() {
  if (SSlotRecord* slot = CurrentRecord()) slot->used = false;
}

uint32_t CKD_SlotMng::CountUsedSlots() const {
  if (!m_poTable || m_uCurrentType >= m_poTable->typeCount) return 0;
  const STypeRecord& record = m_poTable->types[m_uCurrentType];
  uint32_t n = 0;
  for (uint16_t s = 0; s < record.slotCount; ++s)
    if (record.slots[s].used) ++n;
  return n;
}

bool CKD_SlotMng::SaveCurrentSlot() {
  if (!m_poTable && !BuildSlotTable()) return false;
  if (m_uCurrentType >= m_uTypeCount) return false;
  // Forgotten before anything can fail, so a failed save leaves no slot marked as loaded.
  m_aLoadedSlot[m_uCurrentType] = -1;
  SSlotRecord* slot = CurrentRecord();
  CKD_SaveObj* data = m_aTypes[m_uCurrentType].data;
  if (!slot || !data) return false;
  const STypeRecord& record = m_poTable->types[m_uCurrentType];
  if (!data->Save(record.id, slot->data, record.dataSize, nullptr)) return false;
  // Header and used flag change only after the data image was stored.
  if (slot->header) slot->header->Stamp();
  m_aLoadedSlot[m_uCurrentType] = m_iCurrentSlot;
  slot->used = true;
  return true;
}

bool CKD_SlotMng::LoadCurrentSlot() {
  if (m_uCurrentType >= m_uTypeCount) return false;
  // As in SaveCurrentSlot, an unused slot or a failed load leaves -1 here.
  m_aLoadedSlot[m_uCurrentType] = -1;
  SSlotRecord* slot = CurrentRecord();
  CKD_SaveObj* data = m_aTypes[m_uCurrentType].data;
  if (!slot || !slot->used || !data) return false;
  const STypeRecord& record = m_poTable->types[m_uCurrentType];
  if (!data->Load(record.id, slot->data, record.dataSize, nullptr)) return false;
  m_aLoadedSlot[m_uCurrentType] = m_iCurrentSlot;
  return true;
}

bool CKD_SlotMng::ClearCurrentSlot() {
  SSlotRecord* slot = CurrentRecord();
  if (!slot) return false;
  if (slot->header) slot->header->Reset();
  slot->used = false;
  return true;
}

int16_t CKD_SlotMng::GetLoadedSlot() const {
  return m_uCurrentType < m_uTypeCount ? m_aLoadedSlot[m_uCurrentType] : -1;
}

void CKD_SlotMng::ForgetLoadedSlot(uint16_t id) {
  uint16_t t = FindType(id);
  if (t != KD_NO_SLOT_TYPE) m_aLoadedSlot[t] = -1;
}

// The selected type and slot survive a reset; only the slot contents and the loaded-slot marks go.
int CKD_SlotMng::Reset() {
  if (m_bSlotObjects) {
    if (m_poTable) {
      // Rebuilding refreshes the layout from the registered types and
      // empties every slot.
      BuildSlotTable();
    } else {
      for (uint16_t t = 0; t < m_uTypeCount; ++t)
        if (m_aTypes[t].headers)
          for (uint16_t s = 0; s < m_aTypes[t].slotCount; ++s)
            if (m_aTypes[t].headers[s]) m_aTypes[t].headers[s]->Reset();
    }
  }
  for (int16_t& s : m_aLoadedSlot) s = -1;
  // Enables the manager unconditionally, so a caller that wants it to stay off must disable it
  // again afterwards.
  m_bEnabled = 1;
  return -1;
}

// Reads the registered types rather than the table, so headers can be reached before the table is
// built.
CKD_SlotHeader* CKD_SlotMng::GetSlotHeader(uint16_t id, int16_t slot) const {
  uint16_t t = FindType(id);
  if (t == KD_NO_SLOT_TYPE || slot < 0 || slot >= m_aTypes[t].slotCount || !m_aTypes[t].headers) return nullptr;
  return m_aTypes[t].headers[slot];
}

CKD_SlotHeader* CKD_SlotMng::GetCurrentSlotHeader() const {
  return m_uCurrentType < m_uTypeCount ? GetSlotHeader(m_aTypes[m_uCurrentType].id, m_iCurrentSlot) : nullptr;
}

// ---------------------------------------------------------- CKD_SaveMngBase

bool CKD_SaveMngBase::AddSlotType(uint16_t id, uint16_t slotCount, CKD_SlotHeader** headers, CKD_SaveObj* data) {
  if (m_uTypeCount >= KD_MAX_SLOT_TYPES) return false;
  SSlotType& type = m_aTypes[m_uTypeCount++];
  type.registered = 1;
  type.id = id;
  type.slotCount = slotCount;
  type.headers = headers;
  type.data = data;
  InvalidateSize();
  return true;
}

bool CKD_SaveMngBase::SetSlotTypeObjects(uint16_t id, uint16_t slotCount, CKD_SlotHeader** headers,
                                         CKD_SaveObj* data) {
  uint16_t t = FindType(id);
  // The slot count must match the registration, because headers is indexed up to that count.
  if (t == KD_NO_SLOT_TYPE || slotCount != m_aTypes[t].slotCount) return false;
  m_aTypes[t].headers = headers;
  m_aTypes[t].data = data;
  InvalidateSize();
  return true;
}

void CKD_SaveMngBase::SetMasterDataObject(CKD_SaveObj* data) { g_poMasterData = data; }

CKD_SaveObj* CKD_SaveMngBase::GetMasterDataObject() { return g_poMasterData; }

// CreateHeaders passes a smaller count when it runs out of memory midway, so only the headers made
// so far are deleted. The caller's pointer is nulled to prevent a second free.
void CKD_SaveMngBase::FreeHeaders(CKD_SlotHeader**& headers, uint16_t count) {
  if (!headers) return;
  for (uint16_t i = 0; i < count; ++i) KDSave::Delete(headers[i]);
  KDSave::Free(headers);
  headers = nullptr;
}
