/*
 * Runs the question and answer dialogue on top of the meeting tree, which holds the position and
 * the history. InitWindow clears the tree's progress and shows the question; after that
 * OnTransition moves the tree forward or back and ShowQuestion redraws the page from it. m_iShown
 * links the two: it records how many answers are on show and so which presses are accepted.
 */
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingQA.h"

#include <cstdio>
#include <cstring>

#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"

CVOS_ZVBoxTechnicalMeetingQA::CVOS_ZVBoxTechnicalMeetingQA(CKD_ZFlashFile* movie) : CVOS_ZView(movie) {
  m_poTree = CDB_TechnicalMeetingTree::Existing();  // the database's
  for (int i = 0; i < kAnswers; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "BTN_answer_%d", i + 1);
    m_aoAnswers[i].SetName(name);
    m_aoAnswers[i].SetTextName("TXT_menu");
    std::snprintf(name, sizeof name, "MOV_num%d", i + 1);
    m_aoNumbers[i].SetName(name);
  }
  OfferPcButton(kBack);
}

bool CVOS_ZVBoxTechnicalMeetingQA::InitWindow(int initParameter) {
  const bool opened = CVOS_ZView::InitWindow(initParameter);
  // Has to come before ShowQuestion, which draws whatever question the tree is at.
  if (m_poTree) m_poTree->ClearProgress(false);
  m_oQuestion.SetActive(true);
  ShowQuestion();
  return opened;
}

void CVOS_ZVBoxTechnicalMeetingQA::ShowQuestion() {
  const int count = m_poTree ? m_poTree->GetAnswerCount() : 0;
  // Clamped to 0 to 4 so the loops stay inside the button arrays: a count of 6 shows 4, a negative
  // one shows none.
  m_iShown = count < 0 ? 0 : count > kAnswers ? kAnswers : count;
  if (m_poTree) {
    const CDB_TextEntry q = m_poTree->GetQuestionText();
    KD_ShowDbText(m_oQuestion, q, q.m_uRow);
  }
  for (int i = 0; i < kAnswers; ++i) {
    const bool shown = i < m_iShown;
    if (shown) {
      // m_poTree needs no test here: without a tree the count is 0 and no answer is shown.
      const CDB_TextEntry a = m_poTree->GetAnswerText(i);
      CKD_ZTextEntry label;
      KD_ShowDbText(label, a, a.m_uRow);
      m_aoAnswers[i].SetText(label);
    }
    // A button and its number are switched together, so answers left over from a longer question
    // disappear.
    m_aoAnswers[i].SetActive(shown);
    m_aoNumbers[i].SetActive(shown);
  }
  // Focus returns to the first answer on each question, as the button last chosen may now be
  // inactive.
  CKD_ZNavigationObj* first = m_aoAnswers[0].GetNavigationObj();
  if (m_iShown > 0 && first && m_poNavigation) m_poNavigation->SetFocus(first);
}

bool CVOS_ZVBoxTechnicalMeetingQA::RegisterObj(CKD_ZPlacedObj* object) {
  if (m_oQuestion.Bind(object)) return true;
  for (int i = 0; i < kAnswers; ++i)
    if (m_aoAnswers[i].Bind(object) || m_aoNumbers[i].Bind(object)) return true;
  return CVOS_ZView::RegisterObj(object);
}

int CVOS_ZVBoxTechnicalMeetingQA::OnTransition(SKD_ZTransition* transition) {
  const int answer = CVOS_ZView::OnTransition(transition);
  if (!transition || !m_poTree) return answer;
  int n = 0;
  // The prefix is 11 characters long, so the number is read right after it: "BTN_answer_3" gives n
  // = 3 and chooses index 2.
  if (answer != 0 && ZStartsWithNoCase(transition->name, "BTN_answer_") &&
      std::sscanf(transition->name + 11, "%d", &n) == 1) {
    // Only the answers on show: the tree refuses any other index too.
    if (n >= 1 && n <= m_iShown) m_poTree->ChooseAnswer(n - 1);
    // Tested after the choice, because choosing is what can bring the tree to a conclusion.
    if (m_poTree->IsAtConclusion()) {
      if (CKD_ZTransitionMng* transitions = m_poMovie ? m_poMovie->GetTransitionMng() : nullptr)
        transitions->AddTransition("QA_CONCLUSION", 60, nullptr);
    } else {
      ShowQuestion();
    }
    return answer;
  }
  // With a history, back is used up here: the tree steps back and 0 replaces the base's answer. On
  // the first question the base's answer stands.
  if (ZEqualNoCase(transition->name, "PCBTN_back") && m_poTree->GetHistorySize() > 0) {
    m_poTree->GoBack();
    ShowQuestion();
    return 0;
  }
  return answer;
}
