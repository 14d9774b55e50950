/*
 * Holds the process-wide set of subsystem pointers that the shell reaches through Neighbours().
 * The set starts as the defaults, and installing a new one overwrites it slot by slot, so
 * references already taken to it see the change.
 */
#include "gamelib/shell/adapters/ShellNeighbours.h"

#include "gamelib/shell/adapters/CKD_LauncherSettingsAdapter.h"
#include "gamelib/shell/adapters/CKD_RaceSceneAdapter.h"
#include "gamelib/shell/adapters/CKD_RaceSessionAdapter.h"
#include "gamelib/shell/adapters/CKD_RamDriveAdapter.h"
#include "gamelib/shell/adapters/CKD_SoundLibraryAdapter.h"

namespace Shell {

SNeighbours DefaultNeighbours() {
  SNeighbours d{};
  d.sound = CKD_SoundLibraryAdapter::Instance();
  d.launcher = CKD_LauncherSettingsAdapter::Instance();
  d.race = CKD_RaceSessionAdapter::Instance();
  d.raceScene = CKD_RaceSceneAdapter::Instance();
  d.ramDrive = CKD_RamDriveAdapter::Instance();
  return d;
}

SNeighbours& Neighbours() {
  static SNeighbours installed = DefaultNeighbours();
  return installed;
}

// Empty members fall back to the defaults, not to the set installed before. Installing a set with
// only input filled in gives race its adapter again and turns database to null, as the defaults
// have none.
void InstallNeighbours(const SNeighbours& n) {
  const SNeighbours d = DefaultNeighbours();
  SNeighbours& i = Neighbours();
  i.sound = n.sound ? n.sound : d.sound;
  i.input = n.input ? n.input : d.input;
  i.launcher = n.launcher ? n.launcher : d.launcher;
  i.database = n.database ? n.database : d.database;
  i.race = n.race ? n.race : d.race;
  i.raceScene = n.raceScene ? n.raceScene : d.raceScene;
  i.menuPlayer = n.menuPlayer ? n.menuPlayer : d.menuPlayer;
  i.menuScreens = n.menuScreens ? n.menuScreens : d.menuScreens;
  i.ramDrive = n.ramDrive ? n.ramDrive : d.ramDrive;
  i.video = n.video ? n.video : d.video;
  i.menu2D = n.menu2D ? n.menu2D : d.menu2D;
  i.app = n.app ? n.app : d.app;
  i.online = n.online ? n.online : d.online;
  // Without an online manager the online menu stays closed.
  i.onlineManager = n.onlineManager;
}

}  // namespace Shell
