// CKD_ZOChampionshipRankingRow: one line of the championship standings:
// position, nation, rider, bike logo, total and, for three events, the
// points of both races ("TXT_track<n>_r<m>"). The standings pages fill it
// from SKD_ZOChampionshipRankingRowData and SKD_ZOChampionshipEventData.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOBitmap.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

struct SKD_ZOChampionshipRankingRowData {
  SKD_ZOChampionshipRankingRowData() { Reset(); }
  void Reset();

  CKD_ZTextEntry rider;
  CKD_ZTextEntry nation;
  int32_t points = -1;  // negative: none
  int32_t position = 0;  // 0: none
  int32_t logoItem = -1;
  uint8_t player = 0;
};

struct SKD_ZOChampionshipEventData {
  SKD_ZOChampionshipEventData() { Reset(); }
  void Reset();

  CKD_ZTextEntry name;
  int32_t race1 = -1;
  int32_t race2 = -1;
};

class CKD_ZOChampionshipRankingRow : public CKD_ZMovieInterface {
 public:
  static constexpr int kEvents = 3;

  explicit CKD_ZOChampionshipRankingRow(const char* name = nullptr);

  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetRow(const SKD_ZOChampionshipRankingRowData& data);
  void ClearRow() { SetRow(SKD_ZOChampionshipRankingRowData()); }
  void SetEventColumn(const SKD_ZOChampionshipEventData& event, int column);
  void ClearEventColumn(int column) { SetEventColumn(SKD_ZOChampionshipEventData(), column); }

  CVOS_ZOText& Position() { return m_oPosition; }
  CVOS_ZOText& Total() { return m_oTotal; }
  CVOS_ZOBitmap& Logo() { return m_oLogo; }
  CVOS_ZOText& Points(int column, int race) { return race == 0 ? m_aoRace1[column % kEvents] : m_aoRace2[column % kEvents]; }

 private:
  CVOS_ZOText m_oPosition{"TXT_pos"};
  CVOS_ZOText m_oNation{"TXT_nation"};
  CVOS_ZOText m_oRider{"TXT_rider"};
  CVOS_ZOBitmap m_oLogo{"IMG_logo_bike"};
  CVOS_ZOText m_oTotal{"TXT_total"};
  CVOS_ZOText m_aoRace1[kEvents];
  CVOS_ZOText m_aoRace2[kEvents];
};

// The pit box's marker of unread advice: active while the advice queue
// holds an advice not read yet, which becomes the queue's current one.
class NewAdviceBtn : public CKD_ZMovieInterface {
 public:
  explicit NewAdviceBtn(const char* name);
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;
  void Refresh();

 private:
  CKD_ZMovieInterface m_oHint{"PCBTN_extra1"};
};
