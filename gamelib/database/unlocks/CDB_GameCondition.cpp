/*
 * Describes both what an award asks for and what actually happened, using one class for the two
 * roles. ReadXML fills the award's side from XML; SetSituation followed by AddKey calls builds the
 * other side. Matches is called on the award's condition with the situation as its argument, and
 * the two are not interchangeable.
 */
#include "gamelib/database/unlocks/CDB_GameCondition.h"

#include "gamelib/database/master/DBReaders.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/xmllib/XmlFile.h"

CDB_GameCondition::~CDB_GameCondition() = default;

namespace {
// The index of a word is the result number stored in m_iResult, so the order must agree with the
// RESULT_ constants; "gold", for example, is 5. The loop in ReadXML relies on there being eight
// words.
const char16_t* const kResultWords[] = {u"completed", u"record", u"beat_ghost", u"bronze",
                                        u"silver",    u"gold",   u"platinum",   u"position"};
const char* const kKindWords[] = {"Track", "Team", "Pilot", "Race"};
}  // namespace

void CDB_GameCondition::ReadXML(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"ModeList")) {
      // Mode words are kept in order; one that names no mode stays 0 and
      // counts as no mode. The list holds kMaxModes at most.
      m_uModeCount = 0;
      for (CKD_AbsXmlElement* m = DB::FirstElement(c); m && m_uModeCount < kMaxModes; m = DB::NextElement(m)) {
        if (!DB::NameIs(m, u"Mode")) continue;
        int32_t mode = 0;
        DB::FindEnumWord(DB::kGameModeWords, DB::FirstChildText(m), &mode);
        m_aiModes[m_uModeCount++] = mode;
      }
    } else if (DB::NameIs(c, u"Event")) {
      const char16_t* type = DB::AttributeOrEmpty(c, u"type");
      for (int32_t i = 0; i < 8; ++i) {
        if (GenericLib::KDwcsicmp(type, kResultWords[i]) != 0) continue;
        m_iResult = i;
        // Only a position event carries a number, so for other results m_iPosition is left alone.
        if (i == RESULT_POSITION) m_iPosition = c->GetInt(0);
        break;
      }
    } else if (DB::NameIs(c, u"Text")) {
      m_oDescription.ReadXML(c);
    } else {
      for (const char* kind : kKindWords) {
        // The kind is widened for the name comparison. Eight units leave room for seven letters
        // and the terminating zero, so a longer kind would need a bigger buffer.
        char16_t wide[8] = {};
        for (int i = 0; kind[i]; ++i) wide[i] = static_cast<char16_t>(kind[i]);
        if (!DB::NameIs(c, wide)) continue;
        SDB_Key key;
        key.Set(DB::AttributeOrEmpty(c, u"key"));
        AddKey(kind, key.m_iKey);
        break;
      }
    }
  }
}

void CDB_GameCondition::SetSituation(int32_t mode, int32_t result, int32_t position) {
  m_uModeCount = 1;
  m_aiModes[0] = mode;
  m_iResult = result;
  m_iPosition = position;
  // Emptying the keys here means AddKey has to come after this call.
  m_uKeyCount = 0;
}

bool CDB_GameCondition::AddKey(const char* kind, int32_t key) {
  if (m_uKeyCount >= kMaxKeys) return false;
  // The kind is stored as the integer of its SDB_Key, so Matches compares numbers and not strings.
  m_aKeys[m_uKeyCount++] = {SDB_Key(kind).m_iKey, key};
  return true;
}

bool CDB_GameCondition::HasMode(int32_t mode) const {
  if (mode == 0) return false;
  for (uint8_t i = 0; i < m_uModeCount; ++i)
    if (m_aiModes[i] == mode) return true;
  return false;
}

bool CDB_GameCondition::Matches(const CDB_GameCondition& s) const {
  // Only the first mode of the situation is looked at, and a condition that lists no modes matches
  // nothing.
  if (s.m_uModeCount == 0 || !HasMode(s.m_aiModes[0])) return false;
  if (m_iResult != s.m_iResult) return false;
  if (m_iResult == RESULT_POSITION && m_iPosition != s.m_iPosition) return false;
  // Keys of one kind are alternatives, and a kind the condition does not name is unrestricted. If
  // the condition lists teams A and B, a situation with track X and team B passes: no track is
  // asked for, and B is listed. Team C fails, because the kind is there but the key is not. The
  // loop follows the situation's keys, so a kind that only the condition names is not tested.
  for (uint32_t i = 0; i < s.m_uKeyCount; ++i) {
    bool hasKind = false, hasKey = false;
    for (uint32_t j = 0; j < m_uKeyCount; ++j) {
      if (m_aKeys[j].kind != s.m_aKeys[i].kind) continue;
      hasKind = true;
      hasKey = hasKey || m_aKeys[j].key == s.m_aKeys[i].key;
    }
    if (hasKind && !hasKey) return false;
  }
  return true;
}
