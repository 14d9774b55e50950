/*
 * Fills a team from its XML element and frees the strings it gathered. Read walks the children in
 * whatever order they come and sends each named group to its own inner loop; names outside the
 * groups are tried as plain id values. The bike is the one link to another table, so the bike list
 * must be registered and filled before a team is read.
 */
#include "gamelib/database/roster/CDB_Team.h"

#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBRegistry.h"

CDB_Team::~CDB_Team() {
  DB::FreeString(m_pcTextureSet);
  DB::FreeString(m_pcVehiclePaintwork);
  DB::FreeString(m_pcLodDiffuse);
  DB::FreeString(m_pcPhysicsName);
  DB::FreeString(m_pcUmbrellaGirl);
}

int32_t CDB_Team::GetKnowledgeLevel() const { return m_uKnowledge <= 40 ? 1 : m_uKnowledge <= 70 ? 2 : 3; }

void CDB_Team::Read(CKD_AbsXmlElement* element) {
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"Data")) {
      for (CKD_AbsXmlElement* d = DB::FirstElement(c); d; d = DB::NextElement(d)) DB::ReadByte(&m_uRank, d, u"Rank");
    } else if (DB::NameIs(c, u"Menu")) {
      for (CKD_AbsXmlElement* m = DB::FirstElement(c); m; m = DB::NextElement(m)) {
        // The row is set only after the text was really read, so a menu without the element leaves
        // it alone.
        if (DB::ReadText(&m_oTexts, m, u"Text")) m_oTexts.m_uRow = 0xFFFF;
        if (DB::ReadText(&m_oCountry, m, u"Country")) m_oCountry.m_uRow = 0xFFFF;
        DB::ReadString(&m_pcTextureSet, m, u"TextureSet");
      }
    } else if (DB::NameIs(c, u"GfxOrv")) {
      // The || chains here and below are used for control flow: the first reader that answers true
      // ends the chain for that element.
      for (CKD_AbsXmlElement* g = DB::FirstElement(c); g; g = DB::NextElement(g))
        DB::ReadString(&m_pcVehiclePaintwork, g, u"VehiclePaintwork") ||
            DB::ReadString(&m_pcLodDiffuse, g, u"LOD_DTextureDiffuse");
    } else if (DB::NameIs(c, u"Physics")) {
      for (CKD_AbsXmlElement* p = DB::FirstElement(c); p; p = DB::NextElement(p))
        DB::ReadString(&m_pcPhysicsName, p, u"Name");
    } else if (DB::NameIs(c, u"Skills")) {
      for (CKD_AbsXmlElement* s = DB::FirstElement(c); s; s = DB::NextElement(s))
        DB::ReadByte(&m_uOverallExperience, s, u"OverallExperience") ||
            DB::ReadByte(&m_uReliability, s, u"Reliability") || DB::ReadByte(&m_uKnowledge, s, u"Knowledge") ||
            DB::ReadFloat(&m_fExpMin, s, u"ExpMin") || DB::ReadFloat(&m_fExpMax, s, u"ExpMax");
    } else if (DB::NameIs(c, u"Vehicle")) {
      auto* bikes = static_cast<CDB_VehicleMng*>(DB::GetManager(DB::SLOT_BIKES));
      SDB_Key key;
      key.Set(DB::AttributeOrEmpty(c, u"key"));
      // The team only borrows this pointer from the bike list, which is why the destructor does
      // not free it.
      m_poVehicle = bikes ? bikes->FindById(key) : nullptr;
    } else if (DB::NameIs(c, u"UmbrellaGirl")) {
      for (CKD_AbsXmlElement* u = DB::FirstElement(c); u; u = DB::NextElement(u))
        DB::ReadString(&m_pcUmbrellaGirl, u, u"Name");
    } else {
      DB::ReadUInt(&m_uLastId, c, u"XLastId") || DB::ReadUInt(&m_uTeamId, c, u"TeamId");
    }
  }
}
