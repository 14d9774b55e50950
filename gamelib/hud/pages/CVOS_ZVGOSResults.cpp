/*
 * Decides the winner of a two-player race and opens the way out of it. The two pages find each
 * other through g_apoSplitResults, so each can see the other's decision and confirm can end both.
 * The result is decided when its text is bound and again when the window opens, from the time
 * records of the players' vehicles. Race events drive FollowFinish, which shows the confirm button
 * on the page with player index 1.
 */
#include "gamelib/hud/pages/CVOS_ZVGOSResults.h"

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// The pages of the two player views while they exist.
CVOS_ZVGOSResults* g_apoSplitResults[CVOS_ZVGOSResults::kPages] = {nullptr, nullptr};

// Goes from view to human vehicle to time record, and gives null when the race, the HUD race or
// the vehicle is missing.
const SKD_RaceTimeRecord* SplitResultTimes(int32_t view) {
  IKD_RacePageRace* race = CKD_RacePageContext::Race();
  const IKD_HudRace* hud = CKD_HudContext::Race();
  const int32_t v = race ? race->GetHumanVehicleIndex(view) : -1;
  return hud && v >= 0 ? hud->GetTimes(v) : nullptr;
}

}  // namespace

CVOS_ZVGOSResults::CVOS_ZVGOSResults(CKD_ZFlashFile* movie) : CRXAfterRaceCamera(movie) {
  // Takes the first free slot only; without the break one page would fill both.
  for (CVOS_ZVGOSResults*& slot : g_apoSplitResults)
    if (!slot) {
      slot = this;
      break;
    }
  m_oResult.SetId("EMPTY_STRING", 1);
}

CVOS_ZVGOSResults::~CVOS_ZVGOSResults() {
  for (CVOS_ZVGOSResults*& slot : g_apoSplitResults)
    if (slot == this) slot = nullptr;
  CKD_RacePageContext::Get().pauseOwner = -1;
}

bool CVOS_ZVGOSResults::IsThrough(const SKD_RaceTimeRecord& t, int32_t laps, bool flagCounts) {
  if (t.m_uResultFlags & (SKD_RaceTimeRecord::RETIRED | SKD_RaceTimeRecord::DISQUALIFIED)) return false;
  // m_uFinished can stand in for missing laps: with 4 of 5 laps done and the flag taken, the
  // result is true only if flagCounts is set.
  return t.m_iLaps >= laps || (flagCounts && t.m_uFinished);
}

bool CVOS_ZVGOSResults::Beats(const SKD_RaceTimeRecord& me, const SKD_RaceTimeRecord& other, int32_t laps) {
  if (!IsThrough(me, laps, false)) return false;
  const bool otherThrough = IsThrough(other, laps, false);
  // With 5 laps each, 300 s against 298 s loses. Equal times leave neither ahead, so Beats is true
  // both ways and DecideResult has to break the tie.
  const bool otherAhead = other.m_iLaps >= me.m_iLaps &&
                          (me.m_iLaps < other.m_iLaps || other.m_fRaceTime < me.m_fRaceTime);
  return !(otherThrough && otherAhead);
}

bool CVOS_ZVGOSResults::InitWindow(int initParameter) {
  m_bConfirmShown = m_bWon = m_bDecided = false;
  m_oConfirm.SetName("PCBTN_CONFIRM");
  m_oConfirm.SetVisible(false);
  m_oConfirm.SetActive(false);
  const bool opened = CRXAfterRaceCamera::InitWindow(initParameter);
  // The text may have come before the page knew its player.
  if (m_oResult.GetPlacedObj()) DecideResult();
  return opened;
}

void CVOS_ZVGOSResults::DecideResult() {
  const SKD_RaceTimeRecord* me = SplitResultTimes(m_iPlayerIndex);
  const SKD_RaceTimeRecord* other = SplitResultTimes(m_iPlayerIndex == 0 ? 1 : 0);
  const IKD_HudRace* hud = CKD_HudContext::Race();
  const int32_t laps = hud ? hud->GetLapCount() : 0;
  // A player with no rival record wins; a player without a record of his own does not.
  bool won = me && (!other || Beats(*me, *other, laps));
  // One winner at most: the other page may have taken it already.
  for (CVOS_ZVGOSResults* page : g_apoSplitResults)
    if (page && page != this && page->m_bDecided && page->m_bWon) won = false;
  m_bWon = won;
  m_bDecided = true;
  m_oResult.SetId("PRE_SUMMARY", won ? 4 : 5);
}

void CVOS_ZVGOSResults::FollowFinish(bool flagCounts) {
  if (m_iPlayerIndex != 1 || m_bConfirmShown) return;
  const IKD_HudRace* hud = CKD_HudContext::Race();
  const int32_t laps = hud ? hud->GetLapCount() : 0;
  for (int32_t view = 0; view < kPages; ++view) {
    const SKD_RaceTimeRecord* t = SplitResultTimes(view);
    // Both views must be through; one missing record or unfinished player keeps the button hidden.
    if (!t || !IsThrough(*t, laps, flagCounts)) return;
  }
  m_bConfirmShown = true;
  m_oConfirm.SetVisible(true);
  m_oConfirm.SetActive(true);
  if (m_poMovie) m_poMovie->SetInputEnabled(true);
}

void CVOS_ZVGOSResults::OnEvent(IObject* sender, int32_t code, int32_t data) {
  if (!sender || sender != m_poRaceListened) return;
  // Codes 200 and 202 demand the full laps. Code 201 carries a vehicle in its data and lets the
  // flag stand in for the laps, but only when that vehicle belongs to one of the two players.
  if (code == 200 || code == 202) FollowFinish(false);
  if (code == 201) {
    IKD_RacePageRace* race = CKD_RacePageContext::Race();
    const int32_t v = HudEventVehicle(data);
    const bool human = race && (race->GetHumanVehicleIndex(0) == v || race->GetHumanVehicleIndex(1) == v);
    if (human) FollowFinish(true);
  }
}

int CVOS_ZVGOSResults::OnTransition(SKD_ZTransition* transition) {
  if (transition && ZEqualNoCase(transition->name, "PCBTN_CONFIRM")) {
    // Confirm is pressed on one page, but the movies of both pages get the transition.
    for (CVOS_ZVGOSResults* page : g_apoSplitResults) {
      CKD_ZFlashFile* movie = page ? page->m_poMovie : nullptr;
      if (CKD_ZTransitionMng* transitions = movie ? movie->GetTransitionMng() : nullptr)
        transitions->AddTransition("END_RACE", 60, nullptr);
    }
    return 0;
  }
  return CRXAfterRaceCamera::OnTransition(transition);
}

void CVOS_ZVGOSResults::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (!object) return;
  if (m_oResult.Bind(object)) {
    DecideResult();
    return;
  }
  if (m_oConfirm.Bind(object)) return;
  CRXAfterRaceCamera::ViewRegisterObj(object);
}
