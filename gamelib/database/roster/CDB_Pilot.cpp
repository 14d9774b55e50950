/*
 * Loads a rider from XML, saves its career counts and copies one rider onto another. ReadXML
 * handles one child element per call: it walks the Menu and GfxOrv groups to their end, resolves
 * the team against the registered team list and leaves unknown elements to the lockable item's
 * reader. The strings it reads belong to the rider and are freed by the destructors, which is why
 * CopyFrom goes through CopyString for them instead of assigning pointers.
 */
#include "gamelib/database/roster/CDB_Pilot.h"

#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"

CDB_Pilot::SKD_PilotMenu::~SKD_PilotMenu() {
  DB::FreeString(m_pcTextureSet);
  DB::FreeString(m_pcNationalFlag);
}

// The order of these calls sets the order of the saved values, so moving or inserting a count
// would shift what existing saves hold. The slot id makes no difference here.
void CDB_Pilot::SKD_PilotMenu::Serialize(uint16_t) {
  SerializeGInt32(&m_iRaces);
  SerializeGInt32(&m_iWonRaces);
  SerializeGInt32(&m_iPoles);
  SerializeGInt32(&m_iWonChampionships);
}

CDB_Pilot::CDB_Pilot() { m_iItemType = ITEM_RIDER; }

CDB_Pilot::~CDB_Pilot() {
  // This list must name every string the rider holds directly; the two menu strings are freed by
  // the menu's own destructor. A new string field also needs its place in ReadXML and CopyFrom.
  for (char** name : {&m_pcNumberTexture, &m_pcCockpitFileName, &m_pcCockpit3dModelName, &m_pcUmbrellaName,
                      &m_pcRimTexture, &m_pcModelName, &m_pcGlovesTexture, &m_pcGlassDiffuse, &m_pcFilename,
                      &m_pcModelNumberName1, &m_pcModelNumberName2})
    DB::FreeString(*name);
}

bool CDB_Pilot::ReadXML(CKD_AbsXmlElement* c) {
  if (DB::NameIs(c, u"Menu")) {
    for (CKD_AbsXmlElement* m = DB::FirstElement(c); m; m = DB::NextElement(m)) {
      if (DB::ReadText(&m_oMenu.m_oCountry, m, u"Country")) {
        // The row is forced to 0xFFFF whatever ReadText left in it; Texts below keeps its own.
        m_oMenu.m_oCountry.m_uRow = 0xFFFF;
        continue;
      }
      // Each reader answers true when the element is its own, so the chain stops at the first
      // match. The final result is dropped: an unknown tag inside the group is skipped silently.
      DB::ReadText(&m_oMenu.m_oTexts, m, u"Texts") || DB::ReadDate(&m_oMenu.m_oBirthDate, m, u"BirthDate") ||
          DB::ReadString(&m_oMenu.m_pcTextureSet, m, u"TextureSet") ||
          DB::ReadString(&m_oMenu.m_pcNationalFlag, m, u"NationalFlagTexture") ||
          DB::ReadInt(&m_oMenu.m_iRaces, m, u"Races") || DB::ReadInt(&m_oMenu.m_iWonRaces, m, u"WonRaces") ||
          DB::ReadInt(&m_oMenu.m_iPoles, m, u"Poles") ||
          DB::ReadInt(&m_oMenu.m_iWonChampionships, m, u"WonChampionships") ||
          DB::ReadByte(&m_oMenu.m_uNumber, m, u"Number");
    }
    return true;
  }
  // Both groups are accepted without being read; answering true keeps them from the lockable
  // item's reader.
  if (DB::NameIs(c, u"Gfx") || DB::NameIs(c, u"Physics")) return true;
  if (DB::NameIs(c, u"GfxOrv")) {
    for (CKD_AbsXmlElement* g = DB::FirstElement(c); g; g = DB::NextElement(g)) {
      // Works as the Menu chain does: the first reader that knows the tag ends it.
      DB::ReadInt(&m_iSuitPaintwork, g, u"SuitPaintwork") || DB::ReadInt(&m_iHelmetPaintwork, g, u"HelmetPaintwork") ||
          DB::ReadInt(&m_iHelmetModel, g, u"HelmetModel") ||
          DB::ReadInt(&m_iNumberPaintwork, g, u"NumberPaintwork") || DB::ReadInt(&m_iAnimSet, g, u"AnimSet") ||
          DB::ReadFloat(&m_fScaleFactor, g, u"ScaleFactor") ||
          DB::ReadString(&m_pcNumberTexture, g, u"NumberTexture") ||
          DB::ReadString(&m_pcCockpitFileName, g, u"CockpitFileName") ||
          DB::ReadString(&m_pcCockpit3dModelName, g, u"Cockpit3dModelName") ||
          DB::ReadString(&m_pcUmbrellaName, g, u"UmbrellaName") || DB::ReadString(&m_pcRimTexture, g, u"RimTexture") ||
          DB::ReadString(&m_pcModelName, g, u"ModelName") || DB::ReadString(&m_pcGlovesTexture, g, u"GlovesTexture") ||
          DB::ReadString(&m_pcGlassDiffuse, g, u"GlassDiffuse") ||
          DB::ReadString(&m_pcModelNumberName1, g, u"ModelNumberName1") ||
          DB::ReadString(&m_pcModelNumberName2, g, u"ModelNumberName2") ||
          DB::ReadString(&m_pcFilename, g, u"Filename");
    }
    return true;
  }
  if (DB::NameIs(c, u"Team")) {
    auto* teams = static_cast<CDB_TeamMng*>(DB::GetManager(DB::SLOT_TEAMS));
    SDB_Key key;
    key.Set(DB::AttributeOrEmpty(c, u"key"));
    // Teams have to be loaded before riders, as the pointer is looked up once, here; with no list
    // it becomes null and the element still counts as handled.
    m_poTeam = teams ? teams->FindById(key) : nullptr;
    return true;
  }
  // The comma drops whatever Read answers, so the element counts as handled in any case.
  if (DB::NameIs(c, u"AI")) return m_oAIDry.Read(c), true;
  if (DB::NameIs(c, u"AI_Wet")) return m_oAIWet.Read(c), true;
  if (DB::ReadUInt(&m_uLastId, c, u"XLastId")) return true;
  return CDB_LockableItem::ReadXML(c);
}

void CDB_Pilot::Serialize(uint16_t id) {
  // The lockable item's part comes before the menu's counts in the saved data; both get the same
  // id.
  CDB_LockableItem::Serialize(id);
  SerializeObj(&m_oMenu, id);
}

// Overwrites the key, menu data, looks and team. The target keeps its own lock state, AI values
// and m_uLastId.
void CDB_Pilot::CopyFrom(const CDB_Pilot& o) {
  // Stops a self-copy before CopyString is given the same string as source and target.
  if (&o == this) return;
  m_oKey = o.m_oKey;
  m_oMenu.m_oTexts = o.m_oMenu.m_oTexts;
  m_oMenu.m_oBirthDate = o.m_oMenu.m_oBirthDate;
  DB::CopyString(&m_oMenu.m_pcTextureSet, o.m_oMenu.m_pcTextureSet);
  DB::CopyString(&m_oMenu.m_pcNationalFlag, o.m_oMenu.m_pcNationalFlag);
  m_oMenu.m_oCountry = o.m_oMenu.m_oCountry;
  m_oMenu.m_iRaces = o.m_oMenu.m_iRaces;
  m_oMenu.m_iWonRaces = o.m_oMenu.m_iWonRaces;
  m_oMenu.m_iPoles = o.m_oMenu.m_iPoles;
  m_oMenu.m_iWonChampionships = o.m_oMenu.m_iWonChampionships;
  m_oMenu.m_uNumber = o.m_oMenu.m_uNumber;
  m_iSuitPaintwork = o.m_iSuitPaintwork;
  m_iHelmetPaintwork = o.m_iHelmetPaintwork;
  m_iHelmetModel = o.m_iHelmetModel;
  m_iNumberPaintwork = o.m_iNumberPaintwork;
  m_iAnimSet = o.m_iAnimSet;
  m_fScaleFactor = o.m_fScaleFactor;
  DB::CopyString(&m_pcNumberTexture, o.m_pcNumberTexture);
  DB::CopyString(&m_pcCockpitFileName, o.m_pcCockpitFileName);
  DB::CopyString(&m_pcCockpit3dModelName, o.m_pcCockpit3dModelName);
  DB::CopyString(&m_pcUmbrellaName, o.m_pcUmbrellaName);
  DB::CopyString(&m_pcRimTexture, o.m_pcRimTexture);
  DB::CopyString(&m_pcModelName, o.m_pcModelName);
  DB::CopyString(&m_pcGlovesTexture, o.m_pcGlovesTexture);
  DB::CopyString(&m_pcGlassDiffuse, o.m_pcGlassDiffuse);
  DB::CopyString(&m_pcFilename, o.m_pcFilename);
  DB::CopyString(&m_pcModelNumberName1, o.m_pcModelNumberName1);
  DB::CopyString(&m_pcModelNumberName2, o.m_pcModelNumberName2);
  // The team is shared: both riders point to the same record, which neither destructor frees.
  m_poTeam = o.m_poTeam;
}
