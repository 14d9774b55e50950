/*
 * Shows the advice that the manager holds as selected when the page is built, marks it read at
 * once, and drops a one-time advice on confirm or back. The texts are filled only in the
 * constructor, so a later selection does not reach an open page. m_poAdvice points at an advice
 * the manager owns and has to be looked up there again before it is used on leaving.
 */
#include "gamelib/menus/box/CKD_ZVBoxAdvice.h"

#include "gamelib/database/weekend/CDB_RaceAdvice.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/box/BoxSession.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "gamelib/menus/toolkit/ZTK_BoxAdviceListModel.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"

CKD_ZVBoxAdvice::CKD_ZVBoxAdvice(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  for (int i = 0; i < kTexts; ++i) m_aoTexts[i].SetName(kTextNames[i]);
  for (ePcButton b : {kConfirm, kBack}) OfferPcButton(b);
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  m_poAdvice = advices ? advices->GetSelected() : nullptr;
  // Without a selection the texts stay unset, but confirm and back are already on offer.
  if (!m_poAdvice) return;
  ZTK_BoxAdviceListModel::FormatAdviceSession(m_poAdvice->m_iSession, m_aoTexts[kSession]);
  // The real hours, minutes and seconds (the list shows the same).
  ZTK_BoxAdviceListModel::FormatAdviceTime(m_poAdvice->m_fTime, m_aoTexts[kDate]);
  KD_ShowDbText(m_aoTexts[kTitle], m_poAdvice->m_oTitle, m_poAdvice->m_oTitle.m_uRow);
  KD_ShowDbText(m_aoTexts[kAdvice], m_poAdvice->m_oDescription, m_poAdvice->m_oDescription.m_uRow);
  m_poAdvice->m_iRead = 1;
}

bool CKD_ZVBoxAdvice::RegisterObj(CKD_ZPlacedObj* object) {
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

int CKD_ZVBoxAdvice::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  if (!transition || (!ZEqualNoCase(transition->name, "PCBTN_CONFIRM") && !ZEqualNoCase(transition->name, "PCBTN_BACK")))
    return answer;
  // The manager may have dropped the advice meanwhile: only one it still
  // holds is removed.
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing();
  bool held = false;
  // Only addresses are compared here; m_iShowMode is read once held is true, because a dropped
  // advice may no longer exist.
  for (uint32_t i = 0; advices && m_poAdvice && i < advices->GetCount(); ++i) held = held || advices->GetAdvice(i) == m_poAdvice;
  if (held && m_poAdvice->m_iShowMode == DB::ONE_SHOW) {
    advices->RemoveAdvice(m_poAdvice);
    // Cleared so that a second confirm or back finds nothing left to remove.
    m_poAdvice = nullptr;
  }
  // Set on confirm and back alike, whether or not an advice was removed.
  CDB_TechnicalMeetingTree::s_bSettingsChanged = 1;
  return answer;
}
