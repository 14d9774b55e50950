// CDB_QRBDatabase: the game's data model in one object. It owns one manager
// per kind of game data, creates them all at application start, fills them
// from the XML databases under "Data\" in a fixed order during the boot
// states, holds the current game mode and race session, and is the data
// object of every save slot: its member walk, by save category, nests the
// walks of the managers that category carries.
//
// Managers are created, loaded, walked and destroyed in fixed orders (see
// the .cpp). A member whose class a later part of the database brings stays
// null until then, and every order skips a null member exactly as it skips
// one whose allocation failed.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/files/saves/SaveObj.h"

class CDB_GameConfig;
class CDB_HumanPilot;
class CDB_PilotMng;
class CDB_TrackMng;
class CDB_VehicleSettingsMng;
class CDB_VehicleMng;
class CDB_TeamMng;
class CDB_RaceMng;
class CDB_Options;
class CDB_ChallengeMng;
class CDB_ChampionshipEventList;
class CDB_AwardMng;
class CDB_RaceAdviceCategoryList;
class CDB_CheatList;
class CDB_GhostStaffList;
class CDB_VirtualShop;
class CDB_LoadingSet;
class DB_AchievementMng;
class CDB_OLChampionship;
class CDB_ELOMng;
class CDB_TechnicalMeetingTree;
class CDB_BikeSettingsTips;
class IKD_SaveHeaderSource;

class CDB_QRBDatabase : public CKD_SaveObj {
 public:
  static constexpr uint32_t kSaveVersion = 1;
  static constexpr int kPlayerRiders = 4;

  // Creates the database and its managers and publishes the instance
  // (nothing new when one exists). Null when the database itself cannot be
  // allocated.
  static CDB_QRBDatabase* Create();
  // Tears everything down in the teardown order; nothing without an instance.
  static void Destroy();
  static CDB_QRBDatabase* Instance() { return s_poInstance; }
  // How many databases have been torn down: a holder of record pointers
  // notes it when it takes them and trusts them only while it is the same.
  static uint32_t GetTeardowns() { return s_uTeardowns; }

  // The three load entry points: the configuration right after Create, the
  // tracks in the first boot state, everything else in the second.
  bool LoadGameConfig();
  bool LoadTracks();
  void Load();
  using CKD_SaveObj::Load;  // the save image form
  // "Data\DB_PlayerData.xml": every "HumanPilot" into all four player riders.
  bool LoadPlayerData(const char* path);

  // Sets the mode; the session becomes 1 for WEEKEND and 0 otherwise. Mode
  // 0 first resets the race kind of the mode still in force and empties the
  // pending advices. True for WEEKEND.
  bool SetGameMode(int32_t mode);
  void ClearGameMode() { SetGameMode(DB::GAMEMODE_NONE); }
  CDB_ChallengeMng* GetChallengeMng() const;
  bool IsTutorialMode() const { return m_eGameMode == DB::TUTORIAL; }

  // The game shell's settings object, walked second in the profile; the
  // shell installs it (null: the profile walks none).
  void SetSettingsObject(CKD_SaveObj* settings) { m_poSettings = settings; }
  CKD_SaveObj* GetSettingsObject() const { return m_poSettings; }

  void Serialize(uint16_t id) override;

  // Fields, in the order the rest of the game knows them.
  CDB_GameConfig* m_poGameConfig = nullptr;
  CDB_HumanPilot* m_poPlayerData = nullptr;  // the four player riders (kPlayerRiders)
  CDB_PilotMng* m_poPilots = nullptr;
  CDB_TrackMng* m_poTracks = nullptr;
  CDB_VehicleSettingsMng* m_poVehicleSettings = nullptr;
  CDB_VehicleMng* m_poVehicles = nullptr;
  CDB_TeamMng* m_poTeams = nullptr;
  CDB_RaceMng* m_poRaceMng = nullptr;
  CDB_Options* m_poOptions = nullptr;
  CDB_ChallengeMng* m_poChallenges = nullptr;
  CDB_ChallengeMng* m_poTutorial = nullptr;
  CDB_ChampionshipEventList* m_poChampionshipEvents = nullptr;
  CDB_AwardMng* m_poAwards = nullptr;
  CDB_RaceAdviceCategoryList* m_poAdviceCategories = nullptr;
  CDB_CheatList* m_poCheats = nullptr;
  CDB_GhostStaffList* m_poStaffGhosts = nullptr;
  CDB_VirtualShop* m_poShop = nullptr;
  CDB_BikeSettingsTips* m_poTips = nullptr;  // the technical meeting's information page
  CDB_LoadingSet* m_poLoadings = nullptr;
  DB_AchievementMng* m_poAchievements = nullptr;
  CDB_OLChampionship* m_poOLChampionship = nullptr;
  CDB_ELOMng* m_poELO = nullptr;  // shared singleton, never destroyed here
  CDB_TechnicalMeetingTree* m_poTechnicalMeeting = nullptr;
  int32_t m_eGameMode = DB::GAMEMODE_NONE;
  int32_t m_eRaceSession = DB::SESSION_NONE;

 // Built only through Create and torn down only through Destroy.
  CDB_QRBDatabase() = default;
  ~CDB_QRBDatabase() override;
  CDB_QRBDatabase(const CDB_QRBDatabase&) = delete;
  CDB_QRBDatabase& operator=(const CDB_QRBDatabase&) = delete;

 private:
  struct SLoadStep;
  static const SLoadStep kLoadOrder[];

  void CreateManagers();
  void DestroyManagers();
  void LinkBikePhysics();

  CKD_SaveObj* m_poSettings = nullptr;
  IKD_SaveHeaderSource* m_poHeaderSource = nullptr;

  static CDB_QRBDatabase* s_poInstance;
  static uint32_t s_uTeardowns;
};
