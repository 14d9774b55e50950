/*
 * Shows the tips for one set-up area, with the text following the selection. InitWindow takes the
 * area from the database's tips object and the tip count from the team, labels the buttons and
 * then calls ShowTip. OnInput moves m_iTip and calls ShowTip again, which looks the text up anew
 * from m_iArea and m_iTip.
 */
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingInfo.h"

#include <cstdio>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZInputMng.h"

namespace {

// Looked up on each use rather than stored; null without a database, and callers must allow for
// that.
CDB_BikeSettingsTips* MeetingInfoTips() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  return db ? db->m_poTips : nullptr;
}

}  // namespace

CVOS_ZVBoxTechnicalMeetingInfo::CVOS_ZVBoxTechnicalMeetingInfo(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int i = 0; i < kOptions; ++i) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "BTN_option%d", i + 1);
    m_aoOptions[i].SetName(name);
    m_aoOptions[i].SetTextName("TXT_op_value");
    // Reuses the buffer: the first name has already been handed to SetName.
    std::snprintf(name, sizeof name, "BTN_option%d_lock", i + 1);
    m_aoLocked[i].SetName(name);
    m_aoLocked[i].SetTextName("TXT_op_value");
    // The locked looks are never shown.
    m_aoLocked[i].Hide();
    m_aoLocked[i].SetActive(false);
    m_aoLocked[i].SetEnabled(false);
  }
  OfferPcButton(kBack);
}

bool CVOS_ZVBoxTechnicalMeetingInfo::InitWindow(int initParameter) {
  CDB_BikeSettingsTips* tips = MeetingInfoTips();
  m_iArea = tips ? tips->m_iTopic : 6;
  // Areas 1 to 5 use their own title column; area 0 and values outside the range, such as the
  // fallback 6, use column 0.
  const int column = m_iArea >= 1 && m_iArea <= 5 ? m_iArea : 0;
  m_oTitleText.SetId("BOX_BIKE_SETTINGS_BUTTONS", static_cast<uint16_t>(column));
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_Team* team = races ? races->m_poTeam : nullptr;
  // Without a team the knowledge counts as 0, which still gives one tip.
  m_iTipCount = TipCount(team ? team->m_uKnowledge : 0);
  for (int i = 0; i < kOptions; ++i) {
    // A button without a text in the database keeps the label it had.
    const CDB_TextEntry* name = tips ? tips->GetTipButtonText(m_iArea, i) : nullptr;
    if (name) {
      CKD_ZTextEntry label;
      KD_ShowDbText(label, *name, name->m_uRow);
      m_aoOptions[i].SetText(label);
    }
  }
  // Must come after m_iArea and m_iTipCount are set, since ShowTip reads both.
  ShowTip();
  return CVOS_ZView::InitWindow(initParameter);
}

void CVOS_ZVBoxTechnicalMeetingInfo::ShowTip() {
  CDB_BikeSettingsTips* tips = MeetingInfoTips();
  // An area outside the six (none chosen) has no tips: the text is empty.
  const CDB_TextEntry* tip = tips && m_iTipCount > 0 ? tips->GetTipText(m_iArea, m_iTip) : nullptr;
  // The else branch matters when the selection moves: without it the previous tip's text would
  // stay on screen.
  if (tip)
    KD_ShowDbText(m_oInfo, *tip, tip->m_uRow);
  else
    m_oInfo.SetId("EMPTY_STRING", 0);
}

bool CVOS_ZVBoxTechnicalMeetingInfo::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oTitleText.Bind(object) || m_oInfo.Bind(object)) return true;
  for (int i = 0; i < kOptions; ++i)
    if (m_aoOptions[i].Bind(object) || m_aoLocked[i].Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

bool CVOS_ZVBoxTechnicalMeetingInfo::OnInput(const SInputMessage* message) {
  if (message) {
    const int kind = message->action;
    if (kind == 0 || kind == 6) {
      // Wraps by hand because a plain decrement would give -1: from 0 the selection goes to 2,
      // while the forward step below goes from 2 to 0 by the remainder.
      m_iTip = m_iTip == 0 ? kOptions - 1 : m_iTip - 1;
      ShowTip();
    } else if (kind == 1 || kind == 7) {
      m_iTip = (m_iTip + 1) % kOptions;
      ShowTip();
    }
  }
  // The base receives the message too, whether or not the selection moved.
  return CVOS_ZView::OnInput(message);
}
