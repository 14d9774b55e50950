/*
 * Drives six text buttons, one for each state, as a single button of which the current state's
 * look is shown. SetName gives each look its suffixed name and links it to the shared interface;
 * SetState then hides the old look and may show the new one. Whether it does depends on
 * m_abShownWhenCurrent, which ResetStates clears and ShowCurrent sets.
 */
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

#include <cstdio>
#include <cstring>

#include "libs/plyxplayer/ZTransition.h"
#include "orv/Report.h"

CKD_ZOMultiStateTextButton::CKD_ZOMultiStateTextButton() {
  MarkInterfaceUnused();
  // A not-selected look can never take the focus.
  m_aoStates[kNotSelected].SetEnabled(false);
}

CKD_ZOMultiStateTextButton::CKD_ZOMultiStateTextButton(const char* baseName) : CKD_ZOMultiStateTextButton() {
  SetName(baseName);
}

CKD_ZOMultiStateTextButton::CKD_ZOMultiStateTextButton(const char* baseName, const char* labelName,
                                                       const char* labelKey, uint16_t labelColumn)
    : CKD_ZOMultiStateTextButton(baseName) {
  SetTextName(labelName);
  SetTextKey(labelKey, labelColumn);
}

// All six names are built before any is applied, so a base name that is too long changes nothing.
// The longest suffixes, "_NSEL" and "_LOCK", take 5 characters, leaving the base at most kNameSize
// - 6 beside the terminator.
bool CKD_ZOMultiStateTextButton::SetName(const char* baseName) {
  if (!baseName) baseName = "";
  char names[kStates][CKD_ZCallbackInterface::kNameSize];
  for (int i = 0; i < kStates; ++i) {
    const int n = std::snprintf(names[i], sizeof names[i], "%s%s", baseName, kSuffixes[i]);
    // snprintf returns the length it needed, so a result of the buffer size or more means the name
    // was cut.
    if (n < 0 || n >= static_cast<int>(sizeof names[i])) {
      ORV::Report("CKD_ZOMultiStateTextButton::SetName: \"%s\" is too long for its state names", baseName);
      return false;
    }
  }
  for (int i = 0; i < kStates; ++i) {
    m_aoStates[i].SetName(names[i]);
    GetInterface().Link(&m_aoStates[i]);
  }
  // Brings the visible look in line with m_iState after naming.
  RefreshStates();
  return true;
}

void CKD_ZOMultiStateTextButton::SetTextName(const char* labelName) {
  ForStates(kAllStates, [&](CKD_ZOTextButton& b, int) { b.SetTextName(labelName); });
}

void CKD_ZOMultiStateTextButton::SetTextKey(const char* key, uint16_t column, int state) {
  ForStates(state, [&](CKD_ZOTextButton& b, int) { b.SetTextKey(key, column); });
}

void CKD_ZOMultiStateTextButton::SetDescriptionKey(const char* key, uint16_t column, int state) {
  ForStates(state, [&](CKD_ZOTextButton& b, int) { b.SetDescriptionKey(key, column); });
}

void CKD_ZOMultiStateTextButton::SetText(const CKD_ZTextEntry& text, int state) {
  ForStates(state, [&](CKD_ZOTextButton& b, int) { b.SetText(text); });
}

void CKD_ZOMultiStateTextButton::SetEnabled(bool enabled, int state) {
  ForStates(state, [&](CKD_ZOTextButton& b, int) { b.SetEnabled(enabled); });
}

void CKD_ZOMultiStateTextButton::SetFiresTransitions(int state, bool fires) {
  for (int i = 0; i < kStates; ++i)
    if (state == kAllStates || state == i) m_abFires[i] = fires;
}

// Besides hiding the looks, this forgets that they may be shown: SetState to a reset state changes
// m_iState but shows nothing until ShowCurrent.
void CKD_ZOMultiStateTextButton::ResetStates(int state) {
  ForStates(state, [&](CKD_ZOTextButton& b, int i) {
    b.Hide();
    m_abShownWhenCurrent[i] = false;
  });
}

void CKD_ZOMultiStateTextButton::ShowCurrent() {
  m_aoStates[m_iState].Show();
  m_abShownWhenCurrent[m_iState] = true;
}

// Shows the current look whatever its m_abShownWhenCurrent flag says, and leaves that flag
// unchanged.
void CKD_ZOMultiStateTextButton::RefreshStates() {
  for (int i = 0; i < kStates; ++i)
    if (i != m_iState) m_aoStates[i].Hide();
  m_aoStates[m_iState].Show();
}

void CKD_ZOMultiStateTextButton::SetState(int32_t state) {
  // An invalid state is reported and the current one kept, as m_iState indexes the arrays
  // directly.
  if (!Valid(state)) {
    ORV::Report("CKD_ZOMultiStateTextButton::SetState: %d non gestito!", int{state});
    return;
  }
  // Setting the same state again does not show a look that was hidden in the meantime.
  if (state == m_iState) return;
  m_aoStates[m_iState].Hide();
  m_iState = state;
  if (m_abShownWhenCurrent[state]) m_aoStates[state].Show();
}

// Answers 0 only for a transition aimed at the current look's object while that state's m_abFires
// is off. Everything else gives -1, including a null transition, an unbound look or a transition
// for another object.
int CKD_ZOMultiStateTextButton::OnTransition(SKD_ZTransition* transition) {
  CKD_ZPlacedObj* current = m_aoStates[m_iState].GetPlacedObj();
  if (transition && current && transition->IsForObject(current) && !m_abFires[m_iState]) return 0;
  return -1;
}
