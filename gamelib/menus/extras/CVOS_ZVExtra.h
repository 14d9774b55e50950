// CVOS_ZVExtra: the extras menu ("Menu\extra"): the sponsor car, the race
// pictures, the umbrella girls, the videos, the cups and the credits, with
// how many awards the player has found out of all of them and a mark when
// some are new. A gallery button stores its media category and raises
// "SHOW" (the cups "SHOW_CUPS"); leaving after the gallery changed what is
// stored raises "AUTOSAVE" first. Back from an entry's pages, the menu
// focuses that entry again; left with back, it starts on the first.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CVOS_ZVExtra : public CVOS_ZView {
 public:
  enum eButton { kSponsorCar = 0, kCredits, kCups, kRace, kUmbrella, kVideo, kButtons };

  explicit CVOS_ZVExtra(CKD_ZFlashFile* movie);

  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CVOS_ZOText& Total() { return m_oTotal; }
  CVOS_ZOText& Found() { return m_oFound; }
  CKD_ZMovieInterface& NewMark() { return m_oNew; }
  CKD_ZOMultiStateTextButton& Entry(eButton which) { return m_aoButtons[which]; }
  uint32_t GetTotal() const { return m_uTotal; }
  uint32_t GetFound() const { return m_uFound; }
  bool HasNew() const { return m_bNew; }

 private:
  CKD_ZOMultiStateTextButton m_aoButtons[kButtons];
  CKD_ZMovieInterface m_oInfo;
  CVOS_ZOText m_oTotal;
  CVOS_ZOText m_oFound;
  CKD_ZMovieInterface m_oNew;
  uint32_t m_uTotal = 0;
  uint32_t m_uFound = 0;
  bool m_bNew = false;
  bool m_bEntryFocused = false;
};
