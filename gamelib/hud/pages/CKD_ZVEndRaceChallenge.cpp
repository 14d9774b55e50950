/*
 * Reads the last medal once, in the constructor, and lets the resulting won flag steer the texts,
 * the clips and the buttons. Registration binds the movie's objects and applies that flag to them
 * as they arrive. Button presses come in through OnTransition, which either queues another event
 * through Raise and returns 0, or hands the transition on to the base page.
 */
#include "gamelib/hud/pages/CKD_ZVEndRaceChallenge.h"

#include <cstring>

#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/hud/overprints/CKD_ZOChangeScene.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CKD_ZVEndRaceChallenge::CKD_ZVEndRaceChallenge(CKD_ZFlashFile* movie) : CVOS_ZVResultBackground(movie) {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_ChallengeRace* race = races ? races->GetChallengeRace() : nullptr;
  const CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  m_bTutorial = db && db->m_eGameMode == DB::TUTORIAL;
  // Without a challenge race the medal is -1, so the page shows a loss.
  const int32_t medal = race ? race->m_iLastMedal : -1;
  // The result column is medal + 1: -1 picks column 0, 2 picks column 3.
  m_bWon = medal != -1;
  // Column 0 reads as lost; a medal beyond the key's columns shows the
  // dictionary's missing-text marker.
  if (m_bTutorial && !m_bWon)
    m_oResult.SetId("TUTORIAL_RESULTS", 1);
  else
    m_oResult.SetId("CHALLENGE_RESULT", static_cast<uint16_t>(medal + 1 < 0 ? 0 : (medal + 1 > 0xFFFE ? 0xFFFE : medal + 1)));
  if (m_bTutorial) m_oTitleText.SetId("TUTORIAL_RESULTS", 0);
  else m_oTitleText.SetTakeMovieText(true);
  // The reason is the column the race's end code names; one beyond the
  // key's columns shows the dictionary's missing-text marker.
  const int32_t reason = race ? race->m_iFailureReason : 0;
  if (m_bWon)
    m_oFailure.SetId("EMPTY_STRING", 0);
  else
    m_oFailure.SetId("CHALLENGE_FAILURE_REASONS", static_cast<uint16_t>(reason < 0 || reason > 0xFFFE ? 0 : reason));
  // The buttons say what they do here (try again, carry on), in place of
  // the movie's confirm and back.
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kConfirm).Label().SetTakeMovieText(false);
  // Column 0 serves confirm after a loss and back after a win; column 1 serves confirm after a
  // win.
  PcButton(kConfirm).SetTextKey("CHALLENGE_RESULT_PAGE", m_bWon ? 1 : 0);
  PcButton(kBack).SetEnabled(true);
  // After a loss no key is set for back, so its caption is left as it was.
  if (m_bWon) {
    PcButton(kBack).Label().SetTakeMovieText(false);
    PcButton(kBack).SetTextKey("CHALLENGE_RESULT_PAGE", 0);
  }
  PcButton(kExtra1).SetVisible(false);
}

void CKD_ZVEndRaceChallenge::RaceSounds(bool on) {
  // The hook is a function pointer that may be unset; the call is then skipped.
  if (CKD_ZOChangeScene::s_pfnSetRaceSounds) CKD_ZOChangeScene::s_pfnSetRaceSounds(on);
}

bool CKD_ZVEndRaceChallenge::InitWindow(int initParameter) {
  RaceSounds(false);
  // Set here and again when each clip binds, so the choice holds whichever comes first.
  m_oWin.SetActive(m_bWon);
  m_oLose.SetActive(!m_bWon);
  return CVOS_ZVResultBackground::InitWindow(initParameter);
}

bool CKD_ZVEndRaceChallenge::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oResult.Bind(object)) return true;
  if (m_oFailure.Bind(object)) {
    m_oFailure.SetVisible(!m_bWon);
    return true;
  }
  if (m_oLose.Bind(object)) {
    m_oLose.SetActive(!m_bWon);
    return true;
  }
  if (m_oWin.Bind(object)) {
    m_oWin.SetActive(m_bWon);
    return true;
  }
  if (m_oTitleText.Bind(object)) return true;
  return CVOS_ZVResultBackground::RegisterObj(object);
}

// Without a movie or its transition manager the event is dropped.
void CKD_ZVEndRaceChallenge::Raise(const char* event, int priority) {
  CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr;
  if (transitions) transitions->AddTransition(event, priority, nullptr);
}

int CKD_ZVEndRaceChallenge::OnTransition(SKD_ZTransition* transition) {
  const char* name = transition ? transition->name : nullptr;
  // A transition without a name cannot be compared, so the base page gets it.
  if (!name) return CVOS_ZVResultBackground::OnTransition(transition);
  const bool confirm = std::strcmp(name, kPcButtonNames[kConfirm]) == 0;
  const bool back = std::strcmp(name, kPcButtonNames[kBack]) == 0;
  if (confirm || back) {
    // After a win the press is swallowed: the base never sees it, and only the event queued here
    // goes on.
    if (m_bWon) {
      RaceSounds(false);
      if (confirm)
        Raise("EXIT_CHALLENGE", 60);
      else
        Raise("RETRY_CHALL_DLG", 100);
      return 0;
    }
    // After a loss the race sounds come back on before the base handles the press.
    RaceSounds(true);
    return CVOS_ZVResultBackground::OnTransition(transition);
  }
  // This answer is taken whatever the result was, and replaced by the retry event.
  if (std::strcmp(name, "TAB_CONF_YES") == 0) {
    Raise("RETRY_CHALLENGE", 60);
    return 0;
  }
  return CVOS_ZVResultBackground::OnTransition(transition);
}
