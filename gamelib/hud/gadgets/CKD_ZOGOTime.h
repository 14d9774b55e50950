// CKD_ZOGOTime: a time in one clip of the HUD: minutes, seconds and
// hundredths as two-digit numbers and a sign text. It keeps the numbers it
// last wrote and rewrites a text only when its number changes, so the
// player rebuilds glyphs only then. Times of 100 minutes or more show
// 99:59.99. The subclasses choose what to show from the player's race-time
// record and the race's notifications.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_ZOGO_GenericChallengeObject.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class IKD_HudVehicle;
struct SKD_RaceTimeRecord;

class CKD_ZOGOTime : public CKD_ZOGO_GenericChallengeObject {
 public:
  static constexpr float kNoTime = 3600.0f;
  static const char16_t kDigits[];  // "0123456789:-+ " and the figure dash of no time

  explicit CKD_ZOGOTime(const char* name = nullptr);

  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetTime(float seconds, bool showSign);
  void Clear();

  // Keeps the vehicle and its race-time record.
  void SetVehicle(const IKD_HudVehicle* vehicle);
  // The same, and listens to the race.
  void SetVehicleAndListen(const IKD_HudVehicle* vehicle);

  CVOS_ZOText& Minutes() { return m_oMinutes; }
  CVOS_ZOText& Seconds() { return m_oSeconds; }
  CVOS_ZOText& Hundredths() { return m_oHundredths; }
  CVOS_ZOText& Sign() { return m_oSign; }
  int32_t GetShownMinutes() const { return m_iMinutes; }
  int32_t GetShownSeconds() const { return m_iSeconds; }
  int32_t GetShownHundredths() const { return m_iHundredths; }
  bool IsCleared() const { return m_iMinutes == -1 && m_iSeconds == -1 && m_iHundredths == -1; }

 protected:
  // The event's vehicle is the gadget's own.
  bool IsOwn(int32_t data) const;

  CVOS_ZOText m_oMinutes{"TXT_minutes"};
  CVOS_ZOText m_oSeconds{"TXT_second"};
  CVOS_ZOText m_oHundredths{"TXT_millisecond"};
  CVOS_ZOText m_oSign{"TXT_piu_meno"};
  int32_t m_iMinutes = 0;
  int32_t m_iSeconds = 0;
  int32_t m_iHundredths = 0;
  bool m_bNegative = false;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  SKD_RaceTimeRecord* m_poTimes = nullptr;
  int32_t m_iVehicleIndex = -1;
};
