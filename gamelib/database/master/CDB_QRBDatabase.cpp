#include "gamelib/database/master/CDB_QRBDatabase.h"

#include "gamelib/database/unlocks/CDB_AwardMng.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/unlocks/CDB_CheatList.h"
#include "gamelib/database/online/CDB_ELOMng.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/telemetry/CVOS_ReplayInfo.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/master/CDB_LoadingSet.h"
#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/weekend/CDB_RaceAdviceCategoryList.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/files/saves/SaveHeaderSource.h"
#include "gamelib/files/saves/SlotMng.h"
#include "libs/physics/ParameterSet.h"

CDB_QRBDatabase* CDB_QRBDatabase::s_poInstance = nullptr;
uint32_t CDB_QRBDatabase::s_uTeardowns = 0;

namespace {

// The save-header lookups of the database. Ids are record keys. Names answer
// from the track, rider and team lists, the telemetry and bike-settings
// stamps from the race selection, the ghost stamp from the current ghost;
// the other stamps answer false until their sources exist: the weekend and
// championship stamps the weekend.
class CDB_SaveHeaderSource : public IKD_SaveHeaderSource {
 public:
  // The training ghost: the current ghost's track, rider, weather and lap.
  bool GetGhostStamp(SKD_GhostStamp* stamp) override {
    IKD_GhostSide* ghosts = KD_GetGhostSide();
    const CVOS_ReplayInfo* ghost = ghosts ? ghosts->GetCurrentGhost() : nullptr;
    if (!ghost || !stamp) return false;
    stamp->trackId = ghost->m_iTrackKey;
    stamp->riderId = ghost->m_iPilotKey;
    stamp->flag = ghost->m_bWet;
    stamp->lapTime = ghost->GetLapTime();
    return true;
  }
  // A bike set-up saved in the garage: the selected track and team and the
  // current race's weather.
  bool GetBikeSettingsStamp(SKD_BikeSettingsStamp* stamp) override {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    const CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
    if (!races || !stamp) return false;
    stamp->trackId = races->m_poTrack ? races->m_poTrack->m_oKey.m_iKey : 0;
    stamp->teamId = races->m_poTeam ? races->m_poTeam->m_oKey.m_iKey : 0;
    const CDB_GenericRace* race = races->GetCurrentRace();
    stamp->weather = race ? race->GetWeather(db->m_eRaceSession) : 0;
    return true;
  }
  // Telemetry: the race manager's selection and the weather of the race
  // kind in use for the session.
  bool GetTelemetryStamp(SKD_TelemetryStamp* stamp) override {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    const CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
    if (!races || !stamp) return false;
    stamp->trackId = races->m_poTrack ? races->m_poTrack->m_oKey.m_iKey : 0;
    stamp->riderId = races->m_poPilot ? races->m_poPilot->m_oKey.m_iKey : 0;
    stamp->teamId = races->m_poTeam ? races->m_poTeam->m_oKey.m_iKey : 0;
    const CDB_GenericRace* race = races->GetCurrentRace();
    stamp->weather = race ? race->GetWeather(db->m_eRaceSession) : 0;
    return true;
  }
  // A weekend: the selection, the opponents level, the session and its
  // weather.
  bool GetWeekEndStamp(SKD_WeekEndStamp* stamp) override {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    const CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
    if (!races || !stamp) return false;
    stamp->trackId = races->m_poTrack ? races->m_poTrack->m_oKey.m_iKey : 0;
    stamp->riderId = races->m_poPilot ? races->m_poPilot->m_oKey.m_iKey : 0;
    stamp->teamId = races->m_poTeam ? races->m_poTeam->m_oKey.m_iKey : 0;
    stamp->riderLevel = races->m_uOpponentsLevel;
    stamp->raceSession = db->m_eRaceSession;
    const CDB_WeekEndMng* weekend = races->GetCurrentWeekEnd();
    stamp->weather = weekend ? weekend->GetCurrentSessionWeather() : 0;
    return true;
  }
  // A championship: the selection, the first three of the standings, the
  // current event, the opponents level, the session and the player's points.
  bool GetChampStamp(SKD_ChampStamp* stamp) override {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    const CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
    const CDB_Championship* c = races ? races->m_poChampionship : nullptr;
    if (!c || !stamp) return false;
    stamp->trackId = races->m_poTrack ? races->m_poTrack->m_oKey.m_iKey : 0;
    stamp->riderId = races->m_poPilot ? races->m_poPilot->m_oKey.m_iKey : 0;
    stamp->teamId = races->m_poTeam ? races->m_poTeam->m_oKey.m_iKey : 0;
    for (uint32_t i = 0; i < 3; ++i) {
      const CDB_Pilot* p = c->GetPilotAtPosition(i);
      stamp->topRiders[i] = p ? p->m_oKey.m_iKey : 0;
    }
    const CDB_ChampionshipEvent* e =
        db->m_poChampionshipEvents ? db->m_poChampionshipEvents->GetItem(c->m_uEventIndex) : nullptr;
    stamp->eventId = e ? e->m_oKey.m_iKey : 0;
    stamp->riderLevel = races->m_uOpponentsLevel;
    stamp->raceSession = db->m_eRaceSession;
    stamp->score = races->m_poPilot ? static_cast<int32_t>(c->GetPilotPoints(races->m_poPilot->m_oKey)) : 0;
    return true;
  }
  bool SetTrackName(int32_t id, CKD_SlotText* text) override {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    const CDB_Track* t = db && db->m_poTracks ? db->m_poTracks->FindById(SDB_Key(id)) : nullptr;
    return Put(t ? &t->m_oTitle : nullptr, text);
  }
  bool SetRiderName(int32_t id, CKD_SlotText* text) override {
    const CDB_Pilot* p = Rider(id);
    return Put(p ? &p->m_oMenu.m_oTexts : nullptr, text);
  }
  bool SetTeamName(int32_t id, CKD_SlotText* text) override {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    const CDB_Team* t = db && db->m_poTeams ? db->m_poTeams->FindById(SDB_Key(id)) : nullptr;
    return Put(t ? &t->m_oTexts : nullptr, text);
  }
  bool SetRiderTeamName(int32_t id, CKD_SlotText* text) override {
    const CDB_Pilot* p = Rider(id);
    return Put(p && p->m_poTeam ? &p->m_poTeam->m_oTexts : nullptr, text);
  }
  bool SetRiderBikeName(int32_t id, CKD_SlotText* text) override {
    const CDB_Pilot* p = Rider(id);
    const CDB_Vehicle* bike = p && p->m_poTeam ? p->m_poTeam->m_poVehicle : nullptr;
    return Put(bike ? &bike->m_oTexts : nullptr, text);
  }
  // The event's menu text and its date as day/month/year ("EMPTY_STRING"
  // when the event carries no date).
  bool SetChampEvent(int32_t id, CKD_SlotText* name, CKD_SlotText* date) override {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    const CDB_ChampionshipEvent* e =
        db && db->m_poChampionshipEvents ? db->m_poChampionshipEvents->FindById(SDB_Key(id)) : nullptr;
    if (!Put(e ? &e->GetMenuText() : nullptr, name)) return false;
    if (date) {
      const CDB_Date d = e->GetDate();
      if (d.IsUnset())
        date->SetId("EMPTY_STRING", 1);
      else
        date->FormatDate(d.m_uDay, d.m_uMonth, d.m_uYear, 0xE0);
    }
    return true;
  }

 private:
  static const CDB_Pilot* Rider(int32_t id) {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    return db && db->m_poPilots ? db->m_poPilots->FindById(SDB_Key(id)) : nullptr;
  }
  static bool Put(const CDB_TextEntry* entry, CKD_SlotText* text) {
    if (!entry || !text) return false;
    text->SetDbText(entry->m_uRow, static_cast<uint32_t>(entry->m_iEntry), 0);
    return true;
  }
};

}  // namespace

// ---------------------------------------------------------------- load order
//
// The master loader's steps, strictly in this order: later lists resolve
// keys against earlier ones (race settings against tracks, teams and riders;
// the physics link against the configuration and the teams). A step without
// a loader belongs to a manager a later part brings; it is skipped like a
// file that cannot be read. No failing step stops the order.

struct CDB_QRBDatabase::SLoadStep {
  const char* path;
  bool (*load)(CDB_QRBDatabase& db, const char* path);
};

namespace {
template <class M>
bool LoadInto(M* manager, const char* path) {
  return manager && manager->Load(path);
}
}  // namespace

const CDB_QRBDatabase::SLoadStep CDB_QRBDatabase::kLoadOrder[] = {
    {"Data\\DB_Vehicles.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poVehicles, p); }},
    {"Data\\DB_VehiclesSettings.xml",
     [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poVehicleSettings, p); }},
    {"Data\\DB_Teams.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poTeams, p); }},
    {"Data\\DB_Pilots.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poPilots, p); }},
    {"Data\\DB_Options.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poOptions, p); }},
    {"Data\\DB_Races.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poRaceMng, p); }},
    {"Data\\DB_Challenges.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poChallenges, p); }},
    {"Data\\DB_Tutorial.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poTutorial, p); }},
    {"Data\\DB_Championship.xml",
     [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poChampionshipEvents, p); }},
    // Riders are read before the decks exist: once the awards are in, the
    // locked riders that belong to a deck are offered to it again.
    {"Data\\DB_Awards.xml",
     [](CDB_QRBDatabase& db, const char* p) {
       bool ok = LoadInto(db.m_poAwards, p);
       if (ok && db.m_poPilots) db.m_poPilots->RegisterDeckItems();
       return ok;
     }},
    {"Data\\DB_Advices.xml",
     [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poAdviceCategories, p); }},
    {"Data\\DB_VirtualShop.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poShop, p); }},
    {"Data\\DB_PlayerData.xml", [](CDB_QRBDatabase& db, const char* p) { return db.LoadPlayerData(p); }},
    {"Data\\DB_Cheats.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poCheats, p); }},
    {"Data\\DB_GhostStaff.xml",
     [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poStaffGhosts, p); }},
    {"Data\\DB_Loadings.xml", [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poLoadings, p); }},
    {nullptr, [](CDB_QRBDatabase& db, const char*) { return db.LinkBikePhysics(), true; }},
    {"Data\\DB_Achievements.xml",
     [](CDB_QRBDatabase& db, const char* p) { return LoadInto(db.m_poAchievements, p); }},
    {nullptr, nullptr},
};

// ---------------------------------------------------------------- lifetime

CDB_QRBDatabase* CDB_QRBDatabase::Create() {
  if (s_poInstance) return s_poInstance;
  s_poInstance = DB::New<CDB_QRBDatabase>();
  if (!s_poInstance) return nullptr;
  s_poInstance->CreateManagers();
  CKD_SaveMngBase::SetMasterDataObject(s_poInstance);
  s_poInstance->m_poHeaderSource = DB::New<CDB_SaveHeaderSource>();
  if (s_poInstance->m_poHeaderSource) KD_SetSaveHeaderSource(s_poInstance->m_poHeaderSource);
  return s_poInstance;
}

void CDB_QRBDatabase::CreateManagers() {
  // Creation order: tracks, bike settings, bikes, teams and riders after
  // the configuration; the race manager before the options; tips,
  // challenges, tutorial and championship events before the awards;
  // achievements, advice categories, shop, cheats, staff ghosts, player
  // data, loading screens and the online championship after them. A failed
  // allocation leaves its member null and the creation goes on.
  m_poGameConfig = DB::New<CDB_GameConfig>();
  m_poTracks = DB::New<CDB_TrackMng>();
  m_poVehicleSettings = DB::New<CDB_VehicleSettingsMng>();
  m_poVehicles = DB::New<CDB_VehicleMng>();
  m_poTeams = DB::New<CDB_TeamMng>();
  m_poPilots = DB::New<CDB_PilotMng>();
  m_poRaceMng = DB::New<CDB_RaceMng>();
  m_poOptions = DB::New<CDB_Options>();
  m_poTips = DB::New<CDB_BikeSettingsTips>();
  m_poChallenges = DB::New<CDB_ChallengeMng>();
  m_poTutorial = DB::New<CDB_ChallengeMng>();
  m_poChampionshipEvents = DB::New<CDB_ChampionshipEventList>();
  m_poAwards = DB::New<CDB_AwardMng>();
  m_poAchievements = DB::New<DB_AchievementMng>();
  m_poAdviceCategories = DB::New<CDB_RaceAdviceCategoryList>();
  CDB_RaceAdviceMng::GetInstance();
  m_poShop = DB::New<CDB_VirtualShop>();
  m_poCheats = DB::New<CDB_CheatList>();
  m_poStaffGhosts = DB::New<CDB_GhostStaffList>();
  m_poPlayerData = DB::NewArray<CDB_HumanPilot>(kPlayerRiders);
  m_poLoadings = DB::New<CDB_LoadingSet>();
  m_poOLChampionship = DB::New<CDB_OLChampionship>();
  // The shared singletons: the rating parameters (kept for the whole run)
  // and the technical-meeting tree.
  m_poELO = CDB_ELOMng::GetInstance();
  m_poTechnicalMeeting = CDB_TechnicalMeetingTree::GetInstance();
}

void CDB_QRBDatabase::Destroy() {
  CDB_QRBDatabase* db = s_poInstance;
  if (!db) return;
  // The telemetry laps outlive the database; their track and rider do not.
  CDB_TelemetryMng::ForgetDatabaseRecords();
  ++s_uTeardowns;
  db->DestroyManagers();
  if (KD_GetSaveHeaderSource() == db->m_poHeaderSource) KD_SetSaveHeaderSource(nullptr);
  DB::Delete(db->m_poHeaderSource);
  if (CKD_SaveMngBase::GetMasterDataObject() == db) CKD_SaveMngBase::SetMasterDataObject(nullptr);
  s_poInstance = nullptr;
  DB::Delete(db);
}

void CDB_QRBDatabase::DestroyManagers() {
  // Teardown order: track list, bike settings, bikes, teams, riders, race
  // manager, options, challenges, tutorial, championship events, awards,
  // achievements, advice categories, shop, cheats, staff ghosts, game
  // configuration, player data, loading screens, online championship, then
  // the technical-meeting tree. The rating parameters stay.
  DB::Delete(m_poTracks);
  DB::Delete(m_poVehicleSettings);
  DB::Delete(m_poVehicles);
  DB::Delete(m_poTeams);
  DB::Delete(m_poPilots);
  DB::Delete(m_poRaceMng);
  DB::Delete(m_poOptions);
  DB::Delete(m_poTips);
  DB::Delete(m_poChallenges);
  DB::Delete(m_poTutorial);
  DB::Delete(m_poChampionshipEvents);
  DB::Delete(m_poAwards);
  DB::Delete(m_poAchievements);
  DB::Delete(m_poAdviceCategories);
  DB::Delete(m_poShop);
  DB::Delete(m_poCheats);
  DB::Delete(m_poStaffGhosts);
  DB::Delete(m_poGameConfig);
  DB::DeleteArray(m_poPlayerData);
  DB::Delete(m_poLoadings);
  DB::Delete(m_poOLChampionship);
  CDB_TechnicalMeetingTree::DestroyInstance();
  m_poTechnicalMeeting = nullptr;
}

CDB_QRBDatabase::~CDB_QRBDatabase() = default;

// ---------------------------------------------------------------- loading

bool CDB_QRBDatabase::LoadGameConfig() { return m_poGameConfig && m_poGameConfig->Load("Data\\DB_GameConfig.xml"); }

bool CDB_QRBDatabase::LoadTracks() { return m_poTracks && m_poTracks->Load("Data\\DB_Tracks.xml"); }

bool CDB_QRBDatabase::LoadPlayerData(const char* path) {
  if (!m_poPlayerData) return false;
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  // Every "HumanPilot" is read into all four player riders: they start alike
  // and the last element wins.
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c))
    if (DB::NameIs(c, u"HumanPilot"))
      for (int i = 0; i < kPlayerRiders; ++i) m_poPlayerData[i].Read(c);
  DB::CloseDocument(doc);
  return true;
}

void CDB_QRBDatabase::Load() {
  for (const SLoadStep* step = kLoadOrder; step->path || step->load; ++step)
    if (step->load) step->load(*this, step->path);
}

void CDB_QRBDatabase::LinkBikePhysics() {
  // For the AI folder, then the human folder, every team with a physics
  // name loads its parameter set over the folder's default set.
  if (!m_poGameConfig || !m_poTeams) return;
  Physics::ParameterLibrary* library = Physics::GetParameterLibrary();
  for (const char* folder : {m_poGameConfig->AIPath, m_poGameConfig->HumanPath}) {
    if (!folder) continue;
    char defaultPath[260], bikePath[260];
    if (!Physics::ParameterLibrary::MakeDefaultPath(folder, defaultPath)) continue;
    library->GetDefaultSet(defaultPath, false);
    for (uint32_t i = 0; i < m_poTeams->GetCount(); ++i) {
      const CDB_Team* team = m_poTeams->GetItem(i);
      if (!team->m_pcPhysicsName || !team->m_pcPhysicsName[0]) continue;
      if (Physics::ParameterLibrary::MakeBikePath(team->m_pcPhysicsName, folder, bikePath))
        library->GetParameterSet(defaultPath, bikePath, false);
    }
  }
}

// ---------------------------------------------------------------- game mode

bool CDB_QRBDatabase::SetGameMode(int32_t mode) {
  if (mode == DB::GAMEMODE_NONE) {
    // The race kind of the mode still in force is reset first, while
    // m_eGameMode still names that mode; then the pending advices go.
    if (m_poRaceMng) m_poRaceMng->Reset();
    if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing()) advices->Clear();
  }
  m_eGameMode = mode;
  m_eRaceSession = mode == DB::WEEKEND ? DB::SESSION_START : DB::SESSION_NONE;
  return mode == DB::WEEKEND;
}

CDB_ChallengeMng* CDB_QRBDatabase::GetChallengeMng() const {
  return m_eGameMode == DB::TUTORIAL ? m_poTutorial : m_poChallenges;
}

// ---------------------------------------------------------------- member walk

void CDB_QRBDatabase::Serialize(uint16_t id) {
  // The version word tells a save of this layout; any other fails the load.
  auto version = [] {
    uint32_t v = kSaveVersion;
    SerializeGUInt32(&v);
    if (IsWriting() && v != kSaveVersion) FailPass();
  };
  if (id == 0) {
    // The profile: options, the shell's settings, track records, awards,
    // challenges, tutorial, achievements, then the sixteen cups.
    version();
    SerializeObj(m_poOptions, 0);
    SerializeObj(m_poSettings, 0);
    SerializeObj(m_poTracks, 0);
    SerializeObj(m_poAwards, 0);
    SerializeObj(m_poChallenges, 0);
    SerializeObj(m_poTutorial, 0);
    SerializeObj(m_poAchievements, 0);
    SerializeObj(m_poShop ? &m_poShop->m_oCups : nullptr, 0);
  } else if (id == 1 || id == 2) {
    // A weekend or championship save: mode and session, then the race
    // manager's walk with the same category.
    version();
    int32_t mode = m_eGameMode, session = m_eRaceSession;
    SerializeGInt32(&mode);
    SerializeGInt32(&session);
    if (IsWriting()) {
      // Values no game mode or session has would index the game's tables.
      if (mode < DB::GAMEMODE_NONE || mode > DB::ONLINE_CHAMPIONSHIP || session < DB::SESSION_NONE ||
          session > DB::SESSION_END) {
        FailPass();
        return;
      }
      m_eGameMode = mode;
      m_eRaceSession = session;
    }
    SerializeObj(m_poRaceMng, id);
  } else if (id == 48 || id == 80) {
    // Training ghosts: the race manager's walk with the category.
    SerializeObj(m_poRaceMng, id);
  } else if (id & 0x100) {
    // Bike settings (tested before the telemetry bit): version, then the
    // bike settings' walk.
    version();
    SerializeObj(m_poVehicleSettings, id);
  } else if (id & 8) {
    // Telemetry: the telemetry laps' walk.
    SerializeObj(CDB_TelemetryMng::GetInstance(), id);
  }
}
