/*
 * Moves the slots of four managers to and from a save device, one open save at a time. Init
 * acquires the save-game manager, GetFirstMemDevice picks the device and SelectSlotManager picks
 * whose slots are handled; after that OpenSaveGame, LoadSaveGame and SaveSettingsFile can work.
 * The device, the selection and the open save are kept between calls, and the open, load and save
 * calls fail when one they need is not set. A manager's slots travel as one whole image whose size
 * the manager itself gives.
 */
#include "gamelib/files/saves/SavingSupport.h"

#include <cstdio>

#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SaveGame.h"
#include "gamelib/files/saves/SaveMemory.h"
#include "pl/utf16.h"

namespace {
// Shared by all instances: Init clears it, and only a LoadSaveGame whose image the manager
// accepted sets it.
bool g_bSaveLoaded = false;
}

CVOS_SavingSupport::CVOS_SavingSupport() = default;

CVOS_SavingSupport::~CVOS_SavingSupport() {
  // "Error, CVOS_SavingSupport::Uninit must be called!!"
  if (m_poManager || m_poOpenSave) Uninit();
}

void CVOS_SavingSupport::SetSaveRoot(const char* path) { CKD_PCMemDeviceHD::Instance().SetSaveRoot(path); }

bool CVOS_SavingSupport::IsSaveLoaded() { return g_bSaveLoaded; }

bool CVOS_SavingSupport::Init() {
  g_bSaveLoaded = false;
  bool result;
  if (!m_poManager) {
    m_poManager = CKD_PCSaveGameMng::AcquireInstance();
    result = m_poManager && m_poManager->Init();
  } else {
    // Reinit counts 0 as success, whereas Init counts non-zero.
    result = m_poManager->Reinit() == 0;
  }
  m_iPending = 0;
  m_uSpaceNeeded = 0;
  return result;  // "Invalid pointer to the savegame manager" without one
}

void CVOS_SavingSupport::Uninit() {
  CloseSaveGame();
  m_poDevice = nullptr;
  if (m_poManager) {
    CKD_PCSaveGameMng::ReleaseInstance();
    m_poManager = nullptr;
  }
}

CAbsMemDevice* CVOS_SavingSupport::GetFirstMemDevice() {
  if (!m_poManager) return nullptr;  // "Error, call CVOS_SavingSupport::Init first!!"
  CAbsMemDevice* device = m_poManager->GetFirstMemDevice();
  // An open save belongs to the device it was opened on, so a change of device closes it; getting
  // the same device again leaves it open.
  if (device != m_poDevice) CloseSaveGame();
  m_poDevice = device;
  m_iPending = 0;
  return device;
}

// Before Init there is no manager to ask, and the answer is true.
bool CVOS_SavingSupport::IsDeviceAvailable() { return !m_poManager || m_poManager->GetFirstMemDevice() != nullptr; }

bool CVOS_SavingSupport::IsDeviceLocked() { return m_poDevice && m_poDevice->IsLocked(); }

// Takes a selection number, not the GetSaveKind value that is passed to the device. Numbers
// outside 1 to 4 give null, which ResetAll uses to clear the selection.
CKD_SaveMngBase* CVOS_SavingSupport::GetSlotManager(int kind) {
  switch (kind) {
    case 1: return &m_oProgression;
    case 2: return &Ghosts();
    case 3: return &m_oBikeSettings;
    case 4: return &m_oTelemetry;
    default: return nullptr;
  }
}

void CVOS_SavingSupport::SelectSlotManager(int kind) {
  m_iSelectedKind = kind;
  m_poSelected = GetSlotManager(kind);
}

bool CVOS_SavingSupport::IsCurrentSaveOfSlotMng() {
  // The match is by save name, because the selection may have changed since the save was opened.
  return m_poOpenSave && m_poSelected && pl::u16cmp(m_poOpenSave->GetName(), m_poSelected->GetSaveName()) == 0;
}

int CVOS_SavingSupport::OpenSaveGame() {
  CloseSaveGame();
  if (!m_poDevice || !m_poSelected) return KD_SAVE_FAILED;
  return m_poDevice->OpenSaveGame(&m_poOpenSave, m_poSelected->GetSaveName(), nullptr);
}

int CVOS_SavingSupport::CloseSaveGame() {
  if (!m_poOpenSave) return KD_SAVE_OK;
  // SaveSettingsFile closes a finished save itself but leaves it in m_poOpenSave, so the object
  // may need only its release here.
  int result = m_poOpenSave->IsOpen() ? m_poOpenSave->Close() : KD_SAVE_OK;
  m_poOpenSave->Release();
  m_poOpenSave = nullptr;
  return result;
}

int CVOS_SavingSupport::LoadSaveGame() {
  if (!m_poOpenSave || !m_poSelected) return KD_SAVE_FAILED;
  // The size comes from the selected manager's slots, not from the save.
  uint32_t size = m_poSelected->GetSize(0);
  void* buffer = KDSave::Alloc(size);
  if (!buffer) return KD_SAVE_FAILED;
  int result = m_poOpenSave->Read(buffer, size);
  if (result == KD_SAVE_OK) {
    // The manager takes the image whole or not at all.
    if (m_poSelected->Load(0, buffer, size, nullptr))
      g_bSaveLoaded = true;
    else
      result = KD_SAVE_CORRUPT;
  }
  KDSave::Free(buffer);
  return result;
}

int CVOS_SavingSupport::CheckOpenSave() {
  if (!m_poOpenSave || !m_poSelected) return KD_SAVE_FAILED;
  uint32_t size = m_poSelected->GetSize(0);
  // Checking means really loading the image into the manager, so a second buffer keeps the current
  // slots.
  void* image = KDSave::Alloc(size);
  void* kept = KDSave::Alloc(size);
  int result = KD_SAVE_FAILED;
  uint32_t written = 0;
  // The slots as they are now, put back after a load that took the image.
  if (image && kept && m_poSelected->Save(0, kept, size, &written) && written == size) {
    result = m_poOpenSave->Read(image, size);
    if (result == KD_SAVE_OK) {
      // A refused image leaves the slots as they were, so only an accepted one has to be undone.
      // KD_SAVE_OK thus means that the image was good and the old slots are back.
      if (!m_poSelected->Load(0, image, size, nullptr))
        result = KD_SAVE_CORRUPT;
      else if (!m_poSelected->Load(0, kept, size, nullptr))
        result = KD_SAVE_FAILED;
    }
  }
  KDSave::Free(image);
  KDSave::Free(kept);
  return result;
}

bool CVOS_SavingSupport::SaveSettingsFile() {
  // "Save Game Manager doesn't init!" / "No memory device first!!!"
  if (!m_poManager || !m_poDevice || !m_poSelected) return false;
  if (m_poDevice->IsLocked()) return false;
  // CreateSaveGame receives the address of m_poOpenSave, so an earlier save has to be released
  // before the pointer is replaced.
  CloseSaveGame();
  uint32_t size = m_poSelected->GetSize(0);
  char text[16];
  // The size is passed as decimal text; a 32-bit value has at most 10 digits, which fits with its
  // terminator.
  std::snprintf(text, sizeof text, "%u", size);
  if (m_poDevice->CreateSaveGame(&m_poOpenSave, m_poSelected->GetSaveName(), m_poSelected->GetDisplayName(),
                                 m_poSelected->GetSaveKind(), text, 1) != KD_SAVE_OK)
    return false;
  void* buffer = KDSave::Alloc(size);
  uint32_t written = 0;
  bool ok = buffer && m_poSelected->Save(0, buffer, size, &written) && written == size &&
            m_poOpenSave->Write(buffer, size) == KD_SAVE_OK;
  KDSave::Free(buffer);
  if (!ok) {
    // An incomplete image must not replace the save on disk.
    m_poOpenSave->Discard();
    CloseSaveGame();
    return false;
  }
  return m_poOpenSave->Close() == KD_SAVE_OK;
}

bool CVOS_SavingSupport::DeleteSettings() {
  if (!m_poDevice) return false;    // "No memory device first!!!"
  if (!m_poOpenSave) return false;  // "Try to open the file first!"
  if (m_poDevice->IsLocked() || !m_bDeviceConnected) return false;
  return m_poOpenSave->Delete() == KD_SAVE_OK;
}

// Answers 0 when the save can be written and 1 when it cannot. The device gets m_uSpaceNeeded to
// fill in, and IsSettingsSaveable hands it out later.
int CVOS_SavingSupport::IsSaveGameSaveable() {
  if (!m_poDevice || !m_poSelected) return 1;  // "Set a memory device first!!!"
  uint32_t size = m_poSelected->GetSize(0);
  if (!m_poDevice->CheckSpaceForSave(m_poSelected->GetSaveName(), size, 1, &m_uSpaceNeeded,
                                     m_poSelected->GetSaveKind()))
    return 1;
  return m_poDevice->IsConnected() ? 0 : 1;
}

int CVOS_SavingSupport::CheckAllSaveSpace() {
  if (!m_poDevice) return 1;
  // Managers whose slot objects are in use keep them; only objects made
  // for the measurement are freed again.
  auto measure = [this](CKD_SaveMngBase& manager, uint64_t extra, uint32_t* needed) {
    bool made = !manager.HasSlotObjects();
    if (made) manager.CreateSlotObjects();
    uint64_t size = extra + manager.GetSize(0);
    // The sum is 64-bit and capped, so a huge total cannot wrap round to a small size that seems
    // to fit.
    bool fits = m_poDevice->CheckSpaceForSave(manager.GetSaveName(), size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size), 1,
                                              needed, manager.GetSaveKind());
    if (made) manager.FreeSlotObjects();
    return fits;
  };
  // The needs of three managers are added up and passed as extra to the fourth, so the last check
  // covers all. With needs of 100, 200 and 300 bytes, the progression is checked for its own size
  // plus 600. The first three fit answers are ignored, since only the total decides.
  uint64_t total = 0;
  CKD_SaveMngBase* others[3] = {&Ghosts(), &m_oBikeSettings, &m_oTelemetry};
  for (CKD_SaveMngBase* manager : others) {
    uint32_t needed = 0;
    measure(*manager, 0, &needed);
    total += needed;
  }
  if (!measure(m_oProgression, total, &m_uSpaceNeeded)) return 1;
  return m_poDevice->IsConnected() ? 0 : 1;
}

uint32_t CVOS_SavingSupport::IsSettingsSaveable() { return m_uSpaceNeeded; }

int CVOS_SavingSupport::FormatMemoryCard() { return 1; }

void CVOS_SavingSupport::ResetSlotManager(CKD_SaveMngBase& manager) {
  manager.Reset();
  // Disabling comes after the reset, so saving stays off for the session whatever the reset did to
  // the manager.
  if (m_bSavingOffForSession) manager.SetEnabled(false);
}

void CVOS_SavingSupport::ResetAllSlotManagers() {
  ResetSlotManager(m_oProgression);
  ResetSlotManager(Ghosts());
  ResetSlotManager(m_oBikeSettings);
  ResetSlotManager(m_oTelemetry);
}

void CVOS_SavingSupport::TurnSavingOffForSession() {
  m_bSavingOffForSession = 1;
  for (int kind = 1; kind <= 4; ++kind) GetSlotManager(kind)->SetEnabled(false);
}

void CVOS_SavingSupport::ResetAll() {
  Uninit();
  m_bReset = 1;
  // Leaves no manager selected, so open and load calls fail until the next SelectSlotManager.
  SelectSlotManager(0);
  ResetAllSlotManagers();
  m_oProgression.FreeSlotObjects();
  Ghosts().FreeSlotObjects();
  m_oBikeSettings.FreeSlotObjects();
  m_oTelemetry.FreeSlotObjects();
}

bool CVOS_SavingSupport::DeviceUsable() {
  CAbsMemDevice* device = m_poManager ? m_poManager->GetFirstMemDevice() : nullptr;
  // Unlike GetFirstMemDevice, this replaces the device without closing the open save, so
  // CheckSelectedSave and CanSaveSelected close it beforehand.
  m_poDevice = device;
  m_iPending = 0;
  return device && device->IsConnected() && device->IsAvailable() && device->IsFormatted();
}

// On true an existing save stays open for the caller; a save not made yet also counts as good when
// there is room for it.
bool CVOS_SavingSupport::CheckSelectedSave() {
  CloseSaveGame();
  if (!DeviceUsable()) return false;
  switch (OpenSaveGame()) {
    case KD_SAVE_OK: return true;
    case KD_SAVE_CORRUPT:
    case KD_SAVE_FAILED: return false;
    default: return IsSaveGameSaveable() == 0;  // no save yet
  }
}

bool CVOS_SavingSupport::CanSaveSelected() {
  if (CheckSelectedSave()) {
    CloseSaveGame();
    return true;
  }
  // This test has to come before CloseSaveGame, which clears the open save whose name is compared.
  if (IsCurrentSaveOfSlotMng()) {
    // A damaged save of this kind: it may be overwritten.
    CloseSaveGame();
    return true;
  }
  CloseSaveGame();
  return DeviceUsable() && IsSaveGameSaveable() == 0;
}

uint16_t CVOS_SavingSupport::GetTypeBeforeChange(int kind) const {
  return kind >= 1 && kind <= 4 ? m_auTypeBeforeChange[kind] : static_cast<uint16_t>(KD_NO_SLOT_TYPE);
}

bool CVOS_SavingSupport::CheckDeviceChanged() {
  if (!m_poDevice) return false;
  bool changed = m_poDevice->HasChanged();
  if (changed) {
    for (int kind = 1; kind <= 4; ++kind) {
      CKD_SaveMngBase* manager = GetSlotManager(kind);
      const uint16_t type = manager->GetCurrentTypeId();
      // The type is read before SelectType clears it. An empty selection is not recorded, so a
      // second device change before a new selection keeps the type from the first.
      if (type != KD_NO_SLOT_TYPE) m_auTypeBeforeChange[kind] = type;
      if (manager->HasSlotObjects()) manager->FreeSlotObjects();
      ResetSlotManager(*manager);
      manager->SelectType(KD_NO_SLOT_TYPE);
    }
  }
  return changed;
}
