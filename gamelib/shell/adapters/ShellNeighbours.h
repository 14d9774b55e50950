// The subsystems the game shell calls into, each through one narrow
// interface holding just the operations the shell uses. The process-wide
// ones are there from the start (the settings store, the sound library,
// the race session, the race scene's resources, the RAM drive); the
// application object installs the rest at its start-up (itself, the input
// actions, the database, the menu player and screens, the video system,
// the menu 2D manager) and takes them back at its end. The online services
// are there only while online play runs, the online manager only where
// online play exists. Tests install recording fakes and put the previous
// set back.
#pragma once

#include "gamelib/shell/app/IKD_GameApp.h"
#include "gamelib/shell/adapters/IKD_GameDatabase.h"
#include "gamelib/shell/input/IKD_InputActions.h"
#include "gamelib/shell/app/IKD_LauncherSettings.h"
#include "gamelib/shell/adapters/IKD_Menu2D.h"
#include "gamelib/shell/adapters/IKD_MenuPlayer.h"
#include "gamelib/shell/adapters/IKD_MenuScreens.h"
#include "gamelib/shell/adapters/IKD_OnlineManager.h"
#include "gamelib/shell/adapters/IKD_OnlineServices.h"
#include "gamelib/shell/adapters/IKD_RaceScene.h"
#include "gamelib/shell/adapters/IKD_RaceSession.h"
#include "gamelib/shell/adapters/IKD_RamDrive.h"
#include "gamelib/shell/adapters/IKD_SoundLibrary.h"
#include "gamelib/shell/adapters/IKD_VideoPlayer.h"

namespace Shell {

struct SNeighbours {
  IKD_SoundLibrary* sound = nullptr;
  IKD_InputActions* input = nullptr;
  IKD_LauncherSettings* launcher = nullptr;
  IKD_GameDatabase* database = nullptr;
  IKD_RaceSession* race = nullptr;
  IKD_RaceScene* raceScene = nullptr;
  IKD_MenuPlayer* menuPlayer = nullptr;
  IKD_MenuScreens* menuScreens = nullptr;
  IKD_RamDrive* ramDrive = nullptr;
  IKD_VideoSystem* video = nullptr;
  IKD_Menu2D* menu2D = nullptr;
  IKD_GameApp* app = nullptr;
  // The online services; null outside online play (no session).
  IKD_OnlineServices* online = nullptr;
  // The online manager; null where there is no online play.
  IKD_OnlineManager* onlineManager = nullptr;
};

// The installed set.
SNeighbours& Neighbours();
// The default set: the process-wide subsystems, the other slots null.
SNeighbours DefaultNeighbours();
// Installs a set; null members take the default's.
void InstallNeighbours(const SNeighbours& neighbours);

// Installs a set for a scope and puts the previous one back.
class CScopedNeighbours {
 public:
  explicit CScopedNeighbours(const SNeighbours& neighbours) : m_oSaved(Neighbours()) { InstallNeighbours(neighbours); }
  ~CScopedNeighbours() { Neighbours() = m_oSaved; }
  CScopedNeighbours(const CScopedNeighbours&) = delete;
  CScopedNeighbours& operator=(const CScopedNeighbours&) = delete;

 private:
  SNeighbours m_oSaved;
};

}  // namespace Shell
