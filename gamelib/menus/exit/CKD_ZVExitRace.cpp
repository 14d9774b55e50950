/*
 * Runs the result table shared by the pages shown while the menus load. A variant fills
 * m_aoRecords and m_iRowCount, then calls RefreshPage, which sets the arrows and page number and
 * has FillRows pick the records for the ten lines. m_iPageOffset, a multiple of ten, is the one
 * page state: AutoPage moves it on a timer while loading, OnInput on a left or right press. Update
 * switches from the first to the second when the wait is over.
 */
#include "gamelib/menus/exit/CKD_ZVExitRace.h"

#include <cstdio>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/menus/base/PositionRowNames.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZInputMng.h"

CKD_ZVExitRace::CKD_ZVExitRace(CKD_ZFlashFile* movie) : CKD_ZVLoading(movie) {
  NamePositionRows(m_aoRows, m_aoPlayerRows, kLines, 1);
  for (int n = 0; n < kLines; ++n) {
    m_aoRows[n].SetActive(false);
    m_aoPlayerRows[n].SetActive(false);
  }
  for (CKD_ZOTextButton* arrow : {&m_oNext, &m_oPrevious}) {
    arrow->SetEnabled(false);
    arrow->Hide();
  }
  // A click on an arrow turns the page as left or right do (not confirm).
  ClickStandsFor(m_oPrevious, CKD_ZInputMng::kPovLeft);
  ClickStandsFor(m_oNext, CKD_ZInputMng::kPovRight);
  for (CVOS_ZOText* text : {&m_oOpNum, &m_oYourNum, &m_oDay, &m_oDate}) text->SetId("EMPTY_STRING", 0);
  m_oLapRecord.Clear();
  m_oYourTime.Clear();
  m_oPage.SetNumber(1, 0, 0);
}

CKD_ZVExitRace::~CKD_ZVExitRace() = default;

float CKD_ZVExitRace::GapOf(float time, float reference) {
  const auto hundredths = [](float s) {
    const float rounded = s > 0.0f ? s + 0.005f : s - 0.005f;
    return static_cast<int64_t>(rounded * 100.0f);
  };
  return static_cast<float>(hundredths(time) - hundredths(reference)) / 100.0f;
}

void CKD_ZVExitRace::Update(float dt) {
  m_fPagingTimer += dt;
  if (IsWaitOver()) {
    m_bWaiting = false;
    m_oLoading.SetActive(false);
    CKD_ZOTextButton& confirm = m_aoPcButtons[kConfirm];
    // Unlike the other loading screens, the online modes wait for the
    // press too: the player reads the table first.
    if (confirm.GetPlacedObj() && FrontServices().GetGameMode() != 8) {
      if (m_iRowCount > kLines) {
        for (CKD_ZOTextButton* arrow : {&m_oNext, &m_oPrevious}) {
          arrow->SetEnabled(true);
          arrow->Show();
        }
        m_bAutoPaging = false;
      }
      // Both arrows have just been shown, so the refresh sets each one active only where there is
      // a page to turn to.
      RefreshPage();
      // The arrows turn the pages; Return presses confirm, which shows it.
      ShowConfirm();
    } else {
      // Without a placed confirm button, or in mode 8, nobody could or need press anything, so the
      // page moves on by itself.
      QueueEvent("ZMODE_NORMAL");
    }
  }
  if (m_iRowCount > kLines && m_bAutoPaging && m_fPagingTimer >= kPagingInterval) {
    m_fPagingTimer = 0.0f;
    AutoPage();
  }
  // Names CVOS_ZView directly, so CKD_ZVLoading's handling of an update is passed over; the end of
  // the wait is dealt with above.
  CVOS_ZView::Update(dt);
}

// Turns at most one page a call. When the current direction is exhausted it turns the other way at
// once and remembers that: with 25 rows the offsets run 0, 10, 20, 10, 0, 10.
void CKD_ZVExitRace::AutoPage() {
  if (m_iPagingDirection == 0) {
    if (!NextPage() && PreviousPage()) m_iPagingDirection = 1;
  } else if (!PreviousPage() && NextPage()) {
    m_iPagingDirection = 0;
  }
}

bool CKD_ZVExitRace::NextPage() {
  // The same test as the right arrow's: a page turns by itself only where
  // the player could turn it.
  if (!HasNextPage()) return false;
  m_iPageOffset += kLines;
  RefreshPage();
  return true;
}

bool CKD_ZVExitRace::PreviousPage() {
  if (m_iPageOffset <= 0) return false;
  m_iPageOffset -= kLines;
  RefreshPage();
  return true;
}

void CKD_ZVExitRace::RefreshPage() {
  m_oPrevious.SetActive(m_iPageOffset > 0);
  // The comparison is strict so that a full last page ends the table: with 20 rows, offset 10 is
  // not below 10 and the arrow goes off.
  m_oNext.SetActive(m_iPageOffset < m_iRowCount - kLines);
  m_oPage.SetNumber(m_iPageOffset / kLines + 1, 0, 0);
  FillRows();
}

bool CKD_ZVExitRace::OnInput(const SInputMessage* message) {
  // A false answer means the message is used up, so the base gets the first say and its refusal
  // ends the matter here.
  if (!CVOS_ZView::OnInput(message)) return false;
  if (!message) return true;
  const int a = message->action;
  const bool previous = a == CKD_ZInputMng::kPovLeft || a == CKD_ZInputMng::kJoy1Left;
  const bool next = a == CKD_ZInputMng::kPovRight || a == CKD_ZInputMng::kJoy1Right;
  if (!previous && !next) return true;
  // Only the press turns a page; its release and repeats are swallowed
  // with it.
  if (message->released || message->repeat) return false;
  CKD_ZOTextButton& arrow = previous ? m_oPrevious : m_oNext;
  // If the arrow does not take the press, the message is still swallowed but the page stays.
  if (!arrow.ShowPressed(true)) return false;
  bool changed = false;
  if (previous && m_iPageOffset > 0) {
    m_iPageOffset -= kLines;
    changed = true;
  } else if (next && HasNextPage()) {
    m_iPageOffset += kLines;
    changed = true;
  }
  if (changed) RefreshPage();
  return false;
}

void CKD_ZVExitRace::ViewRegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZOStandingRow& row : m_aoRows)
    if (row.Bind(object)) return;
  for (CKD_ZOStandingRow& row : m_aoPlayerRows)
    if (row.Bind(object)) return;
  // The date keeps the first object it binds; a later one is offered to the other members and then
  // to the base.
  if (!m_oDate.GetPlacedObj() && m_oDate.Bind(object)) return;
  if (m_oDay.Bind(object) || m_oNext.Bind(object) || m_oPrevious.Bind(object) || m_oPageOf.Bind(object) ||
      m_oPage.Bind(object) || m_oLapRecord.Bind(object) || m_oOpNum.Bind(object) || m_oYourNum.Bind(object) ||
      m_oYourTime.Bind(object))
    return;
  CKD_ZVLoading::ViewRegisterObj(object);
}

// A null record turns both lines of the pair off, which blanks the row.
void CKD_ZVExitRace::ShowLine(int line, const SKD_ZOStandingRowData* record) {
  // The player's own entry is marked by the no-gap-sign byte: the rows
  // read it as nothing else.
  const bool mine = record && record->noGapSign;
  m_aoRows[line].SetActive(record && !mine);
  m_aoPlayerRows[line].SetActive(record && mine);
  if (record) (mine ? m_aoPlayerRows[line] : m_aoRows[line]).SetRow(*record);
}

void CKD_ZVExitRace::FillLinesFrom(const SKD_ZOStandingRowData* records, int count, int offset) {
  for (int i = 0; i < kLines; ++i) {
    const SKD_ZOStandingRowData* found = nullptr;
    for (int r = 0; r < count; ++r)
      if (records[r].position == offset + i) found = &records[r];
    ShowLine(i, found);
  }
}

// The answer indexes m_aoLogos, which SetLogoItems fills in bike-list order, so a bike's m_iIndex
// has to agree with its place in that list.
int32_t CKD_ZVExitRace::LogoIndexOf(const CDB_Pilot* rider) {
  const CDB_Team* team = rider ? rider->m_poTeam : nullptr;
  const CDB_Vehicle* bike = team ? team->m_poVehicle : nullptr;
  return bike && bike->m_iIndex >= 0 && bike->m_iIndex < kLogos ? bike->m_iIndex : -1;
}

void CKD_ZVExitRace::SetLogoItems() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  const CDB_VehicleMng* bikes = db ? db->m_poVehicles : nullptr;
  const uint32_t count = bikes ? bikes->GetCount() : 0;
  m_iLogoCount = count < static_cast<uint32_t>(kLogos) ? static_cast<int>(count) : kLogos;
  for (int i = 0; i < m_iLogoCount; ++i) {
    const CDB_Vehicle* bike = bikes->GetItem(static_cast<uint32_t>(i));
    char sprite[96];
    std::snprintf(sprite, sizeof sprite, "%s_L", bike && bike->m_pcTextureSet ? bike->m_pcTextureSet : "");
    m_aoLogos[i].SetTextureName(sprite);
  }
  for (int n = 0; n < kLines; ++n) {
    m_aoRows[n].Logo().SetMaxItemNr(m_aoLogos, static_cast<uint32_t>(m_iLogoCount));
    m_aoPlayerRows[n].Logo().SetMaxItemNr(m_aoLogos, static_cast<uint32_t>(m_iLogoCount));
  }
}

// Answers false and leaves the record untouched when the ranking, the entry or the index is not
// usable, so callers may loop without checking the ranking.
bool CKD_ZVExitRace::FillFromRankingItem(int i, const CDB_Ranking* ranking, int laps, const CDB_Pilot* player) {
  const CDB_RankingItem* item = ranking ? ranking->GetItem(static_cast<uint32_t>(i)) : nullptr;
  if (i < 0 || i >= kRecords || !item || !item->IsValid()) return false;
  const CDB_RankingItem* first = ranking->GetItem(0);
  SKD_ZOStandingRowData& r = m_aoRecords[i];
  r.Reset();
  r.didNotFinish = !(item->m_fTotalTime > -1.f);
  r.position = i;
  const CDB_Pilot* rider = item->GetPilot();
  const bool mine = player && rider && rider->m_oKey == player->m_oKey;
  if (!r.didNotFinish) {
    r.gapSignShown = i > 0;
    // The winner is measured against 0, so his gap field carries his full race time. With totals
    // of 2400.50 and 2403.25 the first two records get 2400.50 without a sign and 2.75 with one.
    const float reference = first && first->m_fTotalTime > -1.f ? first->m_fTotalTime : 0.0f;
    r.gap = GapOf(item->m_fTotalTime, i == 0 ? 0.0f : reference);
  }
  if (mine) {
    m_iPlayerPosition = i;
    // This byte is what makes ShowLine choose the player's line.
    r.noGapSign = 1;
    if (item->HasTime())
      m_oLapRecord.SetTime(item->m_fBestLap);
    else
      m_oLapRecord.Clear();
  }
  if (item->HasTime()) r.time = item->m_fBestLap;
  r.logoItem = LogoIndexOf(rider);
  // A rider who completed 18 of 20 laps gets 2; one who did not finish gets 0, since didNotFinish
  // already tells his case.
  r.lapsBehind = r.didNotFinish ? 0 : laps - item->m_uLaps;
  KD_ShowDbText(r.rider, rider->m_oMenu.m_oTexts, 1);
  if (rider->m_poTeam) KD_ShowDbText(r.team, rider->m_poTeam->m_oTexts, 0);
  return true;
}
