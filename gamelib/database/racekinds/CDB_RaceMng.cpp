/*
 * Creates and owns the race kind objects and passes the steps of a race on to the one
 * GetCurrentRace picks from the database's game mode at the moment of the call. m_bRaceEvaluated
 * links those steps: EndCurrentRace and EvaluateCurrentRace set it, and Reset, RestartCurrentRace
 * and NextRace clear it. SetPilot and SetTeam keep rider and team in step through TeamFollowsPilot
 * and PilotFollowsTeam, while RestoreLastSelection and SerializeSelection write the fields
 * directly. Load turns keys into records at once, so the track, team and rider lists have to be
 * filled before it runs.
 */
#include "gamelib/database/racekinds/CDB_RaceMng.h"

#include "gamelib/database/racekinds/CDB_AttractMode.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"

namespace {
// The constructor publishes the manager here and the destructor withdraws it; the pointer owns
// nothing.
CDB_RaceMng* s_poRaceMng = nullptr;

CDB_PilotMng* RaceMngPilots() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poPilots : nullptr;
}
CDB_TeamMng* RaceMngTeams() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poTeams : nullptr;
}

// The first unlocked rider of the team in rider-list order, else its first
// rider; null when the team has none.
CDB_Pilot* PickTeamRider(const CDB_Team* team, bool* anyUnlocked = nullptr) {
  CDB_PilotMng* riders = RaceMngPilots();
  // Cleared before the early return, so the caller gets a defined answer even without a rider list
  // or a team.
  if (anyUnlocked) *anyUnlocked = false;
  if (!riders || !team) return nullptr;
  CDB_Pilot* first = nullptr;
  for (uint32_t i = 0; i < riders->GetCount(); ++i) {
    CDB_Pilot* p = riders->GetItem(i);
    if (p->m_poTeam != team) continue;
    if (!first) first = p;
    if (!p->m_bLocked) {
      if (anyUnlocked) *anyUnlocked = true;
      // Riders A (locked), B (unlocked) and C (unlocked) give B. If all three are locked, the loop
      // runs out and A is returned with the flag still false.
      return p;
    }
  }
  return first;
}

// The first team of the team list with an unlocked rider; null when none.
CDB_Team* FirstTeamWithUnlockedRider() {
  CDB_TeamMng* teams = RaceMngTeams();
  for (uint32_t i = 0; teams && i < teams->GetCount(); ++i) {
    bool unlocked = false;
    // The returned rider cannot decide this, because a fully locked team still yields its first
    // rider; only the flag tells the two cases apart.
    PickTeamRider(teams->GetItem(i), &unlocked);
    if (unlocked) return teams->GetItem(i);
  }
  return nullptr;
}
}  // namespace

CDB_RaceMng* CDB_RaceMng::Instance() { return s_poRaceMng; }

CDB_RaceMng::CDB_RaceMng() {
  // Published and registered before the kinds are built, so Instance() already answers inside
  // their constructors, although the kind pointers not yet assigned are still null.
  s_poRaceMng = this;
  DB::RegisterManager(DB::SLOT_RACE_SELECTION, this);
  m_poAttract = DB::New<CDB_AttractMode>(this);
  m_poQuickRace = DB::New<CDB_QuickRace>(this);
  m_poInstantRace = DB::New<CDB_InstantRace>(this);
  m_poTimeAttack = DB::New<CDB_TimeAttack>(this);
  m_poChallengeRace = DB::New<CDB_ChallengeRace>(this, false);
  m_poTutorialRace = DB::New<CDB_ChallengeRace>(this, true);
  m_poOLQuickRace = DB::New<CDB_OLQuickRace>(this);
  m_poWeekEnd = DB::New<CDB_WeekEndMng>(this);
  m_poChampionship = DB::New<CDB_Championship>(this);
  // Borrowed, not owned: it points at m_poWeekEnd or at the weekend inside the championship, so
  // the destructor does not delete it separately.
  m_poCurrentWeekEnd = m_poWeekEnd;
}

CDB_RaceMng::~CDB_RaceMng() {
  DB::Delete(m_poAttract);
  DB::Delete(m_poQuickRace);
  DB::Delete(m_poInstantRace);
  DB::Delete(m_poTimeAttack);
  DB::Delete(m_poChallengeRace);
  DB::Delete(m_poTutorialRace);
  DB::Delete(m_poOLQuickRace);
  DB::Delete(m_poWeekEnd);
  DB::Delete(m_poChampionship);
  DB::UnregisterManager(DB::SLOT_RACE_SELECTION, this);
  // If a later manager has replaced the pointer, its entry must survive the end of this one.
  if (s_poRaceMng == this) s_poRaceMng = nullptr;
}

// ---------------------------------------------------------------- race kinds

CDB_GenericRace* CDB_RaceMng::GetCurrentRace() const {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // Without a database the mode counts as GAMEMODE_NONE, which has no case here, so callers have
  // to expect null.
  switch (db ? db->m_eGameMode : DB::GAMEMODE_NONE) {
    case DB::QUICKRACE: return m_poQuickRace;
    case DB::TIMEATTACK: return m_poTimeAttack;
    case DB::CHALLENGE: return m_poChallengeRace;
    case DB::TUTORIAL: return m_poTutorialRace;
    case DB::ATTRACT: return m_poAttract;
    case DB::INSTANTRACE: return m_poInstantRace;
    // The running session's record: it builds the session's grid and
    // keeps its classification (the weekend itself before the first
    // session and after the last).
    case DB::WEEKEND: return m_poCurrentWeekEnd ? m_poCurrentWeekEnd->GetSessionRecord(db->m_eRaceSession) : nullptr;
    case DB::CHAMPIONSHIP: return m_poChampionship;
    case DB::ONLINE_QUICKRACE:
    case DB::ONLINE_CHAMPIONSHIP: return m_poOLQuickRace;
    default: return nullptr;
  }
}

CDB_ChallengeRace* CDB_RaceMng::GetChallengeRace() const {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db && db->m_eGameMode == DB::TUTORIAL ? m_poTutorialRace : m_poChallengeRace;
}

void CDB_RaceMng::Reset() {
  m_bRaceEvaluated = false;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  if (db && db->m_eGameMode == DB::ONLINE_CHAMPIONSHIP) {
    // GetCurrentRace answers m_poOLQuickRace for this mode too, so going on to the last line would
    // reset that kind instead of the online championship.
    if (db->m_poOLChampionship) db->m_poOLChampionship->Reset(false);
    return;
  }
  // Leaving a championship from inside one of its weekends ends the
  // championship too, so that the WEEKEND mode finds its own weekend again.
  if (db && db->m_eGameMode == DB::WEEKEND && IsChampionshipWeekend()) {
    // IsChampionshipWeekend is true only when m_poChampionship exists, so the pointer can be used
    // without a test.
    m_poChampionship->Reset();
    return;
  }
  if (CDB_GenericRace* race = GetCurrentRace()) race->Reset();
}

void CDB_RaceMng::EndCurrentRace(bool aborted) {
  if (CDB_GenericRace* race = GetCurrentRace()) {
    race->OnRaceEnd(aborted);
    // Set only when a kind has taken the end of the race. It turns a later EvaluateCurrentRace
    // into a no-op, so a finished race is not also counted as a retirement.
    m_bRaceEvaluated = true;
  }
}

void CDB_RaceMng::EvaluateCurrentRace() {
  if (IsCurrentRaceEvaluated()) return;
  // No null test here: IsCurrentRaceEvaluated also answers true when there is no current race, so
  // the return above has covered that case.
  GetCurrentRace()->OnRetire();
  m_bRaceEvaluated = true;
}

void CDB_RaceMng::RestartCurrentRace() {
  m_bRaceEvaluated = false;
  if (CDB_GenericRace* race = GetCurrentRace()) race->OnRestart();
}

void CDB_RaceMng::FinishCurrentRace() {
  if (CDB_GenericRace* race = GetCurrentRace()) race->Leave();
}

// Null selects the manager's own weekend, so UseChampionshipWeekend falls back to it when there is
// no championship.
void CDB_RaceMng::SetCurrentWeekend(CDB_WeekEndMng* weekend) { m_poCurrentWeekEnd = weekend ? weekend : m_poWeekEnd; }

void CDB_RaceMng::UseChampionshipWeekend() { SetCurrentWeekend(ChampionshipWeekEnd()); }

CDB_GenericRace* CDB_RaceMng::ChampionshipKind() const { return m_poChampionship; }
CDB_WeekEndMng* CDB_RaceMng::ChampionshipWeekEnd() const {
  return m_poChampionship ? &m_poChampionship->m_oWeekEnd : nullptr;
}

bool CDB_RaceMng::FindEventDate(const CDB_Track* track, CDB_Date* date, int32_t* weekday) const {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_ChampionshipEvent* e = db && db->m_poChampionshipEvents ? db->m_poChampionshipEvents->FindByTrack(track)
                                                                     : nullptr;
  // On false neither output is touched, so the caller's values stay as they were.
  if (!e || !date || !weekday) return false;
  *date = e->GetDate();
  *weekday = e->GetWeekday().m_iWeekday;
  return true;
}

void CDB_RaceMng::OnChampionshipSessionLeft() {
  if (m_poChampionship) m_poChampionship->Leave();
}

bool CDB_RaceMng::IsChampionshipWeekend() const {
  // Without the first test, two null pointers would compare equal and pass for a championship
  // weekend.
  return m_poCurrentWeekEnd && m_poCurrentWeekEnd == ChampionshipWeekEnd();
}

void CDB_RaceMng::NoteParametersBuilt(const CDB_Track* track, int32_t mode) {
  SDB_Key key = track ? track->m_oKey : SDB_Key("");
  // Building the same track and mode twice keeps the bike settings; changing either one resets
  // them. m_bBuiltOnce forces the first reset, because until then the remembered track and mode
  // are only initial values and prove nothing.
  if (!m_bBuiltOnce || !(key == m_oBuiltTrack) || mode != m_iBuiltMode) {
    CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
    if (db && db->m_poVehicleSettings) db->m_poVehicleSettings->ResetAllToDefaults();
  }
  m_bBuiltOnce = true;
  m_oBuiltTrack = key;
  m_iBuiltMode = mode;
}

// ---------------------------------------------------------------- selection

void CDB_RaceMng::SetPilot(CDB_Pilot* pilot) {
  // The rider kept in the end need not be the one passed in, since TeamFollowsPilot may replace a
  // locked rider and even change the team.
  m_poPilot = pilot;
  TeamFollowsPilot();
}

void CDB_RaceMng::SetTeam(CDB_Team* team) {
  m_poTeam = team;
  PilotFollowsTeam();
}

void CDB_RaceMng::TeamFollowsPilot() {
  // Clearing the rider leaves the team selected.
  if (!m_poPilot) return;
  m_poTeam = m_poPilot->m_poTeam;
  if (!m_poPilot->m_bLocked) return;
  bool unlocked = false;
  CDB_Pilot* pick = PickTeamRider(m_poTeam, &unlocked);
  if (!pick) return;  // a team without riders: nothing more changes
  // The rider's own team has only locked riders, so another team is tried. When no team has an
  // unlocked rider, the code falls through and keeps this team's first rider.
  if (!unlocked)
    if (CDB_Team* other = FirstTeamWithUnlockedRider()) {
      // This cannot loop: SetTeam calls PilotFollowsTeam, which never comes back here. The current
      // rider's team has no unlocked rider, so it differs from the new one and the rider really is
      // replaced.
      SetTeam(other);
      return;  // the rider has followed the new team
    }
  m_poPilot = pick;
}

void CDB_RaceMng::PilotFollowsTeam() {
  // A rider who already belongs to the team stays, locked or not. Otherwise PickTeamRider may
  // still give a locked rider when the team has no unlocked one.
  if (m_poPilot && m_poPilot->m_poTeam == m_poTeam) return;
  CDB_Pilot* pick = PickTeamRider(m_poTeam);
  if (!pick) {
    if (CDB_Team* other = FirstTeamWithUnlockedRider()) {
      // The team changes along with the rider, so a team without riders is not kept when another
      // can offer an unlocked one.
      m_poTeam = other;
      pick = PickTeamRider(other);
    }
  }
  // No team of the list has a rider to offer: the rider stays as it was.
  if (pick) m_poPilot = pick;
}

void CDB_RaceMng::SetOpponentsLevel(int32_t level) {
  const CDB_Options* options = CDB_Options::Instance();
  if (level < 0 || level >= CDB_Options::kLevels) level = ROOKIE;
  // The range test has to come first because level indexes the table here: -1 has already become
  // ROOKIE by now. Without options no lock is applied.
  if (options && options->m_aoLevels[level].m_bLocked) level = options->PreviousUnlockedLevel(level);
  m_uOpponentsLevel = static_cast<uint8_t>(level);
}

void CDB_RaceMng::StoreLastSelection() {
  // The opponents level is not part of the remembered selection, so RestoreLastSelection leaves it
  // as it is.
  m_poLastTrack = m_poTrack;
  m_poLastPilot = m_poPilot;
  m_poLastTeam = m_poTeam;
}

void CDB_RaceMng::RestoreLastSelection() {
  // Copied back directly, without SetPilot or SetTeam, so the locks are not looked at again and
  // the stored trio returns unchanged.
  m_poTrack = m_poLastTrack;
  m_poPilot = m_poLastPilot;
  m_poTeam = m_poLastTeam;
}

// ---------------------------------------------------------------- data

bool CDB_RaceMng::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"GlobalRaceSettings")) {
      ReadGlobalSettings(c);
      continue;
    }
    const struct {
      const char16_t* name;
      CDB_GenericRace* kind;
    } kinds[] = {{u"Attract", m_poAttract},
                 {u"QuickRace", m_poQuickRace},
                 {u"TimeAttack", m_poTimeAttack},
                 {u"Challenge", m_poChallengeRace},
                 {u"Tutorial", m_poTutorialRace},
                 {u"InstantRace", m_poInstantRace},
                 {u"OLQuickRace", m_poOLQuickRace},
                 {u"WeekEnd", m_poWeekEnd},
                 {u"Championship", ChampionshipKind()}};
    // An element whose name matches no entry is ignored, and a kind that does not exist is
    // skipped.
    for (const auto& k : kinds)
      if (k.kind && DB::NameIs(c, k.name)) k.kind->ReadXML(c);
  }
  DB::CloseDocument(doc);
  return true;
}

void CDB_RaceMng::ReadGlobalSettings(CKD_AbsXmlElement* element) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    const char16_t* key = DB::AttributeOrEmpty(c, u"key");
    SDB_Key id;
    id.Set(key);
    if (DB::NameIs(c, u"Track")) {
      m_poTrack = db && db->m_poTracks ? db->m_poTracks->FindById(id) : nullptr;
    } else if (DB::NameIs(c, u"Team")) {
      m_poTeam = db && db->m_poTeams ? db->m_poTeams->FindById(id) : nullptr;
      // Of Team and Pilot, the element that comes later in the file leads. With Team first there
      // is no rider yet to adjust, and the Pilot element then moves the team; in the other order
      // the rider is moved.
      if (m_poPilot) PilotFollowsTeam();
    } else if (DB::NameIs(c, u"Pilot")) {
      m_poPilot = db && db->m_poPilots ? db->m_poPilots->FindById(id) : nullptr;
      if (m_poTeam) TeamFollowsPilot();
    } else if (DB::NameIs(c, u"OpponentsLevel")) {
      int32_t level = ROOKIE;
      if (!DB::FindEnumWord(DB::kOpponentsLevelWords, key, &level)) level = ROOKIE;
      // Stored without SetOpponentsLevel, so the locks in the options do not change the default
      // level.
      m_uOpponentsLevel = static_cast<uint8_t>(level);
    }
  }
  // Makes the defaults the remembered selection too, so a restore before any other store returns
  // to them.
  StoreLastSelection();
}

// ---------------------------------------------------------------- saves

void CDB_RaceMng::Serialize(uint16_t id) {
  if (id == 48 || id == 80) {
    SerializeObj(m_poTimeAttack, id);
  } else if (id == 1 || id == 2) {
    // The weekend or the championship walk comes first, then the selection.
    if (id == 1)
      SerializeObj(m_poCurrentWeekEnd, id);
    else
      SerializeObj(ChampionshipKind(), id);
    SerializeSelection();
    // The loaded weekend took its participants before the selection came.
    if (IsWriting() && m_poCurrentWeekEnd && m_poCurrentWeekEnd->HasSessions()) m_poCurrentWeekEnd->RebuildParticipants();
  }
}

void CDB_RaceMng::SerializeSelection() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // No selection is saved as the empty key, which the check after loading accepts as null.
  int32_t track = m_poTrack ? m_poTrack->m_oKey.m_iKey : SDB_Key("").m_iKey;
  int32_t pilot = m_poPilot ? m_poPilot->m_oKey.m_iKey : SDB_Key("").m_iKey;
  uint8_t level = m_uOpponentsLevel;
  SerializeGInt32(&track);
  SerializeGInt32(&pilot);
  SerializeGUInt8(&level);
  // IsWriting() is true on the pass that fills the objects from a save. On the other pass the
  // three locals have been handed over and nothing may change.
  if (!IsWriting()) return;
  // A save naming a track or rider the lists do not hold, or a level no
  // table has, is not this game's: it fails and the selection stays.
  CDB_Track* t = db && db->m_poTracks ? db->m_poTracks->FindById(SDB_Key(track)) : nullptr;
  CDB_Pilot* p = db && db->m_poPilots ? db->m_poPilots->FindById(SDB_Key(pilot)) : nullptr;
  // Null is accepted only for the empty key, and level 3 passes while 4 fails. All three values
  // are checked before the first assignment, so a bad save cannot leave half a selection.
  if ((!t && !(SDB_Key(track) == SDB_Key(""))) || (!p && !(SDB_Key(pilot) == SDB_Key(""))) || level > LEGEND) {
    FailPass();
    return;
  }
  m_poTrack = t;
  m_poPilot = p;
  // The team is not in the save; it is derived from the rider. Assigning the fields directly also
  // keeps a saved rider who is locked now.
  m_poTeam = p ? p->m_poTeam : nullptr;
  m_uOpponentsLevel = level;
  StoreLastSelection();
}
