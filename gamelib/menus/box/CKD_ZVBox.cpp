/*
 * Runs the pit-box menu: the constructor picks button texts and PC buttons from the game mode and
 * session, Update keeps the information texts current, and OnTransition decides which presses
 * pass. m_bLeaving ties the end of a visit together: accepting the race button sets it, later
 * presses are then refused, and OnTransitionEnd hands it to KD_BoxPostGo. InitWindow clears it
 * along with the focus flag, so each opening starts afresh.
 */
#include "gamelib/menus/box/CKD_ZVBox.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/box/BoxSession.h"
#include "gamelib/menus/box/BoxEntryFocus.h"
#include "gamelib/menus/box/BoxTransitions.h"
#include "gamelib/menus/box/IKD_BoxFlow.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

namespace {

// The order in which the buttons hear transitions before the page.
const CKD_ZVBox::eButton kBoxPluginOrder[] = {CKD_ZVBox::kRace, CKD_ZVBox::kEngineer, CKD_ZVBox::kBikeSet,
                                              CKD_ZVBox::kTrack, CKD_ZVBox::kOptions};

// The column of "WEEKEND_FINISHED": a lone weekend 0, a championship's
// last event 2, another championship event 1.
int BoxFinishedColumn() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (!races || !races->IsChampionshipWeekend()) return 0;
  CDB_Championship* champ = races->m_poChampionship;
  // m_uEventIndex counts from 0: of 10 events, index 9 gives 9 + 1 == 10 and column 2, while index
  // 8 gives column 1. A missing championship or one without events also ends in column 1.
  if (champ && champ->GetEventCount() > 0 && champ->m_uEventIndex + 1u == champ->GetEventCount()) return 2;
  return 1;
}

}  // namespace

CKD_ZVBox::CKD_ZVBox(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int i = 0; i < kButtons; ++i) {
    m_aoButtons[i].SetName(kButtonNames[i]);
    m_aoButtons[i].SetTextName("TXT_menu");
    // The text column is the button's enum value, so reordering eButton would also change which
    // "BOX_MENU" text each button shows.
    m_aoButtons[i].SetTextKey("BOX_MENU", static_cast<uint16_t>(i));
  }
  for (eButton b : kBoxPluginOrder) AddPlugin(&m_aoButtons[b]);
  for (int i = 0; i < kTexts; ++i) m_aoTexts[i].SetName(kTextNames[i]);
  m_aoTexts[kSlash].SetTakeMovieText(true);

  const int32_t mode = KD_BoxGameMode();
  const int32_t session = KD_BoxRaceSession();
  // All four are offered first and the mode and session then withdraw some, so the withdrawals
  // have to stay below this loop.
  for (ePcButton b : {kConfirm, kBack, kExtra2, kExtra3}) OfferPcButton(b);
  if (mode == DB::WEEKEND && (session == DB::RACE_1 || session == DB::RACE_2 || session == DB::SESSION_END))
    OfferPcButton(kExtra2, false);
  if (mode == DB::WEEKEND && session == DB::SESSION_END) OfferPcButton(kExtra3, false);
  m_aoButtons[kRace].SetEnabled(true);
  if (mode == DB::ONLINE_CHAMPIONSHIP) {
    OfferPcButton(kExtra2, false);
    m_aoButtons[kOptions].SetEnabled(false);
    m_aoButtons[kOptions].SetState(CKD_ZOMultiStateObject::kDisabled);
  }
  if (mode == DB::WEEKEND && session == DB::SESSION_END) {
    m_iFinishedColumn = BoxFinishedColumn();
    // Replaces the "BOX_MENU" text set in the loop above, so it has to come later. Back remains on
    // offer only for column 1.
    m_aoButtons[kRace].SetTextKey("WEEKEND_FINISHED", static_cast<uint16_t>(m_iFinishedColumn));
    if (m_iFinishedColumn != 1) OfferPcButton(kBack, false);
  }
}

bool CKD_ZVBox::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  m_bLeaving = false;
  m_bEntryFocused = false;
  m_oAdvice.Refresh();
  return opened;
}

void CKD_ZVBox::Update(float dt) {
  // Repeated each frame until Restore returns true; after that the flag keeps it from moving the
  // focus again until InitWindow clears it.
  if (!m_bEntryFocused) m_bEntryFocused = BoxEntryFocus::Restore(m_poNavigation, m_aoButtons, kButtons);
  if (KD_BoxRaceSession() != DB::SESSION_END) {
    RefreshInfo();
  } else {
    // After the last session there is no session to place the player in:
    // the whole place line goes, the movie's own slash with it.
    for (eText t : {kLock1, kSlash, kLock2}) m_aoTexts[t].SetVisible(false);
  }
  CVOS_ZView::Update(dt);
}

void CKD_ZVBox::RefreshInfo() {
  const int32_t session = KD_BoxRaceSession();
  m_aoTexts[kSession].SetId("RACE_SESSION", static_cast<uint16_t>(GetRaceSessionTextColumn(session)));
  const int32_t riders = GetSessionRiderCount(session);
  const int32_t place = GetPlayerSessionPosition(riders, session);
  m_aoTexts[kLock1].SetNumber(place, 0, 0);
  m_aoTexts[kLock2].SetNumber(riders, 0, 0);
  // No place, no line: "-1/27" or a place before any time says nothing.
  for (eText t : {kLock1, kSlash, kLock2}) m_aoTexts[t].SetVisible(place > 0);
  IKD_BoxFlow* flow = IKD_BoxFlow::Instance();
  const int32_t weather = flow ? flow->GetRaceWeather() : 0;
  // A weather outside the four kinds shows the dictionary's missing mark.
  m_aoTexts[kWeather].SetId("WEATHER_CONDITION", static_cast<uint16_t>(weather >= 0 && weather <= 3 ? weather : 4));
}

bool CKD_ZVBox::RegisterObj(CKD_ZPlacedObj* object) {
  // The page's own clips are asked first, and the base class sees only what none of them binds.
  if (m_oRemainingTime.Bind(object) || m_oAdvice.Bind(object) || m_oInfoBox.Bind(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

int CKD_ZVBox::OnTransition(SKD_ZTransition* transition) {
  if (m_bLeaving) return 0;
  // Read before the base class handles the transition, so the test below uses the state at the
  // moment of the press.
  const bool inCharge = KD_BoxInCharge(m_poMovie);
  const int answer = CVOS_ZView::OnTransition(transition);
  if (answer == 0 || !inCharge || !transition) return answer;
  // Reached only by presses the base class accepted while the page was in charge, so refused ones
  // are not noted.
  BoxEntryFocus::Note(transition, m_aoPcButtons[kBack].GetPlacedObj(), m_aoButtons, kButtons);
  const char* name = transition->name;
  if (ZEqualNoCase(name, "PCBTN_EXTRA2")) {
    if (IKD_BoxFlow* flow = IKD_BoxFlow::Instance()) flow->SkipSessionTime();
  } else if (ZEqualNoCase(name, "Btn_race")) {
    if (KD_BoxGameMode() == DB::WEEKEND && KD_BoxRaceSession() == DB::SESSION_END) {
      // After the last session the press itself is stopped with 0 and "NEXT_WEEKEND" is added in
      // its place with the same code. m_bLeaving stays false, so the page goes on accepting
      // presses.
      if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
        transitions->AddTransition("NEXT_WEEKEND", transition->code, nullptr);
      return 0;
    }
    // Navigation is locked and the page marked as leaving only here, once the base class has let
    // the race button through.
    if (m_poNavigation) m_poNavigation->SetLocked(true);
    m_bLeaving = true;
    return 1;
  } else if (ZEqualNoCase(name, "PCBTN_EXTRA3") && KD_BoxRaceSession() != DB::SESSION_END) {
    // The information panel plays from its current frame.
    CKD_ZPlacedObj* panel = m_oInfoBox.GetPlacedObj();
    SKD_ZSpriteState* state = panel ? panel->GetSpriteState() : nullptr;
    CKD_ZObjectFactory* factory = m_poMovie ? m_poMovie->GetObjectFactory() : nullptr;
    // Needs both a sprite state and a factory. The factory comes from m_poMovie, so a play action
    // also proves that the movie is there.
    if (CKD_ZAction* play = state && factory ? factory->NewPlayAction(state) : nullptr) m_poMovie->QueueAction(play);
  }
  return answer;
}

bool CKD_ZVBox::OnTransitionEnd(SKD_ZTransition* transition) { return KD_BoxPostGo(transition, m_bLeaving); }
