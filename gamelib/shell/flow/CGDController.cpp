#include "gamelib/shell/flow/CGDController.h"

#include <atomic>

#include "engine/runtime/Engine.h"
#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/menus/base/MenuSaveFront.h"
#include "gamelib/menus/champ/CVOS_ZVTabSessions.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/app/CSkipFrame.h"
#include "gamelib/shell/jobs/CThreadGhost.h"
#include "gamelib/shell/app/ShellEngine.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/jobs/ThreadSyncFactory.h"
#include "libs/genericlib/CFSMState.h"
#include "libs/genericlib/EngineDelete.h"

namespace {
std::atomic<CGDController*> g_poController{nullptr};
}

CGDController::CGDController() {
  m_poGhostManager = Shell::Neighbours().race->CreateGhostManager();
  g_poController.store(this);
}

CGDController::~CGDController() {
  // The graph goes before what its states use; the machine no longer runs.
  for (size_t i = m_oAdopted.size(); i-- > 0;) delete m_oAdopted[i];
  m_oAdopted.clear();
  CGDController* self = this;
  g_poController.compare_exchange_strong(self, nullptr);
  if (m_poSavingSupport) {
    if (KD_GetMenuSaveFront() == m_poSavingSupport) KD_SetMenuSaveFront(nullptr);
    m_poSavingSupport->Uninit();
    GenericLib::EngineDestroy(m_poSavingSupport);
    m_poSavingSupport = nullptr;
  }
  if (m_poGhostManager) Shell::Neighbours().race->DestroyGhostManager(m_poGhostManager);
  m_poGhostManager = nullptr;
}

void CGDController::AdoptState(CFSMState* state) {
  if (state) m_oAdopted.push_back(state);
}

CGDController* CGDController::GetInstance() { return g_poController.load(); }

void CGDController::Init() {
  m_oGameModel.ApplySettings();
  if (!m_poSavingSupport) {
    m_poSavingSupport = GenericLib::EngineNew<CVOS_SavingSupport>();
    if (!m_poSavingSupport) Shell::Report("CGDController::Init", "no memory for the saving support");
  }
  // The training-ghost save is the slots the time attack reads its saved
  // ghost from.
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (m_poSavingSupport && db) m_poSavingSupport->UseGhostSlots(db->m_poStaffGhosts);
  // The mode screens forget loaded weekend and championship slots through it.
  KD_SetMenuSaveFront(m_poSavingSupport);
  // The sessions page's choice is the session a change moves to.
  CVOS_ZVTabSessions::SetSessionRequest([](int32_t session) { GameFlowFlags().m_iNextSession = session; });
  BuildStateGraph();
  CKD_GDController::Init();
}

void CGDController::UninitSlotManager() {
  if (!m_poSavingSupport) return;
  if (CKD_SaveMngBase* manager = m_poSavingSupport->GetSelectedSlotManager())
    if (manager->HasSlotObjects()) manager->FreeSlotObjects();
  m_poSavingSupport->SelectSlotManager(0);
  m_poSavingSupport->Uninit();
}

void CGDController::UpdateTimer(float frameTime) {
  if (m_fTimer <= 0.0f) return;
  m_fTimer -= frameTime;
  if (m_fTimer <= 0.0f) {
    m_bTimerActive = false;
    if (m_bMCProceedPending) {
      SetEvent("MCPROCEED", 1, 0);
      m_bMCProceedPending = 0;
    }
  }
}

void CGDController::StartMessageTimer(float seconds) {
  m_bTimerActive = true;
  m_fTimer = seconds;
  m_bMCProceedPending = 0;
}

void CGDController::ProceedAfterMessage() {
  if (!m_bTimerActive) {
    SetEvent("MCPROCEED", 1, 0);
    return;
  }
  m_bMCProceedPending = 1;
}

void CGDController::RaceFrame(float time, float frameTime) {
  if (m_iRaceFrameMode == 2) {
    if (Shell::Neighbours().race->GetCurrentRace()) Shell::Neighbours().race->RaceFrame(time, frameTime);
  } else if (m_iRaceFrameMode == 1) {
    m_iRaceFrameMode = 2;
  }
  if (m_bTimerActive) UpdateTimer(frameTime);
  if (GetTag(0).m_iPhase == CKD_FSMTag::ePhase_Idle)
    if (auto* scene = dynamic_cast<CChangeScene*>(GetCurrentState())) scene->Wait(frameTime);
  RetryProceed();
}

void CGDController::RetryProceed() {
  if (GetTag(0).m_iPhase != CKD_FSMTag::ePhase_Idle) return;
  auto* proceed = dynamic_cast<CKD_GDController::CProceed*>(GetCurrentState());
  if (proceed && proceed->m_bRetryProceed) SetEvent("PROCEED", 1, 0);
}

void CGDController::StartOperation(uint64_t key) {
  ORV::CEngine* engine = Shell::GetEngine();
  bool owns = false;
  if (!engine) {
    Shell::Report("CGDController::StartOperation", "no engine");
  } else if (!engine->IsFrameSkip()) {
    engine->SetFrameSkip();
    owns = true;
  }
  std::lock_guard<std::mutex> hold(m_oOperationsLock);
  bool& entry = m_oOperations[key];
  entry = entry || owns;
}

void CGDController::OperationDone(uint64_t key) {
  bool owned = false;
  {
    std::lock_guard<std::mutex> hold(m_oOperationsLock);
    auto found = m_oOperations.find(key);
    if (found == m_oOperations.end()) return;
    owned = found->second;
    m_oOperations.erase(found);
  }
  SetEvent("OP_COMPLETED", 1, 0);
  if (owned) {
    if (ORV::CEngine* engine = Shell::GetEngine()) engine->ClearFrameSkip();
  }
}

bool CGDController::IsOperationPending(uint64_t key) {
  std::lock_guard<std::mutex> hold(m_oOperationsLock);
  return m_oOperations.count(key) != 0;
}

bool CGDController::IsRenderSideDetached() {
  // Single-threaded, the synchronisation slots run every frame whatever
  // the switch says.
  const ORV::CEngine* engine = Shell::GetEngine();
  return engine && engine->GetMultiThreadStatus() != ORV::eEngineMultiThread_Off &&
         !engine->GetThreadSynchronization();
}

void CGDController::OperationDoneCallback(uint64_t key) {
  if (CGDController* controller = g_poController.load()) controller->OperationDone(key);
}

void CGDController::WaitForOperation(uint64_t key, EOperationJob kind) {
  StartOperation(key);
  // While a loading screen only renders, the two threads run unsynchronised
  // and no synchronisation point comes until the flow itself ends the
  // loading (a skip-frame job would wait for it forever, and the flow with
  // it). Nothing the update side does then reaches the render side: no
  // buffer is handed over and released objects wait in the release queue
  // for the next synchronisation point. A skipped frame has nothing to let
  // pass and is met at once.
  if (kind == eJob_SkipFrame && IsRenderSideDetached()) {
    OperationDone(key);
    return;
  }
  ORV::CThreadManager* manager = Shell::GetThreadManager();
  if (manager) {
    if (kind == eJob_Ghost) {
      if (CThreadGhost* job = Shell::CreateThreadSync<CThreadGhost>(*manager)) {
        job->SetCallback(&OperationDoneCallback, key);
        manager->Add(job);
        return;
      }
    } else if (CSkipFrame* job = Shell::CreateThreadSync<CSkipFrame>(*manager)) {
      job->SetCallback(&OperationDoneCallback, key);
      manager->Add(job);
      return;
    }
  }
  Shell::Report("CGDController::WaitForOperation", "no job for operation 0x%llx; completed at once",
                static_cast<unsigned long long>(key));
  OperationDone(key);
}
