/*
 * Runs the crew dialogue of a race weekend over a tree of questions, answers and conclusions read
 * from XML, and carries the chosen conclusion over to the current rider's bike. The tables in
 * TechMeetingMeta tell the XML reader where each element lands in the plain records, and Load
 * keeps the resulting tree with the dialogue state reset. A menu asks for the question and its
 * answers, passes the choice to ChooseAnswer, and once at a conclusion calls GetConclusionText
 * before Proceed, because the text call records what a later undo inverts. Position is held as
 * indices into the tree's top-level arrays, while the last settings are held as a pointer into the
 * tree. The tips class at the end is independent of the dialogue and fills fixed arrays of text
 * keys.
 */
#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"

#include <cstddef>
#include <cstdio>

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "libs/xmllib/XmlMetadata.h"

// ---------------------------------------------------------------- file layout

namespace TechMeetingMeta {

// The member is located by offsetof, so the fields of a record can be reordered without touching
// these tables.
#define TM_FIELD(Record, name, type, field) \
  SKD_XmlMetaMember { name, type, static_cast<int32_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, 1, 0, 0, nullptr }
#define TM_TEXT(Record, field) \
  SKD_XmlMetaMember { "Entry", XMV_STRING, static_cast<int32_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, 1, 0, 1, nullptr }
#define TM_ID(Record, field) \
  SKD_XmlMetaMember { "ID", XMV_INT, static_cast<int32_t>(offsetof(Record, field)), nullptr, 0, nullptr, 0, 1, 1, 0, nullptr }
// A record held by pointer: read from a child element of that name, or
// linked by an attribute of that name naming the record's ID.
#define TM_REF(Record, name, field, type) \
  SKD_XmlMetaMember { name, XMV_NESTED, static_cast<int32_t>(offsetof(Record, field)), &type, 0, nullptr, 0, 1, 0, 1, nullptr }
// A list needs two offsets, one for the array pointer and one for its element count, and both must
// be fields of the same record.
#define TM_LIST(Record, name, field, count, type)                                                              \
  SKD_XmlMetaMember {                                                                                          \
    name, XMV_NESTED, static_cast<int32_t>(offsetof(Record, field)), &type,                                    \
        static_cast<int32_t>(offsetof(Record, count)), nullptr, 0, 1, 0, 0, nullptr                            \
  }

// Several names share a number, such as MIN_TIRE_TYPE_WET and TIRE_TYPE_INTERMEDIATE at 3. The
// numbers must agree with the DB compound constants, because UsableTyre compares them directly.
const SKD_XmlMetaEnum kTyres[] = {
    {"TIRE_TYPE_INVALID", -1},     {"MIN_TIRE_TYPE_DRY", 0}, {"TIRE_TYPE_DRY_SOFT", 0},
    {"TIRE_TYPE_DRY_MEDIUM", 1},   {"TIRE_TYPE_DRY_HARD", 2}, {"MIN_TIRE_TYPE_WET", 3},
    {"TIRE_TYPE_INTERMEDIATE", 3}, {"TIRE_TYPE_WET", 4},      {"MAX_TIRE_TYPE", 5},
};
// These numbers must match EConclusionType in the header: Proceed and AutomaticAnswer switch on
// the stored number, not on the name.
const SKD_XmlMetaEnum kConclusionTypes[] = {
    {"STANDARD_SETTINGS", 0}, {"BEST_FOR_RACE", 1},    {"BEST_FOR_QUAL", 2},
    {"UNDO_SETTINGS", 3},     {"NONE_LASTAGAIN", 4},   {"NONE_EXPLANATION", 5},
    {"NONE_ASYOUWANT", 6},    {"NONE_PERFECT", 7},     {"NONE", 8},
};

// The XML name is the field name itself, so renaming a field of SDB_TMSettings also changes the
// name looked for in the data file.
#define TM_STEP(field) TM_FIELD(SDB_TMSettings, #field, XMV_INT, field)
#define TM_TYRE(field)                                                                                          \
  SKD_XmlMetaMember {                                                                                           \
    #field, XMV_ENUM, static_cast<int32_t>(offsetof(SDB_TMSettings, field)), nullptr, 0, kTyres,               \
        static_cast<int32_t>(sizeof kTyres / sizeof kTyres[0]), 1, 0, 0, nullptr                               \
  }

const SKD_XmlMetaMember kSettingsMembers[] = {
    TM_STEP(StiffnessFront),     TM_STEP(StiffnessRear),   TM_STEP(CompressionDumperFront),
    TM_STEP(CompressionDumperRear), TM_STEP(ReboundDumperFront), TM_STEP(ReboundDumperRear),
    TM_STEP(ChainAdjustment),    TM_STEP(BrakesFront),     TM_STEP(BrakesRear),
    TM_TYRE(TireFront),          TM_TYRE(TireRear),        TM_STEP(PreloadFront),
    TM_STEP(PreloadRear),        TM_STEP(Rake),            TM_STEP(Trail),
    TM_STEP(GearsRatio),
};
// The member count is written by hand in each type below as well. Here 16 is the number of rows in
// kSettingsMembers, and a row added there needs this number raised with it.
const SKD_XmlMetaType kSettings = {sizeof(SDB_TMSettings), alignof(SDB_TMSettings), kSettingsMembers, 16,
                                   "Settings", nullptr, nullptr, 0, nullptr};

const SKD_XmlMetaMember kConclusionMembers[] = {
    TM_ID(SDB_TMConclusion, m_iID),
    TM_TEXT(SDB_TMConclusion, m_pcEntry),
    TM_FIELD(SDB_TMConclusion, "Row", XMV_SHORT, m_iRow),
    TM_REF(SDB_TMConclusion, "Settings", m_poSettings, kSettings),
    TM_FIELD(SDB_TMConclusion, "Cost", XMV_INT, m_iCost),
    SKD_XmlMetaMember{"ConclusionType", XMV_ENUM, static_cast<int32_t>(offsetof(SDB_TMConclusion, m_eType)), nullptr,
                      0, kConclusionTypes,
                      static_cast<int32_t>(sizeof kConclusionTypes / sizeof kConclusionTypes[0]), 1, 0, 0, nullptr},
};
const SKD_XmlMetaType kConclusion = {sizeof(SDB_TMConclusion), alignof(SDB_TMConclusion), kConclusionMembers, 6,
                                     "Conclusion", nullptr, nullptr, 0, nullptr};

// Questions hold answers and answers point to questions, so one type must be named before it is
// defined. A const at namespace scope is otherwise private to its translation unit and cannot be
// declared ahead, hence the extern.
extern const SKD_XmlMetaType kQuestion;
const SKD_XmlMetaMember kAnswerMembers[] = {
    TM_TEXT(SDB_TMAnswer, m_pcEntry),
    TM_FIELD(SDB_TMAnswer, "Row", XMV_SHORT, m_iRow),
    TM_REF(SDB_TMAnswer, "Question", m_poQuestion, kQuestion),
    TM_REF(SDB_TMAnswer, "Conclusion", m_poConclusion, kConclusion),
};
const SKD_XmlMetaType kAnswer = {sizeof(SDB_TMAnswer), alignof(SDB_TMAnswer), kAnswerMembers, 4,
                                 "Answer", nullptr, nullptr, 0, nullptr};

const SKD_XmlMetaMember kQuestionMembers[] = {
    TM_ID(SDB_TMQuestion, m_iID),
    TM_TEXT(SDB_TMQuestion, m_pcEntry),
    TM_FIELD(SDB_TMQuestion, "Row", XMV_SHORT, m_iRow),
    TM_FIELD(SDB_TMQuestion, "Hidden", XMV_BOOL, m_bHidden),
    TM_LIST(SDB_TMQuestion, "Answer", m_poAnswers, m_iAnswerCount, kAnswer),
};
const SKD_XmlMetaType kQuestion = {sizeof(SDB_TMQuestion), alignof(SDB_TMQuestion), kQuestionMembers, 5,
                                   "Question", nullptr, nullptr, 0, nullptr};

const SKD_XmlMetaMember kOptionMembers[] = {
    TM_FIELD(SDB_TMOption, "ShortSettingMaxTime", XMV_INT, ShortSettingMaxTime),
};
const SKD_XmlMetaType kOption = {sizeof(SDB_TMOption), alignof(SDB_TMOption), kOptionMembers, 1,
                                 "TechnicalOption", nullptr, nullptr, 0, nullptr};

// The root of the layout, handed to ReadXML by Load. Only the questions and conclusions listed
// here directly have an index in the dialogue.
const SKD_XmlMetaMember kMeetingMembers[] = {
    TM_LIST(SDB_TechnicalMeeting, "Question", m_poQuestions, m_iQuestionCount, kQuestion),
    TM_LIST(SDB_TechnicalMeeting, "Conclusion", m_poConclusions, m_iConclusionCount, kConclusion),
    TM_REF(SDB_TechnicalMeeting, "TechnicalOption", m_poOption, kOption),
};
const SKD_XmlMetaType kMeeting = {sizeof(SDB_TechnicalMeeting), alignof(SDB_TechnicalMeeting), kMeetingMembers, 3,
                                  "TechnicalMeeting", nullptr, nullptr, 0, nullptr};

// A compound the bike can take; anything else (an unknown name reads as
// 0xBAADF00D) keeps the compound, like "TIRE_TYPE_INVALID".
int32_t UsableTyre(int32_t value) { return value >= DB::DRY_SOFT && value <= DB::WET ? value : -1; }

// The row is stored unsigned, so a row of -1 in the data would become 65535.
CDB_TextEntry TextOf(const char* entry, int16_t row) {
  CDB_TextEntry text;
  text.m_iEntry = DB::TextKey(entry);
  text.m_uRow = static_cast<uint16_t>(row);
  return text;
}

// Tells a conclusion to be shown from one that only steers the dialogue. Either an entry or a
// nonzero row is enough; ChooseAnswer restarts at the first question when both are absent.
bool HasText(const SDB_TMConclusion& c) { return c.m_pcEntry || c.m_iRow != 0; }

// With no race manager or no current race the weather counts as dry, so the dialogue also works
// outside a race.
bool DryWeather() {
  CDB_RaceMng* rm = CDB_RaceMng::Instance();
  CDB_GenericRace* race = rm ? rm->GetCurrentRace() : nullptr;
  if (!race) return true;
  int32_t w = race->GetWeather(1);
  return w == DB::WEATHER_SUNNY || w == DB::WEATHER_CLOUDY;
}

}  // namespace TechMeetingMeta

using namespace TechMeetingMeta;

CDB_TechnicalMeetingTree* CDB_TechnicalMeetingTree::s_poInstance = nullptr;
// Being static, this flag is not touched by ResetState and outlives DestroyInstance.
uint8_t CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;

// ---------------------------------------------------------------- lifetime

CDB_TechnicalMeetingTree* CDB_TechnicalMeetingTree::GetInstance() {
  // The instance is kept even when its file cannot be read. Later calls then return it without a
  // tree and do not try the file again until DestroyInstance or an explicit Load.
  if (!s_poInstance) {
    s_poInstance = DB::New<CDB_TechnicalMeetingTree>();
    if (s_poInstance) s_poInstance->Load(kPath);
  }
  return s_poInstance;
}

void CDB_TechnicalMeetingTree::DestroyInstance() { DB::Delete(s_poInstance); }

CDB_TechnicalMeetingTree::~CDB_TechnicalMeetingTree() { FreeTree(); }

// The pointer is cleared after the release, so the destructor can run this again after a failed
// Load without freeing twice.
void CDB_TechnicalMeetingTree::FreeTree() {
  if (m_poTree) CKD_XmlMetadata::Free(m_poTree);
  m_poTree = nullptr;
}

bool CDB_TechnicalMeetingTree::Load(const char* path) {
  FreeTree();
  // m_poLastSettings points into the tree just freed, so the state must be cleared along with it.
  ResetState();
  CKD_XmlMetadata reader;
  // The reader is a local, but the tree it returns belongs to this object until FreeTree. The cast
  // holds only while kMeeting describes SDB_TechnicalMeeting.
  m_poTree = static_cast<SDB_TechnicalMeeting*>(reader.ReadXML(path, &kMeeting));
  // A dialogue needs somewhere to start and somewhere to end: a tree
  // without questions or without conclusions is not kept.
  if (m_poTree && (m_poTree->m_iQuestionCount <= 0 || m_poTree->m_iConclusionCount <= 0)) FreeTree();
  return m_poTree != nullptr;
}

void CDB_TechnicalMeetingTree::ResetState() {
  m_iCurrentQuestion = 0;
  m_iCurrentConclusion = 0;
  m_bAtConclusion = 0;
  m_bCostShown = 0;
  m_bIdealApplied = 0;
  m_bMenuFlag = 0;
  m_iAutomaticAnswer = 0;
  m_iLastConclusionID = 0;
  // NONE stands for no conclusion yet and sends AutomaticAnswer to its session-based default.
  m_iLastConclusionType = NONE;
  m_iPreviousFrontTyre = 0;
  m_iPreviousRearTyre = 0;
  m_poLastSettings = nullptr;
  m_oHistory.clear();
}

void CDB_TechnicalMeetingTree::ClearProgress(bool alsoChanges) {
  m_iCurrentQuestion = 0;
  m_iCurrentConclusion = 0;
  m_bAtConclusion = 0;
  m_bCostShown = 0;
  m_oHistory.clear();
  // Without alsoChanges the last settings and the ideal flag survive, so a change made in an
  // earlier meeting can still be undone in the next one.
  if (!alsoChanges) return;
  m_bIdealApplied = 0;
  m_poLastSettings = nullptr;
  m_bMenuFlag = 0;
}

// ---------------------------------------------------------------- lookups

SDB_TMQuestion* CDB_TechnicalMeetingTree::Question(int32_t index) const {
  // The index is a position in the array, not an ID. A missing tree gives null as well, which is
  // how the callers become no-ops without a tree.
  if (!m_poTree || index < 0 || index >= m_poTree->m_iQuestionCount) return nullptr;
  return &m_poTree->m_poQuestions[index];
}

SDB_TMConclusion* CDB_TechnicalMeetingTree::Conclusion(int32_t index) const {
  if (!m_poTree || index < 0 || index >= m_poTree->m_iConclusionCount) return nullptr;
  return &m_poTree->m_poConclusions[index];
}

// The fallback cannot be told from a real match. With IDs 10, 20, 20 a search for 20 gives 1, and
// a search for 30 gives 0, which sends the dialogue back to its start.
int32_t CDB_TechnicalMeetingTree::FindQuestion(int32_t id) const {
  for (int32_t i = 0; m_poTree && i < m_poTree->m_iQuestionCount; ++i)
    if (m_poTree->m_poQuestions[i].m_iID == id) return i;
  return 0;
}

int32_t CDB_TechnicalMeetingTree::FindConclusion(int32_t id) const {
  for (int32_t i = 0; m_poTree && i < m_poTree->m_iConclusionCount; ++i)
    if (m_poTree->m_poConclusions[i].m_iID == id) return i;
  return 0;
}

CDB_VehicleSettings* CDB_TechnicalMeetingTree::CurrentBikeSettings() {
  CDB_RaceMng* rm = CDB_RaceMng::Instance();
  if (!rm || !rm->m_poPilot) return nullptr;
  return CDB_GenericRace::SettingsOfTeam(rm->m_poPilot->m_poTeam);
}

// ---------------------------------------------------------------- dialogue

// The answer a hidden question takes, from the kind of the last conclusion
// and, before the first one, from the weekend session.
int32_t CDB_TechnicalMeetingTree::AutomaticAnswer() const {
  // The result is a zero-based answer index, so the answers of hidden questions must stand in the
  // data file in the order assumed here. After BEST_FOR_QUAL, for example, the fourth answer is
  // taken.
  switch (m_iLastConclusionType) {
    case STANDARD_SETTINGS:
    case BEST_FOR_RACE:
    case BEST_FOR_QUAL:
    case NONE_LASTAGAIN:
      return 3;
    case UNDO_SETTINGS:
    case NONE_EXPLANATION:
      return 0;
    case NONE_ASYOUWANT:
    case NONE_PERFECT:
      return DryWeather() ? 1 : 2;
    default: {
      CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
      int32_t session = db ? db->m_eRaceSession : DB::SESSION_NONE;
      // Depends on the order of the session enum: what lies from the first superpole to the
      // warm-up is chosen by weather, other sessions take answer 0.
      if (session >= DB::SUPERPOLE_1 && session <= DB::WARM_UP) return DryWeather() ? 1 : 2;
      return 0;
    }
  }
}

// Moves the current question along without adding to the history, so the questions skipped here
// are not steps that GoBack returns to.
void CDB_TechnicalMeetingTree::ResolveHiddenQuestions() {
  // A chain of hidden questions never revisits one unless the tree loops;
  // a looping tree stops after one pass over its questions.
  for (int32_t guard = 0; m_poTree && guard <= m_poTree->m_iQuestionCount; ++guard) {
    SDB_TMQuestion* q = Question(m_iCurrentQuestion);
    if (!q || !q->m_bHidden) return;
    // The choice does not look at the question, so hidden questions in a row are answered by the
    // same rule.
    int32_t a = AutomaticAnswer();
    m_iAutomaticAnswer = a;
    // A hidden question stays current when it lacks that answer or the answer has no further
    // question. Index 3, for instance, needs at least four answers.
    if (a >= q->m_iAnswerCount || !q->m_poAnswers[a].m_poQuestion) return;
    // The answer holds a record pointer while the position is an index, so the step goes through
    // the ID to find the top-level entry.
    m_iCurrentQuestion = FindQuestion(q->m_poAnswers[a].m_poQuestion->m_iID);
  }
}

CDB_TextEntry CDB_TechnicalMeetingTree::GetQuestionText() {
  ResolveHiddenQuestions();
  // A question is on display again, so the cost of an earlier conclusion must no longer show.
  m_bCostShown = 0;
  SDB_TMQuestion* q = Question(m_iCurrentQuestion);
  return q ? TextOf(q->m_pcEntry, q->m_iRow) : CDB_TextEntry();
}

int32_t CDB_TechnicalMeetingTree::GetAnswerCount() {
  ResolveHiddenQuestions();
  SDB_TMQuestion* q = Question(m_iCurrentQuestion);
  return q ? q->m_iAnswerCount : 0;
}

CDB_TextEntry CDB_TechnicalMeetingTree::GetAnswerText(int32_t i) {
  ResolveHiddenQuestions();
  SDB_TMQuestion* q = Question(m_iCurrentQuestion);
  if (!q || i < 0 || i >= q->m_iAnswerCount) return CDB_TextEntry();
  return TextOf(q->m_poAnswers[i].m_pcEntry, q->m_poAnswers[i].m_iRow);
}

// Hidden questions are not resolved here: the index applies to the current question as it stands.
// One of the question or answer getters has to run first, so that the choice matches what was
// displayed.
void CDB_TechnicalMeetingTree::ChooseAnswer(int32_t i) {
  SDB_TMQuestion* q = Question(m_iCurrentQuestion);
  if (!q || i < 0 || i >= q->m_iAnswerCount) return;
  const SDB_TMAnswer& a = q->m_poAnswers[i];
  // The conclusion is tested first, so an answer that has both a conclusion and a question ends at
  // the conclusion.
  if (!a.m_poConclusion) {
    if (!a.m_poQuestion) return;  // leads nowhere: the dialogue stays
    // Dropping the oldest entry before the push keeps the history at 64 at the most; the 65th
    // answered question pushes out the first.
    if (m_oHistory.size() >= kMaxHistory) m_oHistory.erase(m_oHistory.begin());
    m_oHistory.push_back(m_iCurrentQuestion);
    m_iCurrentQuestion = FindQuestion(a.m_poQuestion->m_iID);
    m_bAtConclusion = 0;
  } else if (HasText(*a.m_poConclusion)) {
    // The current question and the history stay as they are here; the history is dropped only when
    // GetConclusionText runs.
    m_iCurrentConclusion = FindConclusion(a.m_poConclusion->m_iID);
    m_bAtConclusion = 1;
  } else {
    // A conclusion without text is not shown and Proceed is not needed for it. Its type is
    // recorded and the dialogue restarts, so a hidden first question now branches on that type:
    // NONE_EXPLANATION, for example, makes it take answer 0.
    m_bAtConclusion = 0;
    m_iLastConclusionType = a.m_poConclusion->m_eType;
    m_iCurrentQuestion = 0;
    m_oHistory.clear();
  }
}

CDB_TextEntry CDB_TechnicalMeetingTree::GoBack() {
  if (m_oHistory.empty()) return GetQuestionText();
  // The last step back goes to the first question instead of the stored one, and hidden questions
  // are resolved afresh from there. With history 0, 4 and current question 7, the first call
  // returns to 4 and the second to 0.
  if (m_oHistory.size() == 1) {
    m_oHistory.clear();
    m_iCurrentQuestion = 0;
    m_iCurrentConclusion = 0;
    m_bAtConclusion = 0;
    return GetQuestionText();
  }
  m_iCurrentQuestion = m_oHistory.back();
  m_oHistory.pop_back();
  SDB_TMQuestion* q = Question(m_iCurrentQuestion);
  return q ? TextOf(q->m_pcEntry, q->m_iRow) : CDB_TextEntry();
}

CDB_TextEntry CDB_TechnicalMeetingTree::GetConclusionText() {
  // Once the conclusion's text is requested, GoBack has no earlier question to return to.
  m_oHistory.clear();
  SDB_TMConclusion* c = Conclusion(m_iCurrentConclusion);
  if (!c) return CDB_TextEntry();
  // Returns before the type is recorded, so repeating a conclusion leaves the previous type in
  // force for hidden questions.
  if (c->m_eType == NONE_LASTAGAIN) return GetLastConclusionText();
  // An undo must not replace the record it is about to invert. Other conclusions do replace it,
  // even with null, so after a mere explanation there are no steps left to invert.
  if (c->m_eType != UNDO_SETTINGS) m_poLastSettings = c->m_poSettings;
  m_iLastConclusionType = c->m_eType;
  m_bCostShown = c->m_iCost != 0;
  return TextOf(c->m_pcEntry, c->m_iRow);
}

CDB_TextEntry CDB_TechnicalMeetingTree::GetLastConclusionText() {
  // The ID starts at 0 and FindConclusion falls back to index 0, so with a tree loaded this yields
  // a conclusion even before any has been carried out.
  SDB_TMConclusion* c = Conclusion(FindConclusion(m_iLastConclusionID));
  if (!c) return CDB_TextEntry();
  c->m_poSettings = nullptr;  // shown again, it no longer changes the settings
  m_bCostShown = 0;
  return TextOf(c->m_pcEntry, c->m_iRow);
}

// ---------------------------------------------------------------- changes

void CDB_TechnicalMeetingTree::Proceed() {
  SDB_TMConclusion* c = Conclusion(m_iCurrentConclusion);
  if (!c) return;
  // NONE_PERFECT is left out, so a later repeat shows the conclusion before it.
  if (c->m_eType != NONE_PERFECT) m_iLastConclusionID = c->m_iID;
  switch (c->m_eType) {
    case BEST_FOR_RACE:
    case BEST_FOR_QUAL:
      ApplyIdealSettings(c->m_eType == BEST_FOR_QUAL);
      break;
    case UNDO_SETTINGS:
      // Ideal settings are absolute values with no steps to invert, so their undo puts the bike
      // back to defaults, not to its earlier values. The flag is cleared first, which lets the
      // next undo take the step-based path.
      if (m_bIdealApplied) {
        m_bIdealApplied = 0;
        ResetBikeSettings();
        SpendMeetingTime(*c);
        break;
      }
      // Must precede ApplyAnswer, which reads the settings pointer that PrepareUndo places in this
      // conclusion.
      PrepareUndo(*c);
      ApplyAnswer();
      break;
    // A conclusion without settings ends at once in ApplyAnswer, costing no time and pushing no
    // advice.
    default:
      ApplyAnswer();
      break;
  }
}

void CDB_TechnicalMeetingTree::ApplyIdealSettings(bool qualifying) {
  SDB_TMConclusion* c = Conclusion(m_iCurrentConclusion);
  CDB_VehicleSettings* bike = CurrentBikeSettings();
  CDB_RaceMng* rm = CDB_RaceMng::Instance();
  const CDB_Track* track = rm ? rm->m_poTrack : nullptr;
  // Everything needed is checked before the first write, so a missing track or bike leaves the
  // settings whole.
  if (!c || !bike || !track) return;
  bool wet = !DryWeather();
  for (int s = 0; s < CDB_VehicleSettings::SETTING_COUNT; ++s)
    bike->Setting(s).SetDisplayValue(track->GetIdealSetting(s, wet, qualifying));
  // The old compounds must be saved before the next two assignments overwrite them.
  m_iPreviousFrontTyre = bike->m_oTyres.m_iFront;
  m_iPreviousRearTyre = bike->m_oTyres.m_iRear;
  bike->m_oTyres.m_iFront = track->GetIdealTyre(false, wet, qualifying);
  bike->m_oTyres.m_iRear = track->GetIdealTyre(true, wet, qualifying);
  PushSettingAdvice(*c);
  SpendMeetingTime(*c);
  s_bSettingsChanged = 1;
  m_bIdealApplied = 1;
}

// The last change, inverted in place: a second undo applies it again. A
// compound the change kept stays kept by its undo.
void CDB_TechnicalMeetingTree::PrepareUndo(SDB_TMConclusion& c) {
  SDB_TMSettings* s = m_poLastSettings;
  if (!s) return;
  // The undo conclusion shares the record with the change it inverts; no copy is made.
  c.m_poSettings = s;
  // The compounds are absent from this list because they are choices, not steps. A BrakesFront of
  // 2 becomes -2, and 2 again on the following undo.
  for (int32_t* f : {&s->StiffnessFront, &s->StiffnessRear, &s->CompressionDumperFront, &s->CompressionDumperRear,
                     &s->ReboundDumperFront, &s->ReboundDumperRear, &s->ChainAdjustment, &s->BrakesFront,
                     &s->BrakesRear, &s->PreloadFront, &s->PreloadRear, &s->Rake, &s->Trail, &s->GearsRatio})
    *f = -*f;
  // Suppose a change replaced compound 0 with 2. The record now gets 0, and ApplyAnswer saves the
  // fitted 2 as previous while putting 0 back, so another undo brings 2 again.
  if (UsableTyre(s->TireFront) != -1) s->TireFront = m_iPreviousFrontTyre;
  if (UsableTyre(s->TireRear) != -1) s->TireRear = m_iPreviousRearTyre;
}

void CDB_TechnicalMeetingTree::ApplyAnswer() {
  SDB_TMConclusion* c = Conclusion(m_iCurrentConclusion);
  CDB_VehicleSettings* bike = CurrentBikeSettings();
  if (!c || !c->m_poSettings || !bike) return;
  const SDB_TMSettings& s = *c->m_poSettings;
  using VS = CDB_VehicleSettings;
  // Order matters: the first three rows are stepped before the tyres and the rest after them. The
  // index 3 in both loops below marks that split, so a new row belongs after the chain unless both
  // are adjusted.
  const struct {
    int setting;
    int32_t steps;
  } steps[] = {
      {VS::BRAKE_BALANCE_FRONT, s.BrakesFront},
      {VS::BRAKE_BALANCE_REAR, s.BrakesRear},
      {VS::CHAIN_RATIO, s.ChainAdjustment},
      {VS::FRONT_PRELOAD, s.PreloadFront},
      {VS::REAR_PRELOAD, s.PreloadRear},
      {VS::FRONT_SPRING_STIFFNESS, s.StiffnessFront},
      {VS::REAR_SPRING_STIFFNESS, s.StiffnessRear},
      {VS::FRONT_COMPRESSION_DAMPER, s.CompressionDumperFront},
      {VS::REAR_COMPRESSION_DAMPER, s.CompressionDumperRear},
      {VS::FRONT_REBOUND_DAMPER, s.ReboundDumperFront},
      {VS::REAR_REBOUND_DAMPER, s.ReboundDumperRear},
      {VS::TRAIL, s.Trail},
      {VS::RAKE, s.Rake},
      {VS::FINAL_RATIO, s.GearsRatio},
  };
  // All steps are tested before any is taken, so one setting at its limit refuses the whole change
  // and leaves the bike as it was.
  for (const auto& st : steps) {
    if (bike->Setting(st.setting).CanStepBy(st.steps)) continue;
    if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::GetInstance()) {
      IKD_RaceSide* race = KD_GetRaceSide();
      CDB_RaceAdvice* pushed = advices->PushAdvice(race ? race->GetRaceClock() : 0.f, SDB_Key("Hints"),
                                                   SDB_Key("No More Modification"), -1);
      // SelectAdvice takes an index while PushAdvice returns a pointer, so the list is searched
      // for the entry just pushed.
      for (uint32_t i = 0; pushed && i < advices->GetCount(); ++i)
        if (advices->GetAdvice(i) == pushed) advices->SelectAdvice(i);
    }
    // The refusal leaves before SpendMeetingTime, so it costs no session time.
    s_bSettingsChanged = 0;
    return;
  }
  // Brakes and chain first, then the tyres, then the rest in table order.
  for (int i = 0; i < 3; ++i) bike->Setting(steps[i].setting).StepBy(steps[i].steps);
  // The previous compound is saved only when a new one is fitted; a kept compound leaves the saved
  // one alone.
  if (int32_t front = UsableTyre(s.TireFront); front != -1) {
    m_iPreviousFrontTyre = bike->m_oTyres.m_iFront;
    bike->m_oTyres.m_iFront = front;
  }
  if (int32_t rear = UsableTyre(s.TireRear); rear != -1) {
    m_iPreviousRearTyre = bike->m_oTyres.m_iRear;
    bike->m_oTyres.m_iRear = rear;
  }
  // A compound of -1 at either end puts both ends on DRY_MEDIUM, including one fitted just above.
  if (bike->m_oTyres.m_iFront == -1 || bike->m_oTyres.m_iRear == -1)
    bike->m_oTyres.m_iFront = bike->m_oTyres.m_iRear = DB::DRY_MEDIUM;
  // Covers the remaining 11 of the 14 rows.
  for (size_t i = 3; i < sizeof steps / sizeof steps[0]; ++i) bike->Setting(steps[i].setting).StepBy(steps[i].steps);
  PushSettingAdvice(*c);
  SpendMeetingTime(*c);
  s_bSettingsChanged = 1;
}

void CDB_TechnicalMeetingTree::PushSettingAdvice(const SDB_TMConclusion& c) {
  CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::GetInstance();
  if (!advices) return;
  // A tree without its option reads the maximum as 0: every change is long.
  uint32_t shortMax = m_poTree && m_poTree->m_poOption ? static_cast<uint32_t>(m_poTree->m_poOption->ShortSettingMaxTime)
                                                       : 0u;
  // The limit itself is long: with a maximum of 5, a cost of 4 is short and 5 is long. Compared
  // unsigned, a negative cost would also be long.
  bool isShort = static_cast<uint32_t>(c.m_iCost) < shortMax;
  IKD_RaceSide* race = KD_GetRaceSide();
  advices->PushAdvice(race ? race->GetRaceClock() : 0.f, SDB_Key("Bike Setting"),
                      SDB_Key(isShort ? "Short Setting" : "Long Setting"), -1);
}

void CDB_TechnicalMeetingTree::SpendMeetingTime(const SDB_TMConclusion& c) {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  int32_t mode = db ? db->m_eGameMode : DB::GAMEMODE_NONE;
  // In these modes the meeting leaves the session clock alone.
  if (mode == DB::ONLINE_QUICKRACE || mode == DB::ONLINE_CHAMPIONSHIP || mode == 12) return;
  IKD_RaceSide* race = KD_GetRaceSide();
  // The cost is in minutes and the clock takes seconds, so 3 advances it by 180. With no race
  // side, the time is not charged.
  if (race) race->AdvanceSessionTime(static_cast<float>(static_cast<uint32_t>(c.m_iCost)) * 60.f);
}

// Writes only the settings and tyres; Proceed charges the time for an undo separately.
void CDB_TechnicalMeetingTree::ResetBikeSettings() {
  CDB_VehicleSettings* bike = CurrentBikeSettings();
  if (!bike) return;
  bike->m_oTyres.m_iFront = DB::DRY_MEDIUM;
  bike->m_oTyres.m_iRear = DB::DRY_MEDIUM;
  for (int s = 0; s < CDB_VehicleSettings::SETTING_COUNT; ++s) bike->Setting(s).SetValue(0.f);
}

// ---------------------------------------------------------------- tips

CDB_BikeSettingsTips::CDB_BikeSettingsTips() {
  // The position in this list is the topic number the getters take, so reordering it changes which
  // texts a topic shows.
  static const char* const kTopicNames[kTopics] = {"MENUTIP_SUSPENSIONS",  "MENUTIP_HANDLEBAR",
                                                   "MENUTIP_GEAR",         "MENUTIP_CHAIN",
                                                   "MENUTIP_BRAKEBALANCE", "MENUTIP_TIRES"};
  for (int t = 0; t < kTopics; ++t) {
    for (int i = 0; i < kTipsPerTopic; ++i) {
      // Both arrays are flat with ten entries per topic: topic 2, tip 3 is entry 23.
      CDB_TextEntry& tip = m_aoTips[t * kTipsPerTopic + i];
      tip.m_iEntry = DB::TextKey(kTopicNames[t]);
      tip.m_uRow = static_cast<uint16_t>(i);
      char name[64];
      // The number is two digits and starts at 01. The topic plays no part, so the same ten button
      // names serve all six topics.
      std::snprintf(name, sizeof name, "TECHNICAL_MEETING_INFO_TIP%02d_BUTTONNAME", i + 1);
      CDB_TextEntry& button = m_aoButtons[t * kTipsPerTopic + i];
      button.m_iEntry = DB::TextKey(name);
      button.m_uRow = 0;
    }
  }
}

const CDB_TextEntry* CDB_BikeSettingsTips::GetTipText(int32_t topic, int32_t tip) const {
  // Also covers m_iTopic in its initial state: it starts at 6, one past the last topic, and so
  // gives null until a topic is chosen.
  if (topic < 0 || topic >= kTopics || tip < 0 || tip >= kTipsPerTopic) return nullptr;
  // Points into this object's own array, so it is valid only as long as the object lives.
  return &m_aoTips[topic * kTipsPerTopic + tip];
}

const CDB_TextEntry* CDB_BikeSettingsTips::GetTipButtonText(int32_t topic, int32_t tip) const {
  if (topic < 0 || topic >= kTopics || tip < 0 || tip >= kTipsPerTopic) return nullptr;
  return &m_aoButtons[topic * kTipsPerTopic + tip];
}
