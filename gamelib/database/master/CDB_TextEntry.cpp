/*
 * Turns an XML element's entry name and row into the key and number a record keeps, and walks both
 * for saves.
 */
#include "gamelib/database/master/CDB_TextEntry.h"

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/SDB_Key.h"
#include "libs/xmllib/XmlFile.h"

void CDB_TextEntry::ReadXML(CKD_AbsXmlElement* element) {
  if (!element) return;
  m_iEntry = DB::TextKey(DB::AttributeOrEmpty(element, u"entry"));
  // The cast keeps the low 16 bits: a missing row becomes 0, and 65537 becomes 1.
  m_uRow = static_cast<uint16_t>(DB::AttributeInt(element, u"row"));
}

void CDB_TextEntry::ReadTexts(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) DB::ReadText(this, c, u"Texts");
}

void CDB_TextEntry::Serialize(uint16_t) {
  SerializeGInt32(&m_iEntry);
  SerializeGUInt16(&m_uRow);
}
