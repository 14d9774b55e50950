/*
 * Splits a whole number into decimal digits and passes each to the digit object in its slot. The
 * constructor creates the digits, SetElement then hands each one its scene objects, and SetValue
 * works out which leading zeros to blank. The digit objects are owned here, the scene objects are
 * not.
 */
#include "gamelib/racerender/cockpit/CKD_Digital3DDisplay.h"

#include "gamelib/racerender/cockpit/CKD_Digital3DNumber.h"
#include "orv/Report.h"

CKD_Digital3DDisplay::CKD_Digital3DDisplay(int32_t digits) {
  if (digits > kSlots) digits = kSlots;
  // Slots fill from the units end: three digits occupy slots 4, 3 and 2, and the others stay null
  // and are skipped later.
  for (int32_t i = 0; i < digits; ++i) m_apDigits[kSlots - 1 - i] = new CKD_Digital3DNumber();
}

void CKD_Digital3DDisplay::SetElement(ORV::CObject3d* element, int32_t digit, int32_t segment) {
  if (digit < 0 || digit >= kSlots) {
    ORV::Report("CKD_Digital3DDisplay::SetElement: wrong index\n");
    return;
  }
  if (!m_apDigits[digit]) {
    ORV::Report("CKD_Digital3DDisplay::SetElement: No digit\n");
    return;
  }
  m_apDigits[digit]->SetElement(element, segment);
}

void CKD_Digital3DDisplay::SetValue(int32_t value) {
  if (value < 0) value = 0;
  if (value > kMaxValue) value = kMaxValue;
  const bool small = value < 10000;
  const int32_t d0 = value / 10000;
  const int32_t d1 = value % 10000 / 1000;
  const int32_t d2 = value % 1000 / 100;
  const int32_t d3 = value % 100 / 10;
  const int32_t blank = CKD_Digital3DNumber::kBlank;
  // A zero is blanked only while every higher digit is zero too: 205 shows two blanks, then 2, 0,
  // 5, while 10005 keeps its inner zeros because small is false.
  const int32_t shown[kSlots] = {d0 == 0 ? blank : d0, small && d1 == 0 ? blank : d1,
                                 small && d1 == 0 && d2 == 0 ? blank : d2,
                                 small && d1 == 0 && d2 == 0 && d3 == 0 ? blank : d3, value % 10};
  for (int32_t i = 0; i < kSlots; ++i)
    if (m_apDigits[i]) m_apDigits[i]->SetValue(shown[i]);
}

void CKD_Digital3DDisplay::SetVisible(bool visible) {
  for (CKD_Digital3DNumber* d : m_apDigits)
    if (d) d->SetVisible(visible);
}

void CKD_Digital3DDisplay::Destroy() {
  for (CKD_Digital3DNumber*& d : m_apDigits) {
    if (!d) continue;
    d->ClearElements();
    delete d;
    // Nulling the slot lets the destructor call Destroy again after an explicit call.
    d = nullptr;
  }
}
