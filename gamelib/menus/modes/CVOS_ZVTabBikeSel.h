// CVOS_ZVTabBikeSel: the team tab of the race-mode containers
// ("Menu\team_sel"). Every team of the database turns on a carousel of five
// buttons showing the teams' logos; the team in focus shows its bike (name
// picture, name, engine, power, torque, weight), its three ratings and its
// riders, 0.4 seconds after the swap animation ended. Confirming makes the
// team, and then its first rider, the race manager's selection.
#pragma once

#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "gamelib/menus/widgets/CVOS_ZOSlider.h"

class CDB_Team;

class CVOS_ZVTabBikeSel : public CKD_ZVTabCarousel {
 public:
  static constexpr int kTeams = 20;
  static constexpr int kRiderTexts = 3;
  enum eInfo { kBikeName, kEngine, kPower, kTorque, kWeight, kTeamName, kInfoTexts };
  static constexpr const char* kInfoNames[kInfoTexts] = {"TXT_namemoto", "TXT_bengine", "TXT_bpower",
                                                         "TXT_btorque",  "TXT_bweight", "TXT_teamname"};

  explicit CVOS_ZVTabBikeSel(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;

  CVOS_ZOText& InfoText(int which) { return m_aoInfo[which >= 0 && which < kInfoTexts ? which : 0]; }
  CVOS_ZOText& RiderText(int i) { return m_aoRiders[i >= 0 && i < kRiderTexts ? i : 0]; }
  CVOS_ZOSlider& Rating(int i) { return m_aoRatings[i >= 0 && i < 3 ? i : 0]; }
  CVOS_ZOBitmap& BikeName() { return m_oBikeName; }
  const CVOS_ZOBitmap::CKD_ZOBitmapData& BikeNamePicture(int i) const { return m_aoBikeNames[i >= 0 && i < kTeams ? i : 0]; }
  bool IsChampionship() const { return m_bChampionship; }

 protected:
  void ShowInfo(void* item, int index) override;
  bool ItemLabel(void* item, CKD_ZTextEntry& label) override;
  bool Commit(void* item) override;

 private:
  CVOS_ZOText m_aoRiders[kRiderTexts];
  CVOS_ZOText m_aoInfo[kInfoTexts];
  CVOS_ZOSlider m_aoRatings[3];  // experience, knowledge, reliability
  // Each team's bike name picture, before the image showing them.
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoBikeNames[kTeams];
  CVOS_ZOBitmap m_oBikeName{"IMG_bike_name"};
  bool m_bChampionship = false;
};

// Shows the current rider in the pit-box scene behind the menus.
void KD_BoxShowCurrentRider();
