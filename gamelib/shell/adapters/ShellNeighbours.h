// The subsystems the game shell calls into, each through one narrow
// interface holding just the operations the shell uses. Every slot always
// holds an implementation: the real one where the subsystem exists (the
// settings store, the sound library, the race session, the race scene's
// resources), otherwise a stand-in that logs each call and answers as
// "nothing there" (no race, no mixer, no pads, a load that fails). The
// issue that builds a subsystem installs its implementation here and
// deletes the stand-in. Tests install recording fakes and put the previous
// set back. The online manager alone may be missing (see IKD_OnlineManager.h).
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
  IKD_SoundLibrary* sound;
  IKD_InputActions* input;
  IKD_LauncherSettings* launcher;
  IKD_GameDatabase* database;
  IKD_RaceSession* race;
  IKD_RaceScene* raceScene;
  IKD_MenuPlayer* menuPlayer;
  IKD_MenuScreens* menuScreens;
  IKD_RamDrive* ramDrive;
  IKD_VideoSystem* video;
  IKD_Menu2D* menu2D;
  IKD_GameApp* app = nullptr;
  IKD_OnlineServices* online = nullptr;
  // The online manager; the one slot that may stay null (no online play).
  IKD_OnlineManager* onlineManager = nullptr;
};

// The installed set.
SNeighbours& Neighbours();
// The default set: Setupbox for the settings store, stand-ins for the rest.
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
