/*
 * Lets the host edit the race's laps and weather through two choosers that stand between the
 * player and the online race record. The constructor gives each chooser its list, locks the rows
 * the session does not leave free and loads the record. Edits stay in the choosers until
 * ConfirmEdit writes the unlocked ones; confirming and cancelling both end in PutSwitchesBack,
 * which reads the record again. Update separately copies the session's lobby timer to the clock.
 */
#include "gamelib/online/screens/CKD_ZVOLRaceOptions.h"

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/screens/OnlineMenuDatabase.h"

namespace {

const char* const kRowButtons[CKD_ZVOLRaceOptions::kRows] = {"BTN_option0", "BTN_option1"};
const char* const kRowClips[CKD_ZVOLRaceOptions::kRows] = {"MC_option0", "MC_option1"};
const char* const kRowKeys[CKD_ZVOLRaceOptions::kRows] = {"OPTION_NUMBER_OF_LAP", "OPTION_WEATHER_CONDITION"};
// The session's option keys of the rows.
const int32_t kRowOptionKeys[CKD_ZVOLRaceOptions::kRows] = {4, 7};

bool IsChampionship() { return OnlineMenuDb::GetGameMode() == DB::ONLINE_CHAMPIONSHIP; }

// The laps list takes its two ends as separate constructor arguments, so the range is read once
// for each end.
int LapsEnd(bool highest) {
  int low, high;
  OnlineMenuDb::GetCreateLapsRange(IsChampionship(), &low, &high);
  return highest ? high : low;
}

}  // namespace

CKD_ZVOLRaceOptions::CKD_ZVOLRaceOptions(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager)
    : CKD_ZVTabView(movie),
      m_poManager(manager ? manager : ONLINE::CKD_OnlineManager::GetInstance()),
      m_oLapsList(LapsEnd(false), LapsEnd(true), 1) {
  ZTK_ListModel* lists[kRows] = {&m_oLapsList, &m_oWeatherList};
  ONLINE::OnlineSessionBase* session = Session();
  for (int r = 0; r < kRows; ++r) {
    m_aoValues[r].SetName(CKD_ZPlugin::kUnusedName);
    m_aoValues[r].SetTextName(0, "TXT_op_value");
    m_aoSwitches[r].SetObjectSet(&m_aoValues[r], "BTN_dx", "BTN_sx");
    m_aoSwitches[r].SetModel(lists[r]);
    m_aoRows[r].SetName(kRowButtons[r]);
    m_aoRows[r].SetTextName("TXT_op_name");
    m_aoRows[r].SetTextKey(kRowKeys[r], 0);
    m_aoRows[r].Append(&m_aoSwitches[r]);
    m_aoClips[r].SetRow(kRowClips[r], &m_aoSwitches[r]);
    AddControl(&m_aoRows[r]);
    AddPlugin(&m_aoRows[r]);
    AddPlugin(&m_aoClips[r]);
    // A choice the match fixed stays as it is.
    if (session && !session->IsOptionFree(kRowOptionKeys[r])) {
      // Kept beside the disabled row because ConfirmEdit tests it: a locked row's value is not
      // written to the record.
      m_abLocked[r] = true;
      m_aoRows[r].SetEnabled(false);
    }
  }
  // Comes after the loop, which has given each chooser its list.
  PutSwitchesBack();
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

ONLINE::OnlineSessionBase* CKD_ZVOLRaceOptions::Session() const {
  return m_poManager ? m_poManager->GetSession() : nullptr;
}

void CKD_ZVOLRaceOptions::PutSwitchesBack() {
  // The record's values are checked against the lists: a value off a list
  // shows the list's nearest sane entry.
  int32_t laps = OnlineMenuDb::GetRaceLaps();
  // Laps are clamped: with a list of 3 to 10, a record of 25 shows 10 and a record of 0 shows 3.
  // Weather is replaced rather than clamped, since its values are kinds and not amounts.
  if (laps < m_oLapsList.GetFirst()) laps = m_oLapsList.GetFirst();
  if (laps > m_oLapsList.GetLast()) laps = m_oLapsList.GetLast();
  int32_t weather = OnlineMenuDb::GetRaceWeather();
  if (weather < 0 || weather > m_oWeatherList.GetLast()) weather = DB::WEATHER_SUNNY;
  m_aoSwitches[kLaps].SetValue(laps, false);
  m_aoSwitches[kWeather].SetValue(weather, false);
}

void CKD_ZVOLRaceOptions::Update(float dt) {
  CKD_ZVTabView::Update(dt);
  ONLINE::OnlineSessionBase* session = Session();
  if (!session || !session->IsLobbyTimerActive()) return;
  // The duration is cut to whole seconds, so 59999 shows as 59, and the clock is set again when
  // that number changes. The shown value starts at -1, so a first reading of 0 is still drawn.
  const int32_t seconds = static_cast<int32_t>(session->GetLobbyTimerDuration() / 1000);
  if (seconds == m_iShownSeconds) return;
  m_iShownSeconds = seconds;
  m_oTime.SetTime(static_cast<float>(seconds));
}

bool CKD_ZVOLRaceOptions::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  if (m_oTime.Bind(object)) return true;
  for (CKD_ZORowClip& clip : m_aoClips)
    if (clip.GetInterface().Bind(object)) return true;
  return false;
}

bool CKD_ZVOLRaceOptions::ConfirmEdit() {
  // When the base refuses the confirmation, record and choosers both stay as they are.
  if (!CKD_ZVTabView::ConfirmEdit()) return false;
  // The race takes the chosen values; the customise page sends them on.
  if (!m_abLocked[kLaps]) OnlineMenuDb::SetRaceLaps(m_aoSwitches[kLaps].GetValue());
  if (!m_abLocked[kWeather]) OnlineMenuDb::SetRaceWeather(m_aoSwitches[kWeather].GetValue());
  // Reading back from the record makes the choosers show what it now holds, locked rows included.
  PutSwitchesBack();
  return true;
}

bool CKD_ZVOLRaceOptions::CancelEdit() {
  // The base's answer is not used: the choosers are restored and the cancel reported as done
  // either way.
  CKD_ZVTabView::CancelEdit();
  PutSwitchesBack();
  return true;
}
