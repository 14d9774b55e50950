// CDB_TechnicalMeetingTree: the technical meeting of a race weekend, a
// dialogue with the crew read from "Data\DB_TechnicalMeetingTree.xml".
// Every answer leads to a further question or to a conclusion; a
// conclusion may step the current bike's settings, set the track's ideal
// settings, undo the last change, or only explain. A change costs session
// time (handed to the running race) and pushes a race advice.
//
// The current bike settings are always those of the bike of the team of
// the race manager's current rider.
//
// CDB_BikeSettingsTips: the tip and button texts of the meeting's
// information page, six topics of ten tips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamelib/database/master/CDB_TextEntry.h"

class CDB_VehicleSettings;

// The step record of a conclusion: rounding steps of the bike settings, and
// tyre compounds (-1 keeps the compound).
struct SDB_TMSettings {
  int32_t StiffnessFront, StiffnessRear;
  int32_t CompressionDumperFront, CompressionDumperRear;
  int32_t ReboundDumperFront, ReboundDumperRear;
  int32_t ChainAdjustment;
  int32_t BrakesFront, BrakesRear;
  int32_t TireFront, TireRear;
  int32_t PreloadFront, PreloadRear;
  int32_t Rake, Trail;
  int32_t GearsRatio;
};

struct SDB_TMConclusion {
  int32_t m_iID;
  char* m_pcEntry;
  int16_t m_iRow;
  SDB_TMSettings* m_poSettings;  // null: the conclusion changes nothing
  int32_t m_iCost;               // minutes of session time; 0 = free
  int32_t m_eType;               // CDB_TechnicalMeetingTree::EConclusionType
};

struct SDB_TMQuestion;

struct SDB_TMAnswer {
  char* m_pcEntry;
  int16_t m_iRow;
  SDB_TMQuestion* m_poQuestion;
  SDB_TMConclusion* m_poConclusion;
};

struct SDB_TMQuestion {
  int32_t m_iID;
  char* m_pcEntry;
  int16_t m_iRow;
  uint8_t m_bHidden;  // answered automatically
  SDB_TMAnswer* m_poAnswers;
  int32_t m_iAnswerCount;
};

struct SDB_TMOption {
  int32_t ShortSettingMaxTime;  // minutes
};

struct SDB_TechnicalMeeting {
  SDB_TMQuestion* m_poQuestions;
  int32_t m_iQuestionCount;
  SDB_TMConclusion* m_poConclusions;
  int32_t m_iConclusionCount;
  SDB_TMOption* m_poOption;
};

class CDB_TechnicalMeetingTree {
 public:
  enum EConclusionType : int32_t {
    STANDARD_SETTINGS = 0,
    BEST_FOR_RACE = 1,
    BEST_FOR_QUAL = 2,
    UNDO_SETTINGS = 3,
    NONE_LASTAGAIN = 4,
    NONE_EXPLANATION = 5,
    NONE_ASYOUWANT = 6,
    NONE_PERFECT = 7,
    NONE = 8,
  };
  static constexpr const char* kPath = "Data\\DB_TechnicalMeetingTree.xml";
  // Questions left by answering that GoBack remembers; older ones drop out.
  static constexpr size_t kMaxHistory = 64;

  // The process-wide tree, created and read from kPath on the first call.
  static CDB_TechnicalMeetingTree* GetInstance();
  // The tree when it exists, without creating it.
  static CDB_TechnicalMeetingTree* Existing() { return s_poInstance; }
  // Frees the tree (the database teardown); the next GetInstance reads it
  // again.
  static void DestroyInstance();

  // Reads a tree in place of the one held, with the state back to its
  // construction values. False (and no tree) when the file cannot be read
  // or holds no question or no conclusion; every operation then answers
  // its empty result and changes nothing.
  bool Load(const char* path);
  bool HasTree() const { return m_poTree != nullptr; }

  // The index of the first question (conclusion) with that ID; 0 when none
  // has it.
  int32_t FindQuestion(int32_t id) const;
  int32_t FindConclusion(int32_t id) const;

  // Hidden questions are answered automatically first (see the .cpp).
  CDB_TextEntry GetQuestionText();
  int32_t GetAnswerCount();
  CDB_TextEntry GetAnswerText(int32_t i);
  void ChooseAnswer(int32_t i);
  CDB_TextEntry GoBack();
  CDB_TextEntry GetConclusionText();
  CDB_TextEntry GetLastConclusionText();
  // Carries out the current conclusion.
  void Proceed();

  // Both tyres DRY_MEDIUM and every setting 0 on the current bike.
  void ResetBikeSettings();
  // Every state field back to its construction value (the tree stays).
  void ResetState();
  // Before a new meeting: back to the first question, no conclusion, no
  // flags; with alsoChanges the ideal-applied flag, the last settings and
  // the menus' flag too. The last conclusion (what "same again" shows) and
  // the kind of the last conclusion stay.
  void ClearProgress(bool alsoChanges);

  bool IsAtConclusion() const { return m_bAtConclusion != 0; }
  bool IsCostShown() const { return m_bCostShown != 0; }
  bool IsIdealApplied() const { return m_bIdealApplied != 0; }
  int32_t GetCurrentQuestion() const { return m_iCurrentQuestion; }
  int32_t GetCurrentConclusion() const { return m_iCurrentConclusion; }
  int32_t GetLastConclusionType() const { return m_iLastConclusionType; }
  int32_t GetAutomaticAnswer() const { return m_iAutomaticAnswer; }
  size_t GetHistorySize() const { return m_oHistory.size(); }
  const SDB_TechnicalMeeting* GetTree() const { return m_poTree; }

  // The bike settings the meeting changes; null when the selection has no
  // rider, team, bike or settings record.
  static CDB_VehicleSettings* CurrentBikeSettings();

  // Set by every change of the bike settings, cleared by a refused change;
  // the menus read it.
  static uint8_t s_bSettingsChanged;

  // State the menus also set and clear.
  uint8_t m_bMenuFlag = 0;

  // Made only through GetInstance (public for the engine allocator).
  CDB_TechnicalMeetingTree() = default;
  ~CDB_TechnicalMeetingTree();
  CDB_TechnicalMeetingTree(const CDB_TechnicalMeetingTree&) = delete;
  CDB_TechnicalMeetingTree& operator=(const CDB_TechnicalMeetingTree&) = delete;

 private:
  void FreeTree();
  void ResolveHiddenQuestions();
  int32_t AutomaticAnswer() const;
  void ApplyIdealSettings(bool qualifying);
  void PrepareUndo(SDB_TMConclusion& c);
  void ApplyAnswer();
  void PushSettingAdvice(const SDB_TMConclusion& c);
  void SpendMeetingTime(const SDB_TMConclusion& c);
  SDB_TMConclusion* Conclusion(int32_t index) const;
  SDB_TMQuestion* Question(int32_t index) const;

  SDB_TechnicalMeeting* m_poTree = nullptr;
  int32_t m_iCurrentQuestion = 0;
  int32_t m_iCurrentConclusion = 0;
  uint8_t m_bAtConclusion = 0;
  uint8_t m_bCostShown = 0;
  uint8_t m_bIdealApplied = 0;
  int32_t m_iAutomaticAnswer = 0;
  int32_t m_iLastConclusionID = 0;
  int32_t m_iLastConclusionType = NONE;
  int32_t m_iPreviousFrontTyre = 0;
  int32_t m_iPreviousRearTyre = 0;
  SDB_TMSettings* m_poLastSettings = nullptr;
  std::vector<int32_t> m_oHistory;

  static CDB_TechnicalMeetingTree* s_poInstance;
};

class CDB_BikeSettingsTips {
 public:
  static constexpr int kTopics = 6;
  static constexpr int kTipsPerTopic = 10;

  // Tip [t][i]: the topic's name at row i; button [t][i]:
  // "TECHNICAL_MEETING_INFO_TIPnn_BUTTONNAME" for nn = i + 1 at row 0.
  CDB_BikeSettingsTips();

  // Null outside the six topics and ten tips.
  const CDB_TextEntry* GetTipText(int32_t topic, int32_t tip) const;
  const CDB_TextEntry* GetTipButtonText(int32_t topic, int32_t tip) const;

  CDB_TextEntry m_aoTips[kTopics * kTipsPerTopic];
  CDB_TextEntry m_aoButtons[kTopics * kTipsPerTopic];
  int32_t m_iTopic = kTopics;  // none chosen yet
};
