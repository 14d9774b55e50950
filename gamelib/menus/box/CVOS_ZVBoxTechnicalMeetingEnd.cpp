/*
 * Shows the conclusion the meeting tree stands on and, on confirm, weighs its cost against the
 * session time left. The constructor reads the tree once for the texts and for m_bPending, which
 * marks a conclusion still to be settled. OnTransition clears that flag, then either lets the tree
 * proceed or reports the lack of time, and finally queues the return to the box.
 */
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingEnd.h"

#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/box/BoxSession.h"
#include "gamelib/menus/box/IKD_BoxFlow.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CVOS_ZVBoxTechnicalMeetingEnd::CVOS_ZVBoxTechnicalMeetingEnd(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  m_poTree = CDB_TechnicalMeetingTree::Existing();  // the database's
  const SDB_TechnicalMeeting* tree = m_poTree ? m_poTree->GetTree() : nullptr;
  const int32_t index = m_poTree ? m_poTree->GetCurrentConclusion() : -1;
  // The index is checked against the conclusion count before the array is read; without a tree it
  // is -1, which fails the check and leaves the intro inactive.
  const bool again = tree && index >= 0 && index < tree->m_iConclusionCount &&
                     tree->m_poConclusions[index].m_eType == CDB_TechnicalMeetingTree::NONE_LASTAGAIN;
  m_oIntro.SetActive(again);
  if (m_poTree) {
    const CDB_TextEntry text = m_poTree->GetConclusionText();
    KD_ShowDbText(m_oConclusion, text, text.m_uRow);
    m_bPending = m_poTree->IsCostShown();
  }
  OfferPcButton(kConfirm);
  OfferPcButton(kBack, false);
}

bool CVOS_ZVBoxTechnicalMeetingEnd::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oConclusion.Bind(object) || m_oIntro.Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

void CVOS_ZVBoxTechnicalMeetingEnd::QueueEvent(const char* name) {
  if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
    transitions->AddTransition(name, 60, nullptr);
}

int CVOS_ZVBoxTechnicalMeetingEnd::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  // With nothing pending, a confirm gets the base's answer and queues no event here.
  if (!transition || !m_bPending || !ZEqualNoCase(transition->name, "PCBTN_CONFIRM")) return answer;
  // Cleared before the outcome is known, so a second confirm can neither apply the conclusion
  // twice nor queue the events again.
  m_bPending = false;
  const int32_t mode = KD_BoxGameMode();
  const int32_t session = KD_BoxRaceSession();
  bool enough = true;
  if (mode != DB::TIMEATTACK && mode != DB::ONLINE_CHAMPIONSHIP && session != DB::RACE_1 &&
      session != DB::RACE_2) {
    IKD_BoxFlow* flow = IKD_BoxFlow::Instance();
    // A missing flow counts as -1, which the test below treats as a session without an end.
    const float left = flow ? flow->GetRemainingSessionTime() : -1.0f;
    const SDB_TechnicalMeeting* tree = m_poTree ? m_poTree->GetTree() : nullptr;
    const int32_t index = m_poTree ? m_poTree->GetCurrentConclusion() : -1;
    // The cost is scaled by 60 to compare with the time left: a cost of 5 becomes 300.0, so 300.0
    // left is enough and 299.5 is not. An index out of range costs nothing.
    const float cost = tree && index >= 0 && index < tree->m_iConclusionCount
                           ? static_cast<float>(tree->m_poConclusions[index].m_iCost) * 60.0f
                           : 0.0f;
    // A session without an end has all the time a change costs.
    enough = left < 0.0f || left >= cost;
  }
  if (enough) {
    if (m_poTree) m_poTree->Proceed();
  } else {
    QueueEvent("NOTENOUGHTIME");
  }
  // Queued after "NOTENOUGHTIME", so the refusal is in the queue ahead of the return.
  QueueEvent("BACKTOBOX");
  return answer;
}
