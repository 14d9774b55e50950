// Stand-ins for the subsystems not built yet. Each logs its calls (once per
// operation, so a call made every frame does not flood the log) and answers
// as the subsystem would with nothing there: no mixer, no pads, no
// database records (game mode 0), loads that fail.
#pragma once

#include "gamelib/shell/adapters/ShellNeighbours.h"

namespace Shell {

IKD_InputActions* StandInInputActions();
IKD_GameDatabase* StandInGameDatabase();
IKD_MenuPlayer* StandInMenuPlayer();
IKD_MenuScreens* StandInMenuScreens();
IKD_VideoSystem* StandInVideoSystem();
IKD_Menu2D* StandInMenu2D();
IKD_GameApp* StandInGameApp();
IKD_OnlineServices* StandInOnlineServices();
// The settings store's real getters.
IKD_LauncherSettings* SetupboxLauncherSettings();

}  // namespace Shell
