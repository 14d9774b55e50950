/*
 * Reads the advice categories and their advices from an XML document into owned arrays and finds
 * them by key. The list makes itself reachable through Instance() and a manager slot when
 * constructed. The advice manager keeps arrays parallel to this list, so loading and destroying
 * the list both tell it to rebind.
 */
#include "gamelib/database/weekend/CDB_RaceAdviceCategoryList.h"

#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"
#include "libs/xmllib/XmlFile.h"

namespace {
// Counting first lets the arrays be allocated once at their final size; elements with other names
// are not counted.
uint32_t CountNamed(CKD_AbsXmlElement* parent, const char16_t* name) {
  uint32_t n = 0;
  for (CKD_AbsXmlElement* c = DB::FirstElement(parent); c; c = DB::NextElement(c))
    if (DB::NameIs(c, name)) ++n;
  return n;
}
}  // namespace

SDB_AdviceCategory::~SDB_AdviceCategory() { DB::DeleteArray(m_poAdvices); }

void SDB_AdviceCategory::ReadXML(CKD_AbsXmlElement* element) {
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"AdviceList")) {
      if (m_poAdvices) continue;  // the first list holds the advices
      m_poAdvices = DB::NewArray<SDB_AdviceDefinition>(CountNamed(c, u"Advice"));
      // Taken from the array actually made rather than from the XML, so the bound of the loop
      // below matches the storage.
      m_uAdviceCount = static_cast<uint32_t>(DB::ArrayCount(m_poAdvices));
      uint32_t i = 0;
      for (CKD_AbsXmlElement* a = DB::FirstElement(c); a && i < m_uAdviceCount; a = DB::NextElement(a)) {
        if (!DB::NameIs(a, u"Advice")) continue;
        SDB_AdviceDefinition& d = m_poAdvices[i++];
        d.m_oKey.Set(DB::AttributeOrEmpty(a, u"key"));
        for (CKD_AbsXmlElement* f = DB::FirstElement(a); f; f = DB::NextElement(f)) {
          // The chain stops at the first reader that returns true, so the readers after it are not
          // tried on the same element. An element that none of them accepts is skipped.
          DB::ReadText(&d.m_oText, f, u"Text") || DB::ReadText(&d.m_oDescription, f, u"Description") ||
              DB::ReadByte(&d.m_uTextCount, f, u"NumberOfTexts") ||
              DB::ReadEnum(&d.m_iShowMode, f, u"Duration", DB::kAdviceShowModeWords) ||
              DB::ReadEnum(&d.m_iRepeatPolicy, f, u"AddAdviceOperation", DB::kAdviceRepeatWords);
        }
      }
      continue;
    }
    DB::ReadText(&m_oText, c, u"Text") || DB::ReadByte(&m_uFrequency, c, u"Frequency") ||
        DB::ReadByte(&m_uProbability, c, u"Probability");
  }
}

// A linear search: with duplicate keys the first advice in document order wins.
const SDB_AdviceDefinition* SDB_AdviceCategory::Find(const SDB_Key& key) const {
  for (uint32_t i = 0; i < m_uAdviceCount; ++i)
    if (m_poAdvices[i].m_oKey == key) return &m_poAdvices[i];
  return nullptr;
}

namespace {
CDB_RaceAdviceCategoryList* s_poRaceAdviceCategoryList = nullptr;
}

CDB_RaceAdviceCategoryList* CDB_RaceAdviceCategoryList::Instance() { return s_poRaceAdviceCategoryList; }

CDB_RaceAdviceCategoryList::CDB_RaceAdviceCategoryList() {
  // The latest list constructed becomes the current one.
  s_poRaceAdviceCategoryList = this;
  DB::RegisterManager(DB::SLOT_ADVICE_CATEGORIES, this);
}

CDB_RaceAdviceCategoryList::~CDB_RaceAdviceCategoryList() {
  DB::DeleteArray(m_poCategories);
  m_uCount = 0;
  // Cleared only if it still points here, so that destroying an older list leaves a newer one
  // registered. It must come before the rebinding below, which asks Instance() for the list and
  // would otherwise read this one during its destruction.
  if (s_poRaceAdviceCategoryList == this) s_poRaceAdviceCategoryList = nullptr;
  DB::UnregisterManager(DB::SLOT_ADVICE_CATEGORIES, this);
  // The advice manager keeps per-category timers sized to this list.
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing()) advices->BindCategories();
}

// False means the document could not be opened. True says only that it was read, even if it held
// no category list.
bool CDB_RaceAdviceCategoryList::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  for (CKD_AbsXmlElement* c = DB::FirstElement(DB::RootOf(doc)); c; c = DB::NextElement(c)) {
    // The first CategoryList is kept. Categories from an earlier Load also stay, because the array
    // is then already set.
    if (!DB::NameIs(c, u"CategoryList") || m_poCategories) continue;
    m_poCategories = DB::NewArray<SDB_AdviceCategory>(CountNamed(c, u"Category"));
    m_uCount = static_cast<uint32_t>(DB::ArrayCount(m_poCategories));
    uint32_t i = 0;
    for (CKD_AbsXmlElement* k = DB::FirstElement(c); k && i < m_uCount; k = DB::NextElement(k))
      if (DB::NameIs(k, u"Category")) m_poCategories[i++].ReadXML(k);
  }
  DB::CloseDocument(doc);
  // The manager may have been created before the categories were known; until it rebinds, its
  // timers do not match this list.
  if (CDB_RaceAdviceMng* advices = CDB_RaceAdviceMng::Existing()) advices->BindCategories();
  return true;
}

const SDB_AdviceCategory* CDB_RaceAdviceCategoryList::FindCategory(const SDB_Key& key) const {
  for (uint32_t i = 0; i < m_uCount; ++i)
    if (m_poCategories[i].m_oKey == key) return &m_poCategories[i];
  return nullptr;
}

// Advices are looked up inside their category, so the same advice key may appear in several
// categories.
const SDB_AdviceDefinition* CDB_RaceAdviceCategoryList::FindAdviceDefinition(const SDB_Key& category,
                                                                             const SDB_Key& advice) const {
  const SDB_AdviceCategory* c = FindCategory(category);
  return c ? c->Find(advice) : nullptr;
}
