/*
 * Decides which entries of the engineer's menu can be used and what the game flow hears when one
 * is pressed. The constructor settles the buttons from the game mode and race session at that
 * moment, and no later code here revisits them. OnTransition reads the session and the meeting
 * tree afresh on a press, and QueueEvent passes the resulting event to the movie's transition
 * manager.
 */
#include "gamelib/menus/box/CVOS_ZVBoxEngineer.h"

#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/base/MenuPictures.h"
#include "gamelib/menus/box/BoxSession.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CVOS_ZVBoxEngineer::CVOS_ZVBoxEngineer(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  if (movie) movie->AddTextureLibrary(kTrackLogoLibrary, false);
  // This button is declared without names, so its clip, text field and label (column 2 of the
  // menu's texts) are set here; the other three get theirs in the header.
  m_oSettings.SetName("BTN_settings");
  m_oSettings.SetTextName("TXT_menu");
  m_oSettings.SetTextKey("ENGINEER_MENU", 2);
  AddPlugin(&m_oAdvice);
  AddPlugin(&m_oTechnical);
  AddPlugin(&m_oTelemetry);
  OfferPcButton(kBack);
  const int32_t mode = KD_BoxGameMode();
  if (mode == DB::WEEKEND && KD_BoxRaceSession() == DB::SESSION_END) {
    for (CKD_ZOMultiStateTextButton* b : {&m_oTechnical, &m_oAdvice}) {
      b->SetState(CKD_ZOMultiStateObject::kDisabled);
      b->SetEnabled(false);
    }
  }
  // Mode 12 is past the modes the database knows; kept as the flow may set it.
  if (mode == DB::ONLINE_QUICKRACE || mode == DB::ONLINE_CHAMPIONSHIP || mode == 12) {
    m_oTelemetry.SetState(CKD_ZOMultiStateObject::kDisabled);
    m_oTelemetry.SetEnabled(false);
  }
}

bool CVOS_ZVBoxEngineer::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oTitleText.Bind(object) || m_oSettings.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

void CVOS_ZVBoxEngineer::QueueEvent(const char* name) {
  // Without a movie or a transition manager the event is dropped silently.
  if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
    transitions->AddTransition(name, 60, nullptr);
}

int CVOS_ZVBoxEngineer::OnTransition(SKD_ZTransition* transition) {
  // The base handles the transition first and its answer is returned unchanged; the events below
  // are only queued on top.
  const int answer = CVOS_ZView::OnTransition(transition);
  if (!transition) return answer;
  if (ZEqualNoCase(transition->name, "BTN_tel") && KD_BoxGameMode() == DB::ONLINE_CHAMPIONSHIP) {
    QueueEvent("GOTO_DATA");
  } else if (ZEqualNoCase(transition->name, "BTN_technical")) {
    const int32_t session = KD_BoxRaceSession();
    CDB_TechnicalMeetingTree* tree = CDB_TechnicalMeetingTree::Existing();
    // The session is tested first, so during a race the refusal is "NO_MEETING" even when a reset
    // is due as well.
    if (session == DB::RACE_1 || session == DB::RACE_2)
      QueueEvent("NO_MEETING");
    else if (tree && (tree->IsIdealApplied() || tree->m_bMenuFlag))
      QueueEvent("NEED_RESET");
  }
  return answer;
}
