/*
 * Fills one line of a results table from a plain data record. OnPlaceObject attaches the clip's
 * objects to the row's fields, and SetRow pushes a whole record into those fields, choosing
 * between a status text and the gap. Reset puts a record into its empty state, which ClearRow
 * displays through the same path.
 */
#include "gamelib/menus/widgets/CKD_ZOStandingRow.h"

void SKD_ZOStandingRowData::Reset() {
  rider.SetId("EMPTY_STRING", 0);
  team.SetId("EMPTY_STRING", 0);
  gap = time = CKD_ZOTime::kNoTime;
  stillRunning = didNotFinish = noGapSign = 0;
  lapsBehind = 0;
  gapSignShown = 1;
  position = logoItem = -1;
}

CKD_ZOStandingRow::CKD_ZOStandingRow(const char* name) : CKD_ZMovieInterface(name) {
  for (CKD_ZOTime* gap : {&m_oGap, &m_oGap2}) gap->SetAlwaysShowMinutes(false);
  m_oUnused1.SetVisible(false);
  m_oUnused1.SetActive(false);
}

bool CKD_ZOStandingRow::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (m_oPosition.Bind(object) || m_oUnused1.Bind(object) || m_oUnused2.Bind(object)) return true;
  // A time clip has text objects of its own, so once the clip is bound, further objects are
  // offered to it before the row's remaining fields.
  for (CKD_ZOTime* t : {&m_oGap, &m_oTime})
    if (t->Bind(object) || (t->GetPlacedObj() && t->OnPlaceObject(object))) return true;
  return m_oStatus.Bind(object) || m_oRider.Bind(object) || m_oLogo.Bind(object) || m_oTeam.Bind(object);
}

void CKD_ZOStandingRow::SetRow(const SKD_ZOStandingRowData& d) {
  if (d.position < 0)
    m_oPosition.SetId("MINUS", 0);
  else
    m_oPosition.SetNumber(d.position + 1, 0, 99);
  m_oPosition.SetActive(true);
  m_oRider.Assign(d.rider);
  m_oTeam.Assign(d.team);
  const bool timeHidden = m_bHideMissingTime && d.time == CKD_ZOTime::kNoTime;
  for (CKD_ZOTime* t : {&m_oTime, &m_oTime2}) {
    t->SetActive(!timeHidden);
    if (!timeHidden) t->SetTime(d.time);
  }
  const bool gapHidden = m_bHideMissingGap && d.gap == CKD_ZOTime::kNoTime;
  // Not finishing wins over still running. Both hide the time even where the loop above switched
  // it on, so this has to come after that loop. A lapped rider keeps the time and loses only the
  // gap.
  if (d.didNotFinish || d.stillRunning) {
    m_oStatus.SetId(d.didNotFinish ? "DNF" : "OL_OPPONENT_RUNNING", 0);
    m_oStatus.SetActive(true);
    m_oGap.SetActive(false);
    m_oTime.SetActive(false);
  } else if (d.lapsBehind != 0) {
    m_oStatus.SetActive(true);
    m_oGap.SetActive(false);
    SetLapsDelay(m_oStatus, d.lapsBehind);
  } else {
    m_oStatus.SetActive(false);
    m_oGap.SetActive(!gapHidden);
    if (!gapHidden) {
      m_oGap.SetShowSign(m_bObeyNoGapSign && d.noGapSign ? false : d.gapSignShown != 0);
      m_oGap.SetTime(d.gap);
    }
  }
  m_oGap2.SetActive(!gapHidden);
  if (!gapHidden) m_oGap2.SetTime(d.gap);
  if (d.logoItem != -1) m_oLogo.ShowItem(static_cast<uint32_t>(d.logoItem));
  m_oLogo.SetActive(d.logoItem != -1);
}
