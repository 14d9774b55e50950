/*
 * Owns the achievements, gathers the facts of a finished race into m_oSummary and tests the
 * achievements against it. CollectRaceSummary replaces the whole summary, so SetChampionshipFlags
 * and CollectRaceMeasures have to run after it, and EvaluateAll after them. CollectAchieved then
 * lists the ids of reached goals that are marked for reporting. Special events skip the summary
 * and go straight to the achievements.
 */
#include "gamelib/database/unlocks/DB_AchievementMng.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/unlocks/CDB_ShopCups.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/options/CKD_OptionsRealism.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/unlocks/DB_ComposedAchievement.h"
#include "gamelib/database/unlocks/DB_SimpleAchievement.h"
#include "gamelib/database/unlocks/DB_SpecialAchievement.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/roster/SKD_TrackRecord.h"

namespace {
DB_AchievementMng* s_poAchievementMng = nullptr;

// The file positions a race left early still evaluates.
constexpr uint32_t kRestrictedPositions[] = {28, 31, 39, 40, 43, 44};
}  // namespace

DB_AchievementMng* DB_AchievementMng::Instance() { return s_poAchievementMng; }

DB_AchievementMng::DB_AchievementMng() { s_poAchievementMng = this; }

DB_AchievementMng::~DB_AchievementMng() {
  Clear();
  if (s_poAchievementMng == this) s_poAchievementMng = nullptr;
}

// Deletes the owned achievements. The old pointers stay in the array, but every access is bounded
// by m_uCount.
void DB_AchievementMng::Clear() {
  for (uint32_t i = 0; i < m_uCount; ++i) DB::Delete(m_apoItems[i]);
  m_uCount = 0;
  m_uAchieved = 0;
}

bool DB_AchievementMng::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  // The old list is dropped only once the new document is open, so a failed load keeps the current
  // achievements.
  Clear();
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c && m_uCount < kMaxAchievements;
       c = DB::NextElement(c)) {
    DB_Achievement* a = nullptr;
    if (DB::NameIs(c, u"SimpleAchievement"))
      a = DB::New<DB_SimpleAchievement>();
    else if (DB::NameIs(c, u"ComposedAchievement"))
      a = DB::New<DB_ComposedAchievement>();
    else if (DB::NameIs(c, u"SpecialAchievement"))
      a = DB::New<DB_SpecialAchievement>();
    // An element of another name takes no place, so positions count only the achievements stored,
    // not all children of the root.
    if (!a) continue;
    a->ReadXML(c);
    m_apoItems[m_uCount++] = a;
  }
  DB::CloseDocument(doc);
  // A second pass, so that AfterLoad runs when the whole list is already in place.
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoItems[i]->AfterLoad();
  return true;
}

void DB_AchievementMng::CollectRaceSummary() {
  // Built in a local with default values and copied at the end, so nothing from an earlier race
  // survives, even where a branch below does not apply.
  SDB_RaceSummary s;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
  if (!races) {
    m_oSummary = s;
    return;
  }
  const CDB_Pilot* player = races->m_poPilot;
  if (player) s.m_oPilot = player->m_oKey;
  if (races->m_poTrack) s.m_oTrack = races->m_poTrack->m_oKey;
  if (races->m_poTeam) {
    s.m_oTeam = races->m_poTeam->m_oKey;
    if (races->m_poTeam->m_poVehicle) s.m_oVehicle = races->m_poTeam->m_poVehicle->m_oKey;
  }
  s.m_iOpponentsLevel = races->m_uOpponentsLevel;
  s.m_iGameMode = db->m_eGameMode;
  if (const CDB_GenericRace* race = races->GetCurrentRace()) s.m_iWeather = race->GetWeather(db->m_eRaceSession);
  // Positions by mode: the quick races from their results and grid, the
  // weekend from the race just run.
  if (db->m_eGameMode == DB::QUICKRACE || db->m_eGameMode == DB::INSTANTRACE) {
    CDB_QuickRace* q = db->m_eGameMode == DB::QUICKRACE ? races->m_poQuickRace : races->m_poInstantRace;
    const CDB_Ranking* r = q ? q->GetRanking() : nullptr;
    if (r) s.m_iFinalPos = r->GetPosition(player);
    if (q) s.m_iStartPos = q->FindGridSlot(player);
  } else if (const CDB_WeekEndMng* w = races->GetCurrentWeekEnd();
             w && (db->m_eGameMode == DB::WEEKEND || db->m_eGameMode == DB::CHAMPIONSHIP)) {
    // Race 2 supplies the result once it lies before the current session; until then race 1 does.
    const int32_t session = w->IsSessionBeforeCurrent(DB::RACE_2) ? DB::RACE_2 : DB::RACE_1;
    if (const CDB_Ranking* r = w->GetRaceFinalRanking(session)) s.m_iFinalPos = r->GetPosition(player);
    if (const CDB_Ranking* grid = w->GetSuperpoleFinalRanking()) s.m_iStartPos = grid->GetPosition(player);
    const int32_t current = CDB_WeekEndMng::CurrentSession();
    // The superpole flag is filled only from SUPERPOLE_1 up to the session value just after
    // SUPERPOLE_3. Position 0 is the first place.
    if (current >= DB::SUPERPOLE_1 && current <= DB::SUPERPOLE_3 + 1)
      if (const CDB_Ranking* grid = w->GetSuperpoleFinalRanking()) s.m_uSuperpole = grid->GetPosition(player) == 0;
  }
  if (db->m_poOptions) {
    const CKD_OptionsRealism& preset = db->m_poOptions->ChosenPreset();
    // The presets keep no gearbox switch: the transmission counts as manual.
    s.m_uTyreWear = preset.TiresWear ? 1 : 0;
    s.m_iRealismStyle = db->m_poOptions->m_iChosenPreset;
  }
  if (db->m_eGameMode == DB::CHALLENGE)
    if (const CDB_ChallengeRace* c = races->GetChallengeRace()) {
      s.m_iChallengeMedal = c->m_iLastMedal;
      if (c->GetChallenge()) s.m_oChallenge = c->GetChallenge()->m_oKey;
    }
  if (db->m_poShop) {
    // One locked cup is enough to clear the flag. All 16 places are tested; a place that the XML
    // did not fill starts unlocked and so does not hold the flag back.
    bool all = true;
    for (const CDB_Cup& cup : db->m_poShop->m_oCups.m_aoCups)
      if (cup.m_bLocked) all = false;
    s.m_uAllCups = all;
  }
  m_oSummary = s;
}

void DB_AchievementMng::SetChampionshipFlags() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_RaceMng* races = db ? db->m_poRaceMng : nullptr;
  const CDB_Championship* c = races ? races->m_poChampionship : nullptr;
  // A championship pointer can exist only if db does, so db needs no test of its own here. The
  // online line below has no such guard and tests db itself.
  m_oSummary.m_uChampionship =
      c && (db->m_eGameMode == DB::WEEKEND || db->m_eGameMode == DB::CHAMPIONSHIP) && c->IsChampion(races->m_poPilot);
  // The online championship: the local player first once it is over.
  m_oSummary.m_uChampionshipOnline = db && db->m_eGameMode == DB::ONLINE_CHAMPIONSHIP && db->m_poOLChampionship &&
                                     db->m_poOLChampionship->IsLocalPlayerWinner();
}

// Adds the measured values to the summary already collected. Without a race, a human racer or
// statistics for that racer it returns early and leaves those fields as they were.
void DB_AchievementMng::CollectRaceMeasures() {
  IKD_RaceSide* race = KD_GetRaceSide();
  if (!race) return;
  int32_t human = -1;
  // Stops at the first human racer, who counts as the player from here on.
  for (int32_t i = 0; i < race->GetRacerCount() && human < 0; ++i) {
    SKD_RacerState r;
    if (race->GetRacer(i, &r) && r.IsHuman()) human = i;
  }
  SKD_RaceStatistics player;
  if (human < 0 || !race->GetRaceStatistics(human, &player)) return;
  SDB_RaceSummary& s = m_oSummary;
  // The gap: the smallest positive amount by which another racer's value
  // exceeds the player's.
  s.m_fGap = -1.f;
  for (int32_t i = 0; i < race->GetRacerCount(); ++i) {
    SKD_RaceStatistics other;
    if (i == human || !race->GetRaceStatistics(i, &other)) continue;
    const float d = other.m_fGapValue - player.m_fGapValue;
    // With a player value of 100 and others at 103, 101.5 and 98, the differences are 3, 1.5 and
    // -2. The gap becomes 3, then 1.5, and the negative one is ignored, as a tie would be.
    if (d > 0.f && (s.m_fGap < 0.f || d < s.m_fGap)) s.m_fGap = d;
  }
  s.m_fWheelie = player.m_fWheelie;
  s.m_fSkids = player.m_fSkid;
  s.m_iZeroBurnouts = player.m_uZeroBurnouts;
  // These starting values make the formula below give 1 if the call leaves them unchanged.
  float tuw[3] = {1.f, 0.f, 0.f};
  race->GetHumanTyreValues(tuw);
  // Takes tuw[2] out of both the value and the full scale. For 0.8, 0.1 and 0.2 this is 0.5 / 0.8
  // = 0.625. When tuw[2] reaches 1 the divisor would be zero or negative, so the result is set to
  // 1.
  s.m_fTyreCondition = 1.f - tuw[2] > 0.f ? (tuw[0] - tuw[1] - tuw[2]) / (1.f - tuw[2]) : 1.f;
  // Keeps the largest damage entry rather than an average, so a single badly damaged part decides
  // the value.
  s.m_fBikeCondition = player.m_afDamage[0];
  for (float d : player.m_afDamage)
    if (d > s.m_fBikeCondition) s.m_fBikeCondition = d;
  s.m_iFalls = player.m_uFalls;
  s.m_iCuts = player.m_uCuts;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_GenericRace* kind = db && db->m_poRaceMng ? db->m_poRaceMng->GetCurrentRace() : nullptr;
  const SKD_TrackRecord* record = kind ? kind->GetTrackRecord() : nullptr;
  // Equalling the record counts: with a record of 92.5, a lap of 92.5 sets the flag and 93.0 does
  // not. A lap time of 0 never counts.
  s.m_uTrackRecord = record && player.m_fLapTime > 0.f && !(record->m_fTime < player.m_fLapTime);
}

void DB_AchievementMng::EvaluateAll() {
  if (m_uRestricted) {
    // These are zero-based places in the loaded list, so adding or removing an achievement ahead
    // of them in the XML changes which ones are tested. The bound check covers a shorter list.
    for (uint32_t at : kRestrictedPositions)
      if (at < m_uCount) m_apoItems[at]->Update(m_oSummary);
  } else {
    for (uint32_t i = 0; i < m_uCount; ++i) m_apoItems[i]->Update(m_oSummary);
  }
  // The restriction lasts for one evaluation and must be set again for the next race left early.
  m_uRestricted = 0;
}

// Appends after the entries already present, without looking for repeated ids, and stops when the
// array holds 50.
void DB_AchievementMng::CollectAchieved() {
  for (uint32_t i = 0; i < m_uCount && m_uAchieved < kMaxAchieved; ++i)
    if (m_apoItems[i]->m_uReport && m_apoItems[i]->IsAchieved()) m_aiAchieved[m_uAchieved++] = m_apoItems[i]->m_iId;
}

// Every achievement gets the event, and those that do not override the handler ignore it.
// Collecting follows at once, so a goal reached in the menus need not wait for a race.
void DB_AchievementMng::SpecialEvent(int32_t id) {
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoItems[i]->OnSpecialEvent(id);
  CollectAchieved();
}

void DB_AchievementMng::OnWeekEndReset() {
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoItems[i]->OnWeekEndReset();
}

void DB_AchievementMng::OnChampionshipReset() {
  for (uint32_t i = 0; i < m_uCount; ++i) m_apoItems[i]->OnChampionshipReset();
}

// No count or key is added here, so the order of the achievements in the XML fixes the order of
// the saved progress.
void DB_AchievementMng::Serialize(uint16_t id) {
  for (uint32_t i = 0; i < m_uCount; ++i) SerializeObj(m_apoItems[i], id);
}
