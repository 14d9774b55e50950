/*
 * Entry actions of the flow states that deal with saving. A state asks the controller's saving
 * support about the device and the save, and posts a flow event whose name picks the next step.
 * When a save cannot be used straight away, the loaders and the settings saver test the device
 * from connected through to formatted, and the first test that fails decides the event. The states
 * share the device-connected flag and the selected slot manager, both held by the saving support.
 * So a manager has to be selected before the states that set its operation or rebuild its slots
 * can have an effect.
 */
#include "gamelib/shell/saves/CGDControllerStorageStates.h"

#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "pl/writable.h"

using Shell::Neighbours;

namespace {

// The minimum display time of a storage message.
constexpr float kMessageSeconds = 1.5f;

// Null when the state has no controller, so callers test the result before using it.
CVOS_SavingSupport* StorageSupport(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller ? controller->GetSavingSupport() : nullptr;
}

void StartMessage(CFSMState* state) {
  if (CGDController* controller = FlowController(state)) controller->StartMessageTimer(kMessageSeconds);
}

// Remembers the device-connected flag and sets it; answers what it was.
bool MarkConnected(CVOS_SavingSupport& support) {
  // Read before the set: the other way round the answer would be true each time, and callers could
  // not tell a device met for the first time from one already in use.
  bool was = support.IsDeviceConnected();
  support.SetDeviceConnected();
  return was;
}

}  // namespace

// The hard disk's save folder, or the folder it would be made in, takes
// files; other devices answer for themselves through their other questions.
static bool TakesNewSaves(CAbsMemDevice* device) {
  // The cast gives null for a device that is not the hard disk, and for null itself, and both then
  // count as taking saves. The disk alone has its real folder path tried.
  auto* disk = dynamic_cast<CKD_PCMemDeviceHD*>(device);
  return !disk || pl::CanCreateUnder(CKD_PCMemDeviceHD::RealPath(disk->GetSavesFolder()).c_str());
}

// Without saving support the condition is false, the same answer as for a device not marked
// connected.
bool IsDeviceConnectedCondition(CFSMState* state) {
  CVOS_SavingSupport* support = StorageSupport(state);
  return support && support->IsDeviceConnected();
}

// Tries the cheapest answer first: a loadable save ends the matter at once. Otherwise the device
// is examined step by step, and the save is opened only after connection, media, usability and
// format have passed, so that a failure there can be put down to the save itself.
void CGDController::CMCSaveGameLoader::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  support->Init();
  if (!support->HasMemDevice()) return PostFlowEvent(this, "MCNODEVICESEL");
  if (support->CanLoadSaveGame()) {
    // The old flag decides between carrying on and reporting no previous save, but a current save
    // that belongs to the slot manager goes to the settings load whatever the flag was.
    bool was = MarkConnected(*support);
    if (support->IsCurrentSaveOfSlotMng()) return PostFlowEvent(this, "MCLOADSETTINGS");
    return PostFlowEvent(this, was ? "MCPROCEED" : "MCNOPREVIUSSAVE");
  }
  // The save belongs to the slot manager and yet cannot be loaded, which is treated as damage. No
  // device test is needed for that.
  if (support->IsCurrentSaveOfSlotMng()) {
    support->SetDeviceConnected();
    return PostFlowEvent(this, "MCDATACORRUPT");
  }
  CAbsMemDevice* device = support->GetFirstMemDevice();
  if (!device) return PostFlowEvent(this, "MCPROCEED");
  if (!device->IsConnected()) {
    // The loss of a connected device is let through once. With the flag true the event is
    // "MCPROCEED" and the flag is cleared; if the state is entered again with the flag still false
    // and the device still away, the event is "MCNODEVICE".
    bool was = support->IsDeviceConnected();
    support->ClearDeviceConnected();
    return PostFlowEvent(this, was ? "MCPROCEED" : "MCNODEVICE");
  }
  if (!device->IsMediaPresent()) return PostFlowEvent(this, "MCNOMEMORYCARD");
  if (!device->IsUsable()) return PostFlowEvent(this, "MCDAMAGED");
  bool was = MarkConnected(*support);
  if (!device->IsFormatted()) return PostFlowEvent(this, was ? "MCPROCEED" : "MCNOPREVIUSSAVE");
  switch (support->OpenSaveGame()) {
    case KD_SAVE_CORRUPT: return PostFlowEvent(this, "MCDATACORRUPT");
    case KD_SAVE_NOT_FOUND: return PostFlowEvent(this, "MCNOPREVIUSSAVE");
    // Reached by a successful open too, since loading was already ruled out above. A nonzero
    // answer here is taken as lack of room, whatever the method's name suggests.
    default: return PostFlowEvent(this, support->IsSaveGameSaveable() != 0 ? "MCNOTSPACE" : "MCLOADFAILED");
  }
}

// Works like the game loader, but also selects the manager of this state's save kind and makes
// sure it has slot objects. A save found on a device not yet marked connected is not loaded
// directly; the flow is told about it first.
void CGDController::CMCAutoSaveSettLoader::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  support->Init();
  support->GetFirstMemDevice();
  // Kept in a local because later branches change the flag, while the choice of event depends on
  // its value on entry.
  bool was = support->IsDeviceConnected();
  support->SelectSlotManager(GetSaveKind());
  CKD_SaveMngBase* manager = support->GetSelectedSlotManager();
  // Slot objects are kept only if the device was already marked connected. Otherwise they may
  // describe another device, so they are freed here and the next line builds new ones.
  if (manager->HasSlotObjects() && !was) manager->FreeSlotObjects();
  if (!manager->HasSlotObjects()) manager->CreateSlotObjects();
  if (support->CanLoadSaveGame()) {
    if (was) {
      support->SetDeviceConnected();
      return PostFlowEvent(this, support->IsCurrentSaveOfSlotMng() ? "MCLOADSETTINGS" : "MCPROCEED");
    }
    // The flag is left unset on this path, so the device still counts as new when the flow comes
    // back. The save is closed before the event goes out.
    if (support->IsCurrentSaveOfSlotMng()) {
      support->CloseSaveGame();
      return PostFlowEvent(this, "MCISDIFFERENT");
    }
    return PostFlowEvent(this, "MCNOPREVIUSSAVE");
  }
  if (support->IsCurrentSaveOfSlotMng()) {
    support->SetDeviceConnected();
    return PostFlowEvent(this, "MCDATACORRUPT");
  }
  CAbsMemDevice* device = support->GetFirstMemDevice();
  // Stricter than the game loader: a device that is absent or disconnected gives "MCNODEVICE" even
  // if it was connected before.
  if (!device || !device->IsConnected()) {
    support->ClearDeviceConnected();
    return PostFlowEvent(this, "MCNODEVICE");
  }
  if (!device->IsMediaPresent()) return PostFlowEvent(this, "MCNOMEMORYCARD");
  if (!device->IsUsable()) return PostFlowEvent(this, "MCDAMAGED");
  if (!device->IsFormatted()) return PostFlowEvent(this, was ? "MCNOFORMAT" : "MCNOFORMATWARN");
  support->SetDeviceConnected();
  // Corruption is the one open result with an event of its own here; a save that is not found goes
  // on to the check for room below.
  if (support->OpenSaveGame() == KD_SAVE_CORRUPT) return PostFlowEvent(this, "MCDATACORRUPT");
  PostFlowEvent(this, support->IsSaveGameSaveable() != 0 ? "MCNOTSPACE" : "MCLOADFAILED");
}

// Decides whether the settings may be written, without writing them. If saving is possible the
// existing save is opened to see what would be replaced; if not, the device tests find the reason.
void CGDController::CMCSettingsSaver::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  support->Init();
  if (support->CanSaveSaveGame()) {
    switch (support->OpenSaveGame()) {
      case KD_SAVE_CORRUPT: return PostFlowEvent(this, "MCDATACORRUPT");
      case KD_SAVE_FAILED: return PostFlowEvent(this, "MCLOADFAILED");
      case KD_SAVE_OK:
        // A save whose data does not load (cut short, another layout) is
        // as damaged as one whose signature is wrong: the player is asked
        // before it is written over. It stays open to be deleted.
        if (support->CheckOpenSave() == KD_SAVE_CORRUPT) return PostFlowEvent(this, "MCDATACORRUPT");
        [[fallthrough]];
      // Takes a sound save as well as results without a case, such as a save not found. The slot
      // manager's save is closed first, then the flag decides: a device not marked connected gives
      // "MCISDIFFERENT" instead of going on to save.
      default:
        if (support->IsCurrentSaveOfSlotMng()) support->CloseSaveGame();
        return PostFlowEvent(this, support->IsDeviceConnected() ? "MCSAVESETTINGS" : "MCISDIFFERENT");
    }
  }
  CAbsMemDevice* device = support->GetFirstMemDevice();
  // Without a device the flow still needs an answer; the loaders give
  // "MCNODEVICE" for a device that is not there either.
  if (!device) return PostFlowEvent(this, "MCNODEVICE");
  if (!device->IsConnected()) {
    support->ClearDeviceConnected();
    return PostFlowEvent(this, "MCNODEVICE");
  }
  if (!device->IsMediaPresent()) return PostFlowEvent(this, "MCNOMEMORYCARD");
  if (!device->IsUsable()) return PostFlowEvent(this, "MCDAMAGED");
  support->SetDeviceConnected();
  // The device has passed the earlier tests, yet saving was refused: if it is formatted, lack of
  // room is the reason left.
  PostFlowEvent(this, device->IsFormatted() ? "MCNOTSPACE" : "MCNOFORMAT");
}

// Writes the settings slot first, then the slot of the mode being played. One result covers both,
// so a failure in either posts "MCERROR".
void CGDController::CMCAutoSaveSettSaver::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  CKD_SaveMngSettWeekChamp& progress = support->Progression();
  progress.SelectSlot(0, 0);
  bool ok = progress.SaveCurrentSlot();
  IKD_GameDatabase* database = Neighbours().database;
  int32_t mode = database->GetGameMode();
  bool championshipWeekend = database->IsChampionshipWeekend();
  // The two flags never hold together. Mode 3 outside a championship weekend uses the weekend
  // slot; mode 3 within one, or mode 4, uses the championship slot. Other modes save the settings
  // alone.
  bool weekendSave = mode == 3 && !championshipWeekend;
  bool championshipSave = mode == 4 || (mode == 3 && championshipWeekend);
  // The box state is asked for only while the menu box is active. With the box shown, neither mode
  // slot is written.
  bool boxShown = GameFlowFlags().m_bMenuBoxActive && Neighbours().raceScene->GetBoxState() == 1;
  if (!boxShown && weekendSave) {
    // The slot is a byte: its "none" is the byte's own, so a weekend
    // without a slot is noticed and nothing is written into a slot it
    // does not own.
    if (progress.m_uCurrentWeekendSlot == CKD_SaveMngSettWeekChamp::kNoSlot) {
      Shell::Report("CGDController::CMCAutoSaveSettSaver::OnEnter", "no weekend slot chosen; only the settings saved");
    } else {
      progress.SelectSlot(1, progress.m_uCurrentWeekendSlot);
      // Skipped after a failed settings save, so the earlier failure stays in the result.
      if (ok) ok = progress.SaveCurrentSlot();
    }
  } else if (!boxShown && championshipSave) {
    if (progress.m_uCurrentChampionshipSlot == CKD_SaveMngSettWeekChamp::kNoSlot) {
      Shell::Report("CGDController::CMCAutoSaveSettSaver::OnEnter",
                    "no championship slot chosen; only the settings saved");
    } else {
      progress.SelectSlot(2, progress.m_uCurrentChampionshipSlot);
      // A championship counts as over only when it is marked finished and its event equals the
      // event count. Its slot is then cleared rather than saved, even if the settings save failed,
      // and the result is left as it was.
      bool over = database->IsChampionshipFinished() &&
                  database->GetChampionshipEvent() == database->GetChampionshipEventCount();
      if (over)
        progress.ClearCurrentSlot();
      else if (ok)
        ok = progress.SaveCurrentSlot();
    }
  }
  // Counts failures in a row: fail, fail, success, fail gives 1, 2, 0, 1.
  m_iFailures = ok ? 0 : m_iFailures + 1;
  PostFlowEvent(this, ok ? "MCPROCEED" : "MCERROR");
}

// Answering true uses up the count: it goes back to zero, so a new run of failures is needed
// before the next true. Below the limit the count is left alone.
bool CGDController::CMCAutoSaveSettSaver::TakeRetriesSpent() {
  if (m_iFailures < kRetries) return false;
  m_iFailures = 0;
  return true;
}

void CGDController::CMCLoadSettings::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  StartMessage(this);
  switch (support->LoadSettingsFile()) {
    case KD_SAVE_OK:
      PostFlowEvent(this, "MCPROCEED");
      support->CloseSaveGame();
      return;
    // The save is closed here only after a successful load; both failure paths leave it as the
    // load left it.
    case KD_SAVE_CORRUPT: return PostFlowEvent(this, "MCDATACORRUPT");
    default: return PostFlowEvent(this, "MCERROR");
  }
}

void CGDController::CMCSaveSettings::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  StartMessage(this);
  PostFlowEvent(this, support->SaveSettingsFile() ? "MCPROCEED" : "MCERROR");
}

void CGDController::CMCDeleteSettings::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  StartMessage(this);
  PostFlowEvent(this, support->DeleteSettings() ? "MCPROCEED" : "MCERROR");
}

void CGDController::CMCFormatting::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  // Missing support is answered with "MCERROR" too, so this state posts an event in either case.
  PostFlowEvent(this, support && support->FormatMemoryCard() ? "MCPROCEED" : "MCERROR");
}

void CGDController::CMCCheckAllSaveSpace::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  support->Init();
  CAbsMemDevice* device = support->GetFirstMemDevice();
  // Kind 1 stays selected after this state, also when the device is refused below.
  support->SelectSlotManager(1);
  // Without a device that takes saves no amount of room is ever enough:
  // the player is asked to mend it or go on without saving instead.
  if (!device || !device->IsConnected() || !device->IsUsable() || !TakesNewSaves(device))
    return PostFlowEvent(this, "MCNODEVICE");
  // Only the answer 1 stops the flow; other values count as enough room.
  PostFlowEvent(this, support->LacksSpaceForAllSaves() == 1 ? "MCNOSPACEALL" : "MCPROCEED");
}

void CGDController::CMCExtraFileCheck::OnEnter() { PostFlowEvent(this, "MCPROCEED"); }

void CGDController::CMCInit::OnEnter() {
  CProceed::OnEnter();
  if (CVOS_SavingSupport* support = StorageSupport(this)) support->Init();
}

void CGDController::CMCUninit::OnEnter() {
  CProceed::OnEnter();
  if (CVOS_SavingSupport* support = StorageSupport(this)) support->Uninit();
}

void CGDController::CMCUpdateMCImage::OnEnter() {
  CProceed::OnEnter();
  if (CVOS_SavingSupport* support = StorageSupport(this)) support->SetDeviceConnected();
}

void CGDController::CMCSetSMToLoad::OnEnter() {
  CProceed::OnEnter();
  CVOS_SavingSupport* support = StorageSupport(this);
  // The slot page that opens now answers the choice to load: the mode's
  // group entered again later (after its race) starts anew.
  if (support) support->SetSavedGameChosen(false);
  // With no support or no selected manager, no operation is set and the state passes without
  // complaint.
  if (CKD_SaveMngBase* manager = support ? support->GetSelectedSlotManager() : nullptr) manager->m_uOperation = 1;
}

void CGDController::CMCSetSMToDelete::OnEnter() {
  CProceed::OnEnter();
  CVOS_SavingSupport* support = StorageSupport(this);
  if (CKD_SaveMngBase* manager = support ? support->GetSelectedSlotManager() : nullptr) manager->m_uOperation = 4;
}

// The widest scope wins: the whole session, then kinds 1 to 4, then the selected manager alone.
// The loop reaches the managers by kind, so the selection does not change.
void CGDController::CMCDisableSlotMng::OnEnter() {
  if (CVOS_SavingSupport* support = StorageSupport(this)) {
    if (m_bForSession) {
      support->TurnSavingOffForSession();
    } else if (m_bAllKinds) {
      for (int kind = 1; kind <= 4; ++kind) support->GetSlotManager(kind)->SetEnabled(false);
    } else if (CKD_SaveMngBase* manager = support->GetSelectedSlotManager()) {
      manager->SetEnabled(false);
    }
  }
  // Called last here, unlike in the neighbouring states, so saving is already off when the base
  // class does its part.
  CProceed::OnEnter();
}

// Rebuilds the slot objects of the selected manager while keeping the player's place: type and
// slot are read before the objects are freed and selected again once new ones exist.
void CGDController::CSlotReset::OnEnter() {
  CProceed::OnEnter();
  CVOS_SavingSupport* support = StorageSupport(this);
  CKD_SaveMngBase* manager = support ? support->GetSelectedSlotManager() : nullptr;
  if (!manager) return;
  uint16_t type = manager->GetCurrentTypeId();
  // A device change drops the selection while the page still lists its
  // type: without it the reload would count no saves on the new device.
  if (type == KD_NO_SLOT_TYPE) type = support->GetTypeBeforeChange(support->GetSelectedKind());
  int16_t slot = manager->GetCurrentSlot();
  manager->FreeSlotObjects();
  manager->CreateSlotObjects();
  manager->SelectSlot(type, slot);
}

// Prepares the manager of one save kind for a slot page and tells the flow whether its slots must
// be loaded, can be reused, or are disabled.
void CGDController::CInitSlotManager::OnEnter() {
  CVOS_SavingSupport* support = StorageSupport(this);
  if (!support) return;
  support->Init();
  support->GetFirstMemDevice();
  support->SelectSlotManager(m_iSaveKind);
  CKD_SaveMngBase* manager = support->GetSelectedSlotManager();
  if (!manager) {
    Shell::Report("CGDController::CInitSlotManager::OnEnter", "no slot manager of kind %d", m_iSaveKind);
    return;
  }
  // A disabled manager undoes the preparation: the selection goes back to 0 and the support is
  // shut down again, matching the Init above.
  if (!manager->IsEnabled()) {
    PostFlowEvent(this, "DISABLED");
    support->SelectSlotManager(0);
    support->Uninit();
    return;
  }
  // Existing slot objects are reused only while the device is still marked connected; if either
  // condition fails they are built anew and the flow is sent to load them.
  if (manager->HasSlotObjects() && support->IsDeviceConnected()) {
    PostFlowEvent(this, "SKIP_LOAD");
  } else {
    if (manager->HasSlotObjects()) manager->FreeSlotObjects();
    manager->CreateSlotObjects();
    PostFlowEvent(this, "PROCEED");
  }
  // Done after the rebuild, so the type is selected on the objects now in use. A type of -1 leaves
  // the manager's own selection alone.
  if (m_iSlotType != -1) manager->SelectType(static_cast<uint16_t>(m_iSlotType));
}
