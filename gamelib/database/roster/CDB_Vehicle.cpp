/*
 * Fills one bike from its XML element and frees the strings it gathered. Read walks the children
 * once and picks a group by element name, so the groups may come in any order and an absent one
 * leaves its fields as they were. Within a group, each child is offered to a chain of readers that
 * ends at the first one to return true.
 */
#include "gamelib/database/roster/CDB_Vehicle.h"

#include "gamelib/database/master/DBReaders.h"

// The bike owns these six strings. Copying is deleted in the class, so no second bike can free the
// same pointers.
CDB_Vehicle::~CDB_Vehicle() {
  DB::FreeString(m_pcTextureSet);
  DB::FreeString(m_pcBrandTexture);
  DB::FreeString(m_pcModel3d);
  DB::FreeString(m_pcAnimRiderClass);
  DB::FreeString(m_pcSoundScript);
  DB::FreeString(m_pcGaugeName);
}

void CDB_Vehicle::Read(CKD_AbsXmlElement* element) {
  m_oKey.Set(DB::AttributeOrEmpty(element, u"key"));
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"Menu")) {
      for (CKD_AbsXmlElement* m = DB::FirstElement(c); m; m = DB::NextElement(m)) {
        if (DB::ReadText(&m_oTexts, m, u"Texts")) m_oTexts.m_uRow = 0xFFFF;
        DB::ReadString(&m_pcTextureSet, m, u"TextureSet") || DB::ReadString(&m_pcBrandTexture, m, u"BrandTextureName");
      }
    } else if (DB::NameIs(c, u"GfxOrv")) {
      for (CKD_AbsXmlElement* g = DB::FirstElement(c); g; g = DB::NextElement(g))
        DB::ReadString(&m_pcModel3d, g, u"Model3d") || DB::ReadFloat(&m_fEnvironmentFactor, g, u"EnvironmentFactor") ||
            DB::ReadString(&m_pcAnimRiderClass, g, u"AnimRiderClass");
    } else if (DB::NameIs(c, u"AI")) {
      for (CKD_AbsXmlElement* a = DB::FirstElement(c); a; a = DB::NextElement(a))
        DB::ReadInt(&m_iCondition, a, u"Condition") || DB::ReadInt(&m_iConditionDamage, a, u"ConditionDamage") ||
            DB::ReadInt(&m_iMinDamage, a, u"MinDamage") || DB::ReadInt(&m_iMaxDamage, a, u"MaxDamage");
    } else if (DB::NameIs(c, u"Sound")) {
      for (CKD_AbsXmlElement* s = DB::FirstElement(c); s; s = DB::NextElement(s))
        DB::ReadString(&m_pcSoundScript, s, u"Script");
    } else if (DB::NameIs(c, u"Gauge")) {
      // The old gauge name is released on entering the group, before it is known whether a
      // GaugeName child follows.
      DB::FreeString(m_pcGaugeName);
      for (CKD_AbsXmlElement* g = DB::FirstElement(c); g; g = DB::NextElement(g)) {
        if (DB::NameIs(g, u"Cockpit")) {
          for (CKD_AbsXmlElement* k = DB::FirstElement(g); k; k = DB::NextElement(k))
            DB::ReadInt(&m_iFloorRPM, k, u"FloorRPM") || DB::ReadInt(&m_iMaxRPM, k, u"MaxRPM") ||
                DB::ReadInt(&m_iFloorAngle, k, u"FloorAngle") || DB::ReadInt(&m_iMaxAngle, k, u"MaxAngle");
          // Cockpit is only a container for the dial limits, so it skips the readers meant for
          // direct children of Gauge.
          continue;
        }
        DB::ReadString(&m_pcGaugeName, g, u"GaugeName") || DB::ReadInt(&m_iChangePoint, g, u"ChangePoint");
      }
    } else if (DB::NameIs(c, u"Physics")) {
      // Only the settings key is kept here; CDB_VehicleSettingsMng later builds one record per
      // distinct key.
      for (CKD_AbsXmlElement* p = DB::FirstElement(c); p; p = DB::NextElement(p))
        if (DB::NameIs(p, u"VehicleSettings")) m_oSettingsKey.Set(DB::AttributeOrEmpty(p, u"key"));
    } else {
      // Every child with no group of its own ends up here, and only XLastId is looked for.
      DB::ReadUInt(&m_uLastId, c, u"XLastId");
    }
  }
}
