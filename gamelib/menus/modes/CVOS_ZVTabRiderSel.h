// CVOS_ZVTabRiderSel: the rider tab of the race-mode containers
// ("Menu\rider_sel"): the one to three riders of the current team on a carousel
// of three buttons that does not wrap, with the rider in focus's number,
// birth date, country and career. The list is built again each time the
// tab shows, since the team tab may have changed the team.
#pragma once

#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

class CVOS_ZVTabRiderSel : public CKD_ZVTabCarousel {
 public:
  static constexpr int kRiders = 3;
  enum eInfo { kNumber, kBorn, kNation, kChampion, kRaces, kWins, kPoles, kInfoTexts };
  static constexpr const char* kInfoNames[kInfoTexts] = {"TXT_rnumber",   "TXT_rborn", "TXT_rnation", "TXT_rchampion",
                                                         "TXT_rrace",     "TXT_rwins", "TXT_rpoles"};

  explicit CVOS_ZVTabRiderSel(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;

  CVOS_ZOText& InfoText(int which) { return m_aoInfo[which >= 0 && which < kInfoTexts ? which : 0]; }

 protected:
  void ShowInfo(void* item, int index) override;
  bool ItemLabel(void* item, CKD_ZTextEntry& label) override;
  bool Commit(void* item) override;
  void RefreshArrows() override;

 private:
  // The current team's riders, empty items after the last.
  void FillRiders();

  CVOS_ZOText m_aoInfo[kInfoTexts];
};
