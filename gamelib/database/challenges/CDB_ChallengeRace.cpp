/*
 * Runs one challenge or tutorial as a race, from set-up to medal. The challenge is looked up by
 * category and number at each step instead of being kept. Prepare copies its set-up into the race
 * and resets the medals, BuildRaceParameters makes the grid, and OnRaceEnd passes the player's
 * record to ScoreRun. Medals gather in m_iBestMedal across restarts and reach the list only in
 * Leave.
 */
#include "gamelib/database/challenges/CDB_ChallengeRace.h"

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/unlocks/CDB_VirtualShop.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"

CDB_ChallengeRace::CDB_ChallengeRace(CDB_RaceMng* manager, bool tutorial)
    : CDB_GenericRace(manager) {
  m_eGameMode = tutorial ? DB::TUTORIAL : DB::CHALLENGE;
}

void CDB_ChallengeRace::ReadXML(CKD_AbsXmlElement* element) {
  CDB_GenericRace::ReadXML(element);
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    int32_t v = 0;
    // A category outside 0 to 3 becomes 0. The number is kept as read; one that fits no challenge
    // makes GetChallenge return null.
    if (DB::ReadInt(&v, c, u"Category"))
      m_iCategory = v >= 0 && v <= 3 ? v : 0;
    else if (DB::ReadInt(&v, c, u"Number"))
      m_iNumber = v;
  }
}

CDB_ChallengeMng* CDB_ChallengeRace::GetList() const {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->GetChallengeMng() : nullptr;
}

CDB_Challenge* CDB_ChallengeRace::GetChallenge() const {
  CDB_ChallengeMng* list = GetList();
  return list ? list->GetChallenge(m_iCategory, m_iNumber) : nullptr;
}

const char* CDB_ChallengeRace::GetMapName() const {
  const CDB_Challenge* c = GetChallenge();
  if (c && c->m_oOverprint.m_pcMapName && c->m_oOverprint.m_pcMapName[0]) return c->m_oOverprint.m_pcMapName;
  return CDB_GenericRace::GetMapName();
}

void CDB_ChallengeRace::CopyOverprint(int32_t mode) {
  CDB_ChallengeMng* list = GetList();
  // In tutorial mode the overprint comes from the first challenge of the first category, whichever
  // one is being played.
  const CDB_Challenge* c = mode == DB::TUTORIAL && list ? list->GetChallenge(0, 0) : GetChallenge();
  m_auOverprint[kOverprintFlags - 1] = 0;
  if (!c) return;
  // The overprint names its selection by its start lap counter; one outside
  // the eight selections marks nothing.
  const int32_t index = c->m_oOverprint.m_iStartLapCounter;
  if (index >= 0 && index < kOverprintFlags - 1) m_auOverprint[index] |= 1;
}

void CDB_ChallengeRace::Prepare() {
  CDB_Challenge* c = GetChallenge();
  if (c) {
    SetWeather(c->m_oRace.m_iWeather);
    if (c->m_oRace.m_uOpponents != CDB_Challenge::kNotSet) m_uOpponents = c->m_oRace.m_uOpponents;
    if (m_poManager) m_poManager->SetTrack(c->m_oRace.m_poTrack);
    // An unset start position means the front, slot 0, whereas an unset opponent count above
    // leaves m_uOpponents as it was.
    m_uStartPosition = c->m_oRace.m_uStartPosition == CDB_Challenge::kNotSet ? 0 : c->m_oRace.m_uStartPosition;
  }
  m_bFlag = false;
  CDB_GenericRace::Prepare();
  // Keeps the medal held before this race; m_iBestMedal starts at none and gathers only what is
  // won from here on.
  m_iStoredBestMedal = c ? c->m_iBestMedal : -1;
  m_iLastMedal = m_iBestMedal = -1;
  m_iFailureReason = 0;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CopyOverprint(db ? db->m_eGameMode : m_eGameMode);
}

SKD_RaceParameters* CDB_ChallengeRace::BuildRaceParameters() {
  CDB_Challenge* c = GetChallenge();
  // The challenge rides its own rider; without a challenge there is no race.
  if (!c || !c->m_oRace.m_poPilot) return nullptr;
  SKD_RaceParameters* p = CDB_GenericRace::BuildRaceParameters();
  if (!p) return nullptr;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // A local copy, so the challenge's options do not alter the player's own.
  CKD_OptionsRealism preset;
  if (db && db->m_poOptions) preset = db->m_poOptions->ChosenPreset();
  c->ApplyRealism(&preset);
  p->m_bRules = preset.Rules;
  p->m_bRacingLine = false;
  p->m_pExtraData = c;
  p->m_uFlags = SKD_RaceParameters::CHALLENGE;
  p->m_fTimeLimit = c->m_oSettings.m_fTimeLimit;
  p->m_iStartMode = c->m_oSettings.m_fRunningStart > 0.f ? 2 : 1;
  if (c->m_oRace.m_uLaps != CDB_Challenge::kNotSet) p->m_iLaps = c->m_oRace.m_uLaps;
  if (c->m_oRace.m_uOpponentsLevel != CDB_Challenge::kNotSet) p->m_iOpponentsLevel = c->m_oRace.m_uOpponentsLevel;
  int32_t slots = m_uOpponents + 1;
  if (slots > DB::TOTAL_COMPETITORS) slots = DB::TOTAL_COMPETITORS;
  p->m_iRiderCount = slots;
  // A start beyond the grid moves to its last slot: 10 on a grid of 6 becomes 5.
  int32_t start = m_uStartPosition < slots ? m_uStartPosition : slots - 1;
  // The opponents fill the grid in the order of their slots, from slot 1.
  int32_t opponent = 1;
  // With 4 slots and start 2, opponents 1 and 2 take slots 0 and 1, the player slot 2 and opponent
  // 3 slot 3.
  for (int32_t i = 0; i < slots; ++i) {
    SKD_VehicleEntry* e = nullptr;
    if (i == start) {
      e = AddEntry(p, i, c->m_oRace.m_poPilot, true, p->m_iLaps);
      if (e) {
        // The player's aids under the challenge's realism options; the
        // compounds stay those of the bike.
        SKD_AidBlock a = SKD_AidBlock::ForPlayer(preset);
        a.m_iFrontTyre = e->m_oAids.m_iFrontTyre;
        a.m_iRearTyre = e->m_oAids.m_iRearTyre;
        e->m_oAids = a;
      }
    } else {
      CDB_Pilot* rider = opponent < CDB_Challenge::kOpponentSlots ? c->m_oRace.m_apoOpponents[opponent] : nullptr;
      ++opponent;
      e = AddEntry(p, i, rider, false, p->m_iLaps);
    }
    // A grid slot the challenge gives no rider for cannot be raced.
    if (!e) {
      DeleteRaceParameters(p);
      return nullptr;
    }
  }
  return p;
}

// m_iBestMedal is left alone, so a medal from an earlier try still counts in Leave.
void CDB_ChallengeRace::OnRestart() {
  m_iLastMedal = -1;
  m_iFailureReason = 0;
  m_bFinished = false;
}

int32_t CDB_ChallengeRace::ScoreRun(const SKD_PlayerRaceRecord& run) {
  CDB_Challenge* c = GetChallenge();
  const int32_t medal = c ? c->EvaluateMedal(run) : -1;
  m_iLastMedal = medal;
  // A lost run keeps why the race ended it: a finish state other than
  // finished (0 or 5) is the race's end code; 0 when the target was missed.
  const bool ended = run.m_iFinishState != 0 && run.m_iFinishState != 5;
  // State 3 without a medal gives 3, while state 5 without one gives 0.
  m_iFailureReason = medal == -1 && ended && run.m_iFinishState > 0 ? run.m_iFinishState : 0;
  if (medal > m_iBestMedal) m_iBestMedal = medal;
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  // The medal is passed along because the list does not hold it until Leave. Tutorials do not
  // count towards the cup.
  if (medal == CDB_Challenge::PLATINUM && db && db->m_eGameMode != DB::TUTORIAL && db->m_poChallenges &&
      db->m_poShop && db->m_poChallenges->AllPlatinum(c, medal))
    db->m_poShop->m_oCups.UnlockCup(SDB_Key("ChallengeCup"));
  return medal;
}

void CDB_ChallengeRace::OnRaceEnd(bool aborted) {
  CDB_GenericRace::OnRaceEnd(aborted);
  SKD_PlayerRaceRecord run;
  IKD_RaceSide* race = KD_GetRaceSide();
  if (race && race->GetPlayerRaceRecord(&run)) ScoreRun(run);
}

void CDB_ChallengeRace::Leave() {
  CDB_ChallengeMng* list = GetList();
  if (list && m_iBestMedal >= 0) {
    // Any medal opens the next challenge. The limit of 4 fits five challenges per category, and
    // SetLocked ignores a number the category lacks.
    if (m_iNumber < 4) list->SetLocked(m_iCategory, m_iNumber + 1, false);
    list->SetBestMedal(m_iCategory, m_iNumber, m_iBestMedal);
  }
  CDB_GenericRace::Leave();
}
