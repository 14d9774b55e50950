/*
 * Stores the records of a static text and answers geometry questions from its box.
 * CreateTextRecords must run before GetTextRecords, and creating the records again makes pointers
 * got earlier invalid. Each record owns one reference to its font.
 */
#include "libs/plyxplayer/ZText.h"

#include "libs/plyxplayer/ZBoxGeometry.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZTextDictionary.h"
#include "orv/Report.h"

CKD_ZText::CKD_ZText(uint16_t id, CKD_ZCharacterMng* manager) : CKD_ZCharacter(id, manager) { m_iType = kCharText; }

CKD_ZText::~CKD_ZText() {
  for (SKD_ZTextRecord& r : m_records)
    if (r.font) r.font->Release();
}

void CKD_ZText::CreateTextRecords(unsigned count) {
  // The references are dropped first, because assign overwrites the font pointers without
  // releasing them.
  for (SKD_ZTextRecord& r : m_records)
    if (r.font) r.font->Release();
  m_records.assign(count, SKD_ZTextRecord());
  m_bRecordsSet = true;
}

SKD_ZTextRecord* CKD_ZText::GetTextRecords(unsigned index) {
  if (!m_bRecordsSet) {
    ORV::Report("CKD_ZText::GetTextRecords: The textrecords isn't already set up!");
    return nullptr;
  }
  if (index >= m_records.size()) {
    ORV::Report("CKD_ZText::GetTextRecords: Index out of range!");
    return nullptr;
  }
  return &m_records[index];
}

void CKD_ZText::ReloadTexts(CKD_ZTextDictionary* dictionary) {
  for (SKD_ZTextRecord& r : m_records) {
    r.dictionary = dictionary;
    // Without a dictionary the text becomes the undefined marker, so no record keeps a string of
    // the old one.
    r.text = dictionary ? dictionary->GetString(r.textId, 0) : CKD_ZTextDictionary::Undefined();
  }
}

bool CKD_ZText::Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin, const ORV::GVector2& direction,
                             ORV::GVector2* hit) {
  // The box is placed by the text's own matrix combined with the caller's.
  return ZBoxGeometry::Intersection(m_oBox, m_oMatrix * space, origin, direction, hit);
}

bool CKD_ZText::GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle) {
  if (middle) *middle = ZBoxGeometry::Middle(m_oBox, m_oMatrix * space);
  return true;
}
