/*
 * Fills one standings line from plain data structs and binds its texts and logo as the movie
 * places them. The values that Reset writes are the ones SetRow and SetEventColumn treat as none,
 * so clearing is just showing a fresh struct. NewAdviceBtn, separately, turns itself on or off
 * from the read flags in the advice queue.
 */
#include "gamelib/menus/widgets/CKD_ZOChampionshipRankingRow.h"

#include <cstdio>

#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"

// Points -1 and logo -1 leave their fields blank, and position 0 shows the minus text.
void SKD_ZOChampionshipRankingRowData::Reset() {
  rider.SetId("EMPTY_STRING", 0);
  nation.SetId("EMPTY_STRING", 0);
  points = -1;
  position = 0;
  logoItem = -1;
  player = 0;
}

void SKD_ZOChampionshipEventData::Reset() {
  name.SetId("EMPTY_STRING", 0);
  race1 = race2 = -1;
}

CKD_ZOChampionshipRankingRow::CKD_ZOChampionshipRankingRow(const char* name) : CKD_ZMovieInterface(name) {
  char text[CKD_ZCallbackInterface::kNameSize];
  for (int t = 0; t < kEvents; ++t) {
    // Text names count from 1 while the arrays count from 0: index 2 is "TXT_track3_r1" and
    // "TXT_track3_r2".
    std::snprintf(text, sizeof text, "TXT_track%d_r%d", t + 1, 1);
    m_aoRace1[t].SetName(text);
    std::snprintf(text, sizeof text, "TXT_track%d_r%d", t + 1, 2);
    m_aoRace2[t].SetName(text);
  }
}

// The first widget that binds the object claims it; false means that none here wanted it.
bool CKD_ZOChampionshipRankingRow::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (m_oPosition.Bind(object) || m_oNation.Bind(object) || m_oRider.Bind(object) || m_oLogo.Bind(object) ||
      m_oTotal.Bind(object))
    return true;
  for (int t = 0; t < kEvents; ++t)
    if (m_aoRace1[t].Bind(object) || m_aoRace2[t].Bind(object)) return true;
  return false;
}

void CKD_ZOChampionshipRankingRow::SetRow(const SKD_ZOChampionshipRankingRowData& d) {
  m_oPosition.SetActive(true);
  if (d.position == 0)
    m_oPosition.SetId("MINUS", 0);
  else
    m_oPosition.SetNumber(d.position, 0, 99);
  m_oNation.Assign(d.nation);
  m_oRider.Assign(d.rider);
  // -1 must not reach the unsigned item number, where it would become 4294967295; item 0 is chosen
  // instead and the logo is switched off.
  m_oLogo.ShowItem(d.logoItem == -1 ? 0 : static_cast<uint32_t>(d.logoItem));
  m_oLogo.SetActive(d.logoItem != -1);
  // Zero is a real total and is shown as a number; only negative totals are blank.
  if (d.points < 0)
    m_oTotal.SetId("EMPTY_STRING", 0);
  else
    m_oTotal.SetNumber(d.points, 0, 9999);
}

void CKD_ZOChampionshipRankingRow::SetEventColumn(const SKD_ZOChampionshipEventData& e, int column) {
  if (column < 0 || column >= kEvents) return;
  const auto show = [](CVOS_ZOText& text, int32_t points) {
    if (points >= 1)
      text.SetNumber(points, 0, 999);
    else
      text.SetId("EMPTY_STRING", points == 0 ? 9 : 0);
  };
  show(m_aoRace1[column], e.race1);
  show(m_aoRace2[column], e.race2);
}

NewAdviceBtn::NewAdviceBtn(const char* name) : CKD_ZMovieInterface(name) { Refresh(); }

bool NewAdviceBtn::OnPlaceObject(CKD_ZPlacedObj* object) {
  // The hint is the only child, so any other object is refused.
  if (!m_oHint.Bind(object)) return false;
  // The hint shows the pad button; it never takes the focus.
  if (object->FromNavigationPool()) static_cast<CKD_ZNavigationObj*>(object)->SetEnabled(false);
  return true;
}

void NewAdviceBtn::Refresh() {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  bool unread = false;
  // Stops at the first unread advice. A missing manager ends the loop at once and leaves the
  // marker off.
  for (uint32_t i = 0; advices && i < advices->GetCount() && !unread; ++i)
    if (CDB_RaceAdvice* a = advices->GetAdvice(i); a && !a->m_iRead) {
      unread = true;
      // Refresh also moves the queue's selection, not just this marker; with nothing unread the
      // selection stays as it was.
      advices->SelectAdvice(i);
    }
  SetActive(unread);
}
