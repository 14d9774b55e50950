// CDB_Team: one racing team of "Data\DB_Teams.xml": its rank, menu texts,
// skills, paintwork, the name of its bike physics set and the bike it races
// (resolved by key when the team is read, so bikes load first).
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"

class CKD_AbsXmlElement;
class CDB_Vehicle;

class CDB_Team {
 public:
  CDB_Team() = default;
  ~CDB_Team();
  CDB_Team(const CDB_Team&) = delete;
  CDB_Team& operator=(const CDB_Team&) = delete;

  // One "Team" element. The bike key is looked up in the registered bike
  // list; no bike with the key leaves the bike null.
  void Read(CKD_AbsXmlElement* element);
  // 1 up to a knowledge of 40, 2 up to 70, 3 above.
  int32_t GetKnowledgeLevel() const;

  uint8_t m_uRank = 0;
  CDB_TextEntry m_oTexts;
  CDB_TextEntry m_oCountry;
  char* m_pcTextureSet = nullptr;
  float m_fExpMin = 0.f;
  float m_fExpMax = 0.f;
  uint8_t m_uOverallExperience = 0;
  uint8_t m_uKnowledge = 0;
  uint8_t m_uReliability = 0;
  char* m_pcVehiclePaintwork = nullptr;
  char* m_pcLodDiffuse = nullptr;
  char* m_pcPhysicsName = nullptr;
  SDB_Key m_oKey;
  CDB_Vehicle* m_poVehicle = nullptr;
  char* m_pcUmbrellaGirl = nullptr;
  uint32_t m_uLastId = 0;
  uint32_t m_uTeamId = 0;
};
