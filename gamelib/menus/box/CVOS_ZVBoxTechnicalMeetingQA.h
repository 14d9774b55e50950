// CVOS_ZVBoxTechnicalMeetingQA ("Menu\box_eng_meeting_qa."): the technical
// meeting's dialogue: the crew's question ("TXT_Question") and up to four
// answers ("BTN_answer_1" to "_4" with their numbers "MOV_num1" to "_4").
// An answer leads to the next question or, at a conclusion, asks the game
// flow for it ("QA_CONCLUSION"); back returns to the previous question
// while there is one and leaves the meeting from the first.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"

class CDB_TechnicalMeetingTree;

class CVOS_ZVBoxTechnicalMeetingQA : public CVOS_ZView {
 public:
  static constexpr int kAnswers = 4;

  explicit CVOS_ZVBoxTechnicalMeetingQA(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CVOS_ZOText& Question() { return m_oQuestion; }
  CKD_ZOTextButton& Answer(int i) { return m_aoAnswers[i]; }
  CKD_ZMovieInterface& Number(int i) { return m_aoNumbers[i]; }
  // The answers the current question shows (at most four).
  int GetShownAnswers() const { return m_iShown; }

 private:
  void ShowQuestion();

  CVOS_ZOText m_oQuestion{"TXT_Question"};
  CDB_TechnicalMeetingTree* m_poTree = nullptr;
  CKD_ZOTextButton m_aoAnswers[kAnswers];
  CKD_ZMovieInterface m_aoNumbers[kAnswers];
  int m_iShown = 0;
};
