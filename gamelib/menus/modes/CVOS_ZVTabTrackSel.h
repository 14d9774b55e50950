// CVOS_ZVTabTrackSel: the track tab of the race-mode containers
// ("Menu\track_sel"): every track of the database on a wrapping carousel of
// three buttons showing the tracks' logos and names, with the track in
// focus's country and length and its record for the current race kind
// (rider, bike, time, year).
#pragma once

#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

class CVOS_ZVTabTrackSel : public CKD_ZVTabCarousel {
 public:
  static constexpr int kTracks = 15;
  enum eInfo { kNation, kLength, kRecordRider, kRecordBike, kRecordTime, kRecordYear, kInfoTexts };
  static constexpr const char* kInfoNames[kInfoTexts] = {"TXT_tnation", "TXT_tlength", "TXT_rname",
                                                         "TXT_rbike",   "TXT_rtime",   "TXT_ryear"};

  explicit CVOS_ZVTabTrackSel(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;

  CVOS_ZOText& InfoText(int which) { return m_aoInfo[which >= 0 && which < kInfoTexts ? which : 0]; }
  // A record time as minutes, seconds and hundredths ("--" outside a lap's
  // range).
  static void ShowRecordTime(CKD_ZTextEntry& text, float seconds);

 protected:
  void ShowInfo(void* item, int index) override;
  bool ItemLabel(void* item, CKD_ZTextEntry& label) override;
  bool Commit(void* item) override;

 private:
  CVOS_ZOText m_aoInfo[kInfoTexts];
};
