// CKD_ZVBox ("Menu\box_champ."): the pit box of race weekends and
// championships between sessions: race, track, engineer, bike set-up and
// options, the session's name, the player's place and the riders it
// counts (the place line shows once the player has a time in the
// session), the weather, the session's time left and the marker of unread
// advice. The page decides
// when a press may pass: once "BTN_race" is accepted the box is being left
// and every later press is refused; the end of "BTN_go" becomes the game
// flow's start event. After the weekend's last session the race button
// asks for "NEXT_WEEKEND" and says what is over. Back from an entry's pages
// the box focuses that entry again (BoxEntryFocus.h).
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/box/CKD_ZOBoxRemainingTime.h"
#include "gamelib/menus/widgets/CKD_ZOChampionshipRankingRow.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CKD_ZVBox : public CVOS_ZView {
 public:
  enum eButton { kRace = 0, kTrack, kEngineer, kBikeSet, kOptions, kButtons };
  // "BTN_engeneer" is the movie's own spelling: the flow's event.
  static constexpr const char* kButtonNames[kButtons] = {"BTN_race", "BTN_track", "BTN_engeneer", "BTN_bike_set",
                                                         "BTN_options"};
  // The place line: "TXT_lock_value1" (the player's place), the slash and
  // "TXT_lock_value2" (the riders the session counts).
  enum eText { kWeather = 0, kSession, kLock1, kLock2, kSlash, kTexts };
  static constexpr const char* kTextNames[kTexts] = {"TXT_weather", "TXT_session", "TXT_lock_value1",
                                                     "TXT_lock_value2", "TXT_lock_slash"};

  explicit CKD_ZVBox(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool OnTransitionEnd(SKD_ZTransition* transition) override;

  // The information texts from the session, the rankings and the race.
  void RefreshInfo();

  CKD_ZOMultiStateTextButton& Button(eButton b) { return m_aoButtons[b]; }
  CVOS_ZOText& Text(eText t) { return m_aoTexts[t]; }
  bool IsLeaving() const { return m_bLeaving; }
  // The "WEEKEND_FINISHED" column the race button shows, -1 before the
  // weekend's end.
  int GetFinishedColumn() const { return m_iFinishedColumn; }
  CKD_ZOBoxRemainingTime& RemainingTime() { return m_oRemainingTime; }

 private:
  CKD_ZOBoxRemainingTime m_oRemainingTime;
  NewAdviceBtn m_oAdvice{"MOV_advice"};
  CKD_ZMovieInterface m_oInfoBox{"MOV_info_box"};
  CKD_ZOMultiStateTextButton m_aoButtons[kButtons];
  CVOS_ZOText m_aoTexts[kTexts];
  bool m_bLeaving = false;
  bool m_bEntryFocused = false;  // the entry left from has the focus again
  int m_iFinishedColumn = -1;
};
