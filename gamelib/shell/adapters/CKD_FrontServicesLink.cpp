#include "gamelib/shell/adapters/CKD_FrontServicesLink.h"

#include "engine/render/RenderDevice.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/InputManager.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/app/QaMarker.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "pl/thread.h"

CKD_FrontServicesLink::CKD_FrontServicesLink(ORV::CEngine* engine, CGDController* controller)
    : m_poEngine(engine), m_poController(controller), m_uApplicationThread(pl::CurrentThreadId()) {}

void CKD_FrontServicesLink::PostFlowEvent(const char* event, int32_t priority) {
  if (m_poController && event) m_poController->SetEvent(event, priority, 0);
}

bool CKD_FrontServicesLink::RequestQuit() {
  // The quit dialog answers "QGE" while quitting is allowed.
  if (!m_poController || m_poController->m_iExitRequest) return false;
  m_poController->SetEvent("QGE", 0, 0);
  return true;
}

void CKD_FrontServicesLink::TakeMenuPad(int32_t pad) {
  if (!m_poEngine || pad < 0 || pad >= CKD_ZInputMng::kPads) return;
  ORV::CInputManager& input = m_poEngine->GetInputManager();
  // Nothing to exchange when the pad is slot 0 already, nor when no such
  // pad is connected: every pad's menu map also reads the keyboard, so the
  // keyboard pressed, and its game map stays where the settings put it.
  if (pad > 0 && input.IsDeviceConnected(ORV::eEngineInputDevice_Pads, pad)) {
    input.SwapDevice(CKD_ZInputMng::kMapName, pad, 0);
    input.SwapDevice("GameActionMap", pad, 0);
  }
  // The physical device now behind slot 0's menu map is the profile's menu
  // device (the input layer's numbering, which the profile stores).
  const int map = input.FindActionMap(CKD_ZInputMng::kMapName, 0);
  const int device = map >= 0 ? input.GetPhysicalDevice(map) : -1;
  if (CKD_ProfileMng* profiles = CKD_ProfileMng::Instance(); profiles && device >= 0 && device <= 255)
    profiles->SetMenuInputDevice(static_cast<uint8_t>(device));
}

int32_t CKD_FrontServicesLink::GetGameMode() {
  IKD_GameDatabase* database = Shell::Neighbours().database;
  return database ? database->GetGameMode() : 0;
}

void CKD_FrontServicesLink::SetMusicSelection(int32_t selection) { Shell::Neighbours().sound->MusicMutex(selection); }

void CKD_FrontServicesLink::ClearScreenToBlack() {
  if (ORV::CRenderDevice* device = m_poEngine ? m_poEngine->GetRenderDevice() : nullptr)
    device->SetClearColor(ORV::GColor(0u));
}

bool CKD_FrontServicesLink::IsApplicationThread() { return pl::CurrentThreadId() == m_uApplicationThread; }

bool CKD_FrontServicesLink::HasQaMarker() { return Shell::HasQaMarker(); }

bool CKD_FrontServicesLink::UsesImperialUnits() {
  const CDB_Options* options = CDB_Options::Instance();
  return options && !options->m_oVideo.m_abSwitches[0];
}

void CKD_FrontServicesLink::SetQuitEnabled(bool enabled) {
  if (m_poController) m_poController->SetQuitAllowed(enabled);
}
