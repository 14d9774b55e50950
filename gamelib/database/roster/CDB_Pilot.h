// CDB_Pilot: one rider of "Data\DB_Pilots.xml" (and, as CDB_HumanPilot, a
// player rider of "Data\DB_PlayerData.xml"). A lockable item: some riders
// must be won before they can be picked. It keeps the rider's menu data and
// career numbers, two AI blocks (dry and wet), the names of its models and
// textures, and its team (resolved by key when read, so teams load first).
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_Date.h"
#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/roster/SDB_PilotAI.h"

class CDB_Team;

class CDB_Pilot : public CDB_LockableItem {
 public:
  struct SKD_PilotMenu : CKD_SaveObj {
    SKD_PilotMenu() = default;
    ~SKD_PilotMenu() override;
    SKD_PilotMenu(const SKD_PilotMenu&) = delete;
    SKD_PilotMenu& operator=(const SKD_PilotMenu&) = delete;
    // The career numbers: races, won races, poles, won championships.
    void Serialize(uint16_t id) override;

    CDB_TextEntry m_oTexts;
    CDB_Date m_oBirthDate;
    char* m_pcTextureSet = nullptr;
    char* m_pcNationalFlag = nullptr;
    CDB_TextEntry m_oCountry;
    int32_t m_iRaces = 0;
    int32_t m_iWonRaces = 0;
    int32_t m_iPoles = 0;
    int32_t m_iWonChampionships = 0;
    uint8_t m_uNumber = 0;
  };

  CDB_Pilot();
  ~CDB_Pilot() override;
  CDB_Pilot(const CDB_Pilot&) = delete;
  CDB_Pilot& operator=(const CDB_Pilot&) = delete;

  // The generic item read: the key, then each child through ReadXML; the
  // first refused child stops the read (the rider keeps what came before).
  bool Read(CKD_AbsXmlElement* element) { return ReadItem(element); }
  // One child of a rider element; anything this reader does not know goes
  // to the lockable item's reader, which refuses all but "Lock".
  bool ReadXML(CKD_AbsXmlElement* child) override;
  // The lock state, then the career numbers.
  void Serialize(uint16_t id) override;
  // Fills a player slot from a rider: key, menu data, graphics and team.
  // The lock state, both AI blocks and the last id stay the slot's own.
  void CopyFrom(const CDB_Pilot& other);
  // The AI block of a weather (wet for true).
  const SDB_PilotAI& GetAI(bool wet) const { return wet ? m_oAIWet : m_oAIDry; }

  SKD_PilotMenu m_oMenu;
  SDB_PilotAI m_oAIDry;
  SDB_PilotAI m_oAIWet;
  int32_t m_iSuitPaintwork = 0;
  int32_t m_iHelmetPaintwork = 0;
  int32_t m_iHelmetModel = 0;
  int32_t m_iNumberPaintwork = 0;
  char* m_pcNumberTexture = nullptr;
  int32_t m_iAnimSet = 0;
  char* m_pcCockpitFileName = nullptr;
  char* m_pcCockpit3dModelName = nullptr;
  char* m_pcUmbrellaName = nullptr;
  char* m_pcRimTexture = nullptr;
  float m_fScaleFactor = 1.0f;
  char* m_pcModelName = nullptr;
  char* m_pcGlovesTexture = nullptr;
  char* m_pcGlassDiffuse = nullptr;
  char* m_pcFilename = nullptr;
  char* m_pcModelNumberName1 = nullptr;
  char* m_pcModelNumberName2 = nullptr;
  CDB_Team* m_poTeam = nullptr;
  uint32_t m_uLastId = 0;
};

// A player rider: the same record, read from the player data.
class CDB_HumanPilot : public CDB_Pilot {};
