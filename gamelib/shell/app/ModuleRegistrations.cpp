#include "gamelib/shell/app/ModuleRegistrations.h"

#include <array>
#include <mutex>

#include "engine/scene/World.h"
#include "gamelib/hud/pages/CreateRaceView.h"
#include "gamelib/menus/front/CKD_ZOverlayPage.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/OnlineViewFactory.h"
#include "gamelib/race/CKD_GameCameraFactory.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"
#include "gamelib/scene/SceneSeed.h"
#include "gamelib/shell/dialogs/CKD_ZVDialogPage.h"
#include "gamelib/shell/input/GameActions.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/genericlib/ModulePools.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "orv/Hash.h"
#include "orv/Registry.h"

namespace Shell {

namespace {

constexpr int kCameraTypes = 18;

std::mutex g_lock;
int g_holders = 0;
std::array<uint32_t, kCameraTypes> g_cameraIds{};
uint32_t g_boxCameraId = 0;

// Names first: the registrations and the camera records compare against them.
void HashNames() {
  int i = 0;
  for (const char* const* name = cameralib::GetRegisteredTypeNames(); *name && i < kCameraTypes; ++name, ++i)
    g_cameraIds[i] = ORV::Hash32(*name);
  g_boxCameraId = ORV::Hash32("BoxCamera");
  // The race's input actions: the one table the settings and the race share.
  GetGameActionHash(0);
}

// The module-wide objects, made before any game code runs. Each is a
// static of its own library, so the C++ run time gives it back when the
// module unloads, in the reverse order of its making. The game flow's
// pending operations are the controller's own (one controller at a time,
// each with its lock), not a module-wide set.
void MakeModuleObjects() {
  // The state graph's transitions and states and every listener list.
  GenericLib::CreateModulePools();
  // Online play's track names: empty until the boot's online registration
  // fills them from this start-up's database.
  ONLINE::SetOnlineTrackNames({});
  // The race scene's random draws (placement, animation picks).
  CKD_SceneAnimatedObject::SharedSeed() = SceneSeedFromClock();
}

void Register() {
  HashNames();
  MakeModuleObjects();
  RenderLib::RegisterModuleClasses();
  RaceRender::RegisterRaceRenderClasses();
  RegisterZ2dWorld();
  CKD_GameCameraFactory::InstallOnce();
  SetDialogViewFactory(&CKD_ZVDialogPage::MakeDialogPage);
  SetRaceViewFactory(&CreateRaceView);
  SetOnlineViewFactory(&OnlineViews::CreateOnlineView);
  SetOverlayViewFactory(&OnlineViews::MakeLoginWait);
}

// The reverse of Register: nothing the module's code makes may stay
// reachable once the module is gone.
void Unregister() {
  SetOverlayViewFactory(nullptr);
  SetOnlineViewFactory(nullptr);
  SetRaceViewFactory(nullptr);
  SetDialogViewFactory(nullptr);
  cameralib::CKD_CameraFactory::Install(nullptr);
  if (!ORV::TRegistry<ORV::CWorld>::IsReleased())
    if (ORV::TRegistry<ORV::CWorld>* worlds = ORV::TRegistry<ORV::CWorld>::GetInstance())
      worlds->Unregister(CKD_Z2dManager::kClassId);
  RaceRender::ReleaseRaceRenderClasses();
  RenderLib::ReleaseModuleClasses();
  // A later start-up in this process maps its own database's tracks.
  ONLINE::SetOnlineTrackNames({});
}

}  // namespace

void AcquireModuleRegistrations() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_holders++ == 0) Register();
}

void ReleaseModuleRegistrations() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_holders == 0) return;
  if (--g_holders == 0) Unregister();
}

int ModuleRegistrationHolders() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_holders;
}

uint32_t GetCameraTypeId(int index) { return index >= 0 && index < kCameraTypes ? g_cameraIds[index] : 0; }
int CameraTypeCount() { return kCameraTypes; }
uint32_t GetBoxCameraId() { return g_boxCameraId; }

}  // namespace Shell
