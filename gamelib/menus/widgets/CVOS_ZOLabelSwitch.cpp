/*
 * Steps a number through a range with two arrows and shows it as a dictionary text, a listed text
 * or a plain number. SetKeyRange or SetTextRange defines the range, and key input goes through
 * PressArrow to Increment or Decrement, which refresh text and arrows by way of Changed. The
 * arrows' visibility also gates the input, so it must follow the value. The derived switches set
 * their ranges at construction and supply their own wording in UpdateText.
 */
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "libs/genericlib/KDWideFormat.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextDictionarySet.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransition.h"
#include "orv/Report.h"

namespace {
// Only objects from the navigation pool are navigation objects, so this test must precede the
// cast; others give null.
CKD_ZNavigationObj* SwitchNavigation(CKD_ZPlacedObj* o) {
  return o && o->FromNavigationPool() ? static_cast<CKD_ZNavigationObj*>(o) : nullptr;
}
}  // namespace

CVOS_ZOLabelSwitch::CVOS_ZOLabelSwitch() { MarkInterfaceUnused(); }

CVOS_ZOLabelSwitch::CVOS_ZOLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText)
    : CVOS_ZOLabelSwitch() {
  SetNames(rightArrow, leftArrow, valueText);
}

void CVOS_ZOLabelSwitch::SetNames(const char* rightArrow, const char* leftArrow, const char* valueText) {
  m_oRight.SetName(rightArrow);
  m_oLeft.SetName(leftArrow);
  m_oValue.SetName(valueText);
}

// Negative limits or steps are reported and then replaced: the minimum by 0, the step by 1, and
// the maximum by the last of count values, so minimum 5, step 5 and count 20 end at 100. The start
// value is stored as given, without clamping.
void CVOS_ZOLabelSwitch::SetKeyRange(const char* key, int32_t count, int32_t value, bool wraps, int32_t minimum,
                                     int32_t maximum, int32_t step) {
  if (minimum < 0 || maximum < 0 || step < 0 || value < 0 || count < 1)
    ORV::Report("CVOS_ZOLabelSwitch::SetKeyRange: invalid negative data!");
  m_pszKey = key;
  m_pTexts = nullptr;
  m_iCount = count;
  m_iStep = step < 0 ? 1 : step;
  m_iMinimum = minimum < 0 ? 0 : minimum;
  m_iMaximum = maximum < 0 ? m_iMinimum + m_iStep * (count - 1) : maximum;
  m_bWraps = wraps;
  m_iValue = value;
  UpdateText();
  UpdateArrows();
}

// The list is not copied: UpdateText reads it at every step, so it must outlive its use here.
// Clearing the key matters, since a key takes precedence over the list.
void CVOS_ZOLabelSwitch::SetTextRange(const CKD_ZTextEntry* texts, int32_t count, int32_t value, bool wraps) {
  m_pszKey = nullptr;
  m_pTexts = texts;
  m_iCount = count;
  m_iMinimum = 0;
  m_iMaximum = count - 1;
  m_iStep = 1;
  m_bWraps = wraps;
  m_iValue = value;
  UpdateText();
  UpdateArrows();
}

void CVOS_ZOLabelSwitch::UpdateText() {
  if (m_pszKey)
    m_oValue.SetId(m_pszKey, static_cast<uint16_t>(m_iValue));
  else if (m_pTexts && m_iValue >= 0 && m_iValue < m_iCount)  // never outside the list
    m_oValue.Assign(m_pTexts[m_iValue]);
  else
    m_oValue.SetNumber(m_iValue, 0, 99999);
}

// A wrapping switch shows both arrows unless it has a single value. Otherwise the arrow pointing
// past the end reached is switched off.
void CVOS_ZOLabelSwitch::UpdateArrows() {
  if (m_bWraps) {
    m_oLeft.SetActive(m_iMinimum != m_iMaximum);
    m_oRight.SetActive(m_iMinimum != m_iMaximum);
    return;
  }
  m_oRight.SetActive(m_iValue < m_iMaximum);
  m_oLeft.SetActive(m_iMinimum < m_iValue);
}

void CVOS_ZOLabelSwitch::Changed() {
  m_bChanged = true;
  UpdateText();
  UpdateArrows();
}

// A step beyond the maximum lands exactly on the minimum or stays at the maximum; the overshoot is
// dropped. If the value ends up where it was, the change flag is not raised.
void CVOS_ZOLabelSwitch::Increment() {
  const int32_t old = m_iValue;
  m_iValue += m_iStep;
  if (m_iValue > m_iMaximum) m_iValue = m_bWraps ? m_iMinimum : m_iMaximum;
  if (m_iValue != old) Changed();
}

void CVOS_ZOLabelSwitch::Decrement() {
  const int32_t old = m_iValue;
  m_iValue -= m_iStep;
  if (m_iValue < m_iMinimum) m_iValue = m_bWraps ? m_iMaximum : m_iMinimum;
  if (m_iValue != old) Changed();
}

// Returns false for an arrow that is unbound, hidden or inactive, which is how a switch at its
// limit ignores further presses. An arrow without navigation still counts as pressed, only without
// the pressed state.
bool CVOS_ZOLabelSwitch::PressArrow(CKD_ZMovieInterface& arrow) {
  CKD_ZPlacedObj* o = arrow.GetPlacedObj();
  if (!o || !o->IsVisible() || !o->IsActive()) return false;
  // Its release raises the arrow's transition, which the switch refuses.
  if (CKD_ZNavigationObj* n = SwitchNavigation(o)) n->ChangeState(CKD_ZNavigationObj::kPressed);
  return true;
}

// The arrows lose their own navigation as they bind, because the switch drives them itself. Text
// set before the value object existed is applied again once it binds, and unclaimed objects pass
// to the base.
bool CVOS_ZOLabelSwitch::ViewRegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZMovieInterface* arrow : {&m_oLeft, &m_oRight})
    if (arrow->Bind(object)) {
      if (CKD_ZNavigationObj* n = SwitchNavigation(object)) n->SetEnabled(false);
      return true;
    }
  if (m_oValue.Bind(object)) {
    UpdateText();
    UpdateArrows();
    return true;
  }
  return CKD_ZPlugin::ViewRegisterObj(object);
}

// Returns false only when a left or right message found its arrow usable, and true in every other
// case. Unless the switch is always responsive, a row with navigation must hold the focus; a row
// without navigation does not block input.
bool CVOS_ZOLabelSwitch::OnInput(const SInputMessage* message) {
  if (!message) return true;
  if (!m_bAlwaysResponsive) {
    CKD_ZNavigationObj* row = SwitchNavigation(FindPlacedObj());
    if (row && row->GetState() != CKD_ZNavigationObj::kFocused) return true;
  }
  switch (message->action) {
    case CKD_ZInputMng::kPovLeft:
    case CKD_ZInputMng::kJoy1Left:
      if (!PressLeft()) return true;
      Decrement();
      break;
    case CKD_ZInputMng::kPovRight:
    case CKD_ZInputMng::kJoy1Right:
      if (!PressRight()) return true;
      Increment();
      break;
    default:
      return true;
  }
  m_fSinceStep = 0.0f;
  return false;
}

bool CVOS_ZOLabelSwitch::OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) {
  // The row is passed along only when focus matters; an always responsive switch passes null
  // instead.
  return ZPointerOnArrows(object, m_oLeft.GetPlacedObj(), m_oRight.GetPlacedObj(),
                          m_bAlwaysResponsive ? nullptr : FindPlacedObj(), action);
}

// Returns 0 for a transition raised by either bound arrow, so that pressing one does not act as a
// menu choice, and -1 for anything else.
int CVOS_ZOLabelSwitch::OnTransition(SKD_ZTransition* transition) {
  if (!transition) return -1;
  for (CKD_ZMovieInterface* arrow : {&m_oLeft, &m_oRight})
    if (arrow->GetPlacedObj() && transition->IsForObject(arrow->GetPlacedObj())) return 0;
  return -1;
}

CKD_ZOBrakingPowerLabelSwitch::CKD_ZOBrakingPowerLabelSwitch(const char* rightArrow, const char* leftArrow,
                                                             const char* valueText)
    : CVOS_ZOLabelSwitch(rightArrow, leftArrow, valueText) {
  // Offers 100, 150, 200 and 250; stepping up from 250 gives 300, which wraps to 100.
  SetKeyRange(nullptr, 4, 100, true, 100, 250, 50);
}

void CKD_ZOBrakingPowerLabelSwitch::UpdateText() {
  if (m_iValue == 300)
    m_oValue.SetId("BRAKING_POWER_HELP", 0);
  else
    m_oValue.SetNumber(m_iValue, 0, 999);
}

CKD_ZOLapLabelSwitch::CKD_ZOLapLabelSwitch(const char* rightArrow, const char* leftArrow, const char* valueText,
                                           const char* lapText)
    : CVOS_ZOLabelSwitch(rightArrow, leftArrow, valueText), m_oLaps(lapText) {
  // The lap text binds with the switch.
  GetInterface().Link(&m_oLaps);
  SetKeyRange("LAPS_SWITCH", 20, 5, false, 5, 100, 5);
}

// Falls back to 10 laps when there is no race manager, current race or track. The stored count is
// read as an unsigned byte, so the result is never negative.
int CKD_ZOLapLabelSwitch::CurrentTrackLaps() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_GenericRace* race = races ? races->GetCurrentRace() : nullptr;
  CDB_Track* track = race ? race->CurrentTrack() : nullptr;
  return track ? static_cast<uint8_t>(track->m_iLaps) : 10;
}

void CKD_ZOLapLabelSwitch::UpdateText() {
  m_oValue.SetNumber(m_iValue, CKD_ZTextEntry::kPercent, 100);
  if (m_bHideLaps) {
    m_oLaps.SetActive(false);
    return;
  }
  // A negative m_iFullLaps means no fixed race length, and the current track's count is used.
  const int full = m_iFullLaps >= 0 ? m_iFullLaps : CurrentTrackLaps();
  // As the race counts them.
  const int32_t laps = CDB_Track::RaceLaps(full, m_iValue);
  // Neighbouring percentages can give the same number of laps, and then the text needs no
  // rebuilding.
  if (laps == m_iLastLaps) return;
  m_iLastLaps = laps;
  const uint32_t key = CKD_ZID("LAPS_SWITCH").Get();
  const char16_t* before = CKD_ZTextDictionarySet::CurrentText(key, 0);
  // One lap takes the singular where the dictionary has it.
  const CKD_ZTextDictionarySet* texts = CKD_ZTextDictionarySet::Current();
  const unsigned unit = laps == 1 && texts && texts->HasText(key, 2) ? 2 : 1;
  const char16_t* after = CKD_ZTextDictionarySet::CurrentText(key, unit);
  char16_t buffer[256];
  GenericLib::KD_swprintf(buffer, 256, u"%s%u%s", before ? before : u"", static_cast<unsigned>(laps),
                          after ? after : u"");
  m_oLaps.SetString(buffer, true);
}

CKD_ZORealismLabelSwitch::CKD_ZORealismLabelSwitch(const char* rightArrow, const char* leftArrow,
                                                   const char* valueText)
    : CVOS_ZOLabelSwitch(rightArrow, leftArrow, valueText) {
  // The value doubles as the text column, so 0 to 5 must match the six realism texts.
  SetKeyRange(nullptr, 6, 0, false, 0, 5, 1);
}

void CKD_ZORealismLabelSwitch::UpdateText() { m_oValue.SetId("REALISM_STYLE", static_cast<uint16_t>(m_iValue)); }

CKD_ZOWeatherLabelSwitch::CKD_ZOWeatherLabelSwitch(const char* rightArrow, const char* leftArrow,
                                                   const char* valueText)
    : CVOS_ZOLabelSwitch(rightArrow, leftArrow, valueText) {
  SetKeyRange(nullptr, 5, 0, false, 0, 4, 1);
}

void CKD_ZOWeatherLabelSwitch::UpdateText() {
  m_oValue.SetId("WEATHER_CONDITION", static_cast<uint16_t>(m_iValue));
}

namespace {
// Builds a mask with bit i set for each locked level i, stopping at the smaller of the two level
// counts. Without options the mask is 0 and nothing is excluded.
unsigned ExcludedOpponentLevels() {
  CDB_Options* options = CDB_Options::Instance();
  unsigned mask = 0;
  for (int i = 0; options && i < CDB_Options::kLevels && i < CKD_ZOOpponentsLevelLabelSwitch::kLevels; ++i)
    if (options->m_aoLevels[i].m_bLocked) mask |= 1u << i;
  return mask;
}
}  // namespace

CKD_ZOOpponentsLevelLabelSwitch::CKD_ZOOpponentsLevelLabelSwitch(const char* rightArrow, const char* leftArrow,
                                                                 const char* valueText)
    : CKD_ZOOpponentsLevelLabelSwitch(rightArrow, leftArrow, valueText, ExcludedOpponentLevels()) {}

CKD_ZOOpponentsLevelLabelSwitch::CKD_ZOOpponentsLevelLabelSwitch(const char* rightArrow, const char* leftArrow,
                                                                 const char* valueText, unsigned excludedMask)
    : CVOS_ZOLabelSwitch(rightArrow, leftArrow, valueText) {
  Offer(excludedMask);
}

// Packs the allowed levels into a list without gaps, so the switch can step by 1. Of four levels,
// mask 2 leaves 0, 2 and 3, and value 1 then means level 2. The list must be complete before
// SetKeyRange refreshes the text, which looks the level up in it.
void CKD_ZOOpponentsLevelLabelSwitch::Offer(unsigned excludedMask) {
  m_iOffered = 0;
  for (int level = 0; level < kLevels; ++level)
    if (!(excludedMask & (1u << level))) m_aiLevels[m_iOffered++] = level;
  // Every level excluded still leaves the first one to show.
  if (m_iOffered == 0) m_aiLevels[m_iOffered++] = 0;
  SetKeyRange("RIDER_LEVEL", m_iOffered, 0, false, 0, m_iOffered - 1, 1);
}

// Callers get the real level, not the position in the list; a position outside the list gives the
// first offered level.
int CKD_ZOOpponentsLevelLabelSwitch::GetLevel() const {
  return m_iValue >= 0 && m_iValue < m_iOffered ? m_aiLevels[m_iValue] : m_aiLevels[0];
}

void CKD_ZOOpponentsLevelLabelSwitch::SetLevel(int level) {
  // An excluded level shows the next offered one (the last when none follows).
  int value = m_iOffered - 1;
  // The list is in ascending order, so the first entry not below the request is the nearest one
  // upwards: with 0, 2 and 3 offered, level 1 selects 2.
  for (int i = 0; i < m_iOffered; ++i)
    if (m_aiLevels[i] >= level) {
      value = i;
      break;
    }
  m_iValue = value;
  UpdateText();
}

// The column is the level itself, since the switch's value would name the wrong text once a level
// is left out.
void CKD_ZOOpponentsLevelLabelSwitch::UpdateText() { m_oValue.SetId("RIDER_LEVEL", static_cast<uint16_t>(GetLevel())); }
