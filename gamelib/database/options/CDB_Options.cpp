/*
 * Loads the game's option data, hands out the realism presets and opponent levels, and saves the
 * player's choices. Constructing the object makes it the shared instance and registers it with the
 * database; Load then fills it section by section from the document. The presets point at the grip
 * table held here, so this object must outlive their use of it.
 */
#include "gamelib/database/options/CDB_Options.h"

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"
#include "libs/genericlib/KDWideString.h"
#include "libs/xmllib/XmlFile.h"

namespace {
CDB_Options* s_poOptions = nullptr;
const char16_t* const kGripNames[CDB_Options::kGripModifiers] = {
    u"TractionControlMedium", u"TractionControlFull", u"BrakeHelpOn",        u"BrakingPower150",
    u"BrakingPower200",       u"BrakingPower250",     u"AdvancedPhysicsOff", u"SteeringAssistanceOn"};
// The words of this file's difficulty keys; other files use their own.
const char16_t* const kLevelKeys[CDB_Options::kLevels] = {u"rookie", u"amateur", u"professional", u"legend"};
}  // namespace

CDB_Options* CDB_Options::Instance() { return s_poOptions; }

CDB_Options::CDB_Options() {
  // 1.0 stays in force for each modifier the data does not name.
  for (float& f : m_afGripModifiers) f = 1.0f;
  s_poOptions = this;
  DB::RegisterManager(DB::SLOT_OPTIONS, this);
}

CDB_Options::~CDB_Options() {
  // Cleared only if it still points here, so destroying an older object does not drop a newer one.
  if (s_poOptions == this) s_poOptions = nullptr;
  DB::UnregisterManager(DB::SLOT_OPTIONS, this);
}

const CKD_OptionsRealism& CDB_Options::ChosenPreset() const {
  // A saved choice outside the presets falls back to the first one instead of reading past the
  // array.
  int32_t i = m_iChosenPreset >= 0 && m_iChosenPreset < DB::REALISM_COUNT ? m_iChosenPreset : 0;
  return m_aoPresets[i];
}

bool CDB_Options::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  CKD_AbsXmlElement* root = DB::RootOf(doc);
  // From here on each way out must close the document. Sections missing from a valid file leave
  // their values unchanged and do not make Load fail.
  if (!DB::NameIs(root, u"OptionsList")) {
    DB::CloseDocument(doc);
    return false;
  }
  for (CKD_AbsXmlElement* c = DB::FirstElement(root); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"AIGripModifiers")) {
      ReadGripModifiers(c);
    } else if (DB::NameIs(c, u"RealismList")) {
      for (CKD_AbsXmlElement* p = DB::FirstElement(c); p; p = DB::NextElement(p)) {
        int32_t preset = -1;
        // The custom preset is the player's; the data never fills it.
        if (DB::FindEnumWord(DB::kRealismWords, p->GetNameW(), &preset) && preset < DB::REALISM_CUSTOM)
          m_aoPresets[preset].ReadXML(p);
      }
    } else if (DB::NameIs(c, u"VideoList")) {
      m_oVideo.ReadXML(c);
    } else if (DB::NameIs(c, u"DifficultyLevelsList")) {
      for (CKD_AbsXmlElement* l = DB::FirstElement(c); l; l = DB::NextElement(l)) {
        const char16_t* key = DB::AttributeOrEmpty(l, u"key");
        for (int i = 0; i < kLevels; ++i) {
          if (GenericLib::KDwcsicmp(key, kLevelKeys[i]) != 0) continue;
          m_aoLevels[i].ReadItem(l);
          // Set after ReadItem, so a level starts locked whatever its element says.
          m_aoLevels[i].m_bLocked = true;
          break;
        }
      }
    } else if (DB::NameIs(c, u"OLQuickRoomCreationOptions")) {
      m_oQuickRoom.ReadXML(c);
    } else if (DB::NameIs(c, u"OLChampRoomCreationOptions")) {
      m_oChampRoom.ReadXML(c);
    }
  }
  DB::CloseDocument(doc);
  return true;
}

void CDB_Options::ReadGripModifiers(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c))
    for (int i = 0; i < kGripModifiers; ++i)
      if (DB::ReadFloat(&m_afGripModifiers[i], c, kGripNames[i])) break;
  // Includes the custom preset, which the data does not fill. The presets hold the address and not
  // the values, and it stays null if the section is absent.
  for (CKD_OptionsRealism& p : m_aoPresets) p.m_pfGripModifiers = m_afGripModifiers;
}

void CDB_Options::Serialize(uint16_t id) {
  if (id != 0 && id != 48 && id != 80) return;
  SerializeGInt32(&m_iChosenPreset);
  SerializeGBool(&m_bCustomPresetSet);
  SerializeObj(&m_aoPresets[DB::REALISM_CUSTOM], id);
  // Ids 48 and 80 end here, with only the chosen preset and the custom one; the full profile goes
  // on with display switches and levels. The order of the calls is the layout of the saved data.
  if (id != 0) return;
  SerializeObj(&m_oVideo, 0);
  for (CDB_DifficultyLevel& l : m_aoLevels) SerializeObj(&l, 0);
}

int32_t CDB_Options::NextUnlockedLevel(int32_t level) const {
  if (level < 0 || level >= kLevels) return level;
  // Wraps round after the last level. From level 1 with 2 and 3 locked it tries 2, 3 and then 0.
  // If all others are locked the search comes back to the starting level and stops there.
  int32_t n = (level + 1) % kLevels;
  while (n != level && m_aoLevels[n].m_bLocked) n = (n + 1) % kLevels;
  return n;
}

int32_t CDB_Options::PreviousUnlockedLevel(int32_t level) const {
  // Level 0 stays at 0 and does not wrap. From level 3 with 2 locked the result is 1; from level 1
  // with 0 locked the search goes on at 3.
  if (level <= 0 || level >= kLevels) return level < 0 || level >= kLevels ? level : 0;
  int32_t n = level - 1;
  while (n != level && m_aoLevels[n].m_bLocked) n = n == 0 ? kLevels - 1 : n - 1;
  return n;
}
