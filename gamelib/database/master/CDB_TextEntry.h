// CDB_TextEntry: a reference to one text of the menu player's dictionaries,
// by the key of the entry's name and a row (column) of that entry.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

class CDB_TextEntry : public CKD_SaveObj {
 public:
  CDB_TextEntry() = default;
  CDB_TextEntry(const CDB_TextEntry& other) : CKD_SaveObj(), m_uRow(other.m_uRow), m_iEntry(other.m_iEntry) {}
  CDB_TextEntry& operator=(const CDB_TextEntry& other) {
    m_uRow = other.m_uRow;
    m_iEntry = other.m_iEntry;
    return *this;
  }

  // Attributes "entry" (the dictionary entry's name) and "row".
  void ReadXML(CKD_AbsXmlElement* element);
  // Offers every child to the text-reference reader named "Texts"; the last wins.
  void ReadTexts(CKD_AbsXmlElement* element);
  void Serialize(uint16_t id) override;

  uint16_t m_uRow = 0;
  int32_t m_iEntry = 0;
};
