// CVOS_GameModel: the game-flow controller's small model. It owns the game
// settings, keeps the start-up state the boot states consult, and answers,
// for the game database's current game mode and race session, which menu
// movie each in-race page uses (starting grid, overprint, end of race,
// change of scene, race results, pit box, the track's own page). The
// overprint-opening state calls the getters one after another; null means
// no page.
#pragma once

#include <cstdint>

#include "libs/genericlib/IObject.h"

class CVOSSettings;

enum EKD_StartupState : int32_t { EKD_Boot = 0 };

class CVOS_GameModel : public IObject {
 public:
  static constexpr unsigned kTrackFileSize = 33;

  // Game modes of the database.
  enum EGameMode : int32_t {
    eMode_None = 0,
    eMode_QuickRace = 1,
    eMode_TimeAttack = 2,
    eMode_Weekend = 3,
    eMode_Championship = 4,
    eMode_Multiplayer = 5,
    eMode_Challenge = 6,
    eMode_Tutorial = 7,
    eMode_Attract = 8,
    eMode_InstantRace = 9,
    eMode_OnlineQuickRace = 10,
    eMode_OnlineChampionship = 11,
  };

  CVOS_GameModel();
  ~CVOS_GameModel() override;

  CVOSSettings* GetSettings() const { return m_poSettings; }
  // The first call initialises the devices from the settings; later calls apply them.
  void ApplySettings();

  // Stores the state in every case; 0 or below and above 2 are reported.
  void SetStartupState(int32_t state);
  int32_t GetStartupState() const { return m_eStartupState; }

  const char* GetGridFile();
  const char* GetGOLayout(int flag);
  const char* GetEndRaceFile(int flag);
  const char* GetChangeSceneFile(int index);
  const char* GetRaceResultFile(int flag);
  const char* GetBoxFile();
  // "Menu\<page name>.mwf" of the current track for index 0; null for the
  // attract mode, another index, no track or a page name that does not fit.
  const char* GetTrackMenuFile(int index);

  uint8_t m_bQuickRaceDestroyed = 0;
  uint8_t m_bChallengeDisplay = 1;

 private:
  const char* OnlineResultFile();

  int32_t m_eStartupState = EKD_Boot;
  char m_aszTrackFile[2][kTrackFileSize] = {};
  CVOSSettings* m_poSettings = nullptr;
  bool m_bDevicesInitialised = false;
};
