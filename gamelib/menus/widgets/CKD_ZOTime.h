// CKD_ZOTime: a lap or gap time in one clip: minutes, the minute bar,
// seconds, hundredths and a sign ("TXT_minutes", "TXT_minbar",
// "TXT_second", "TXT_millisecond", "TXT_piumeno"). A gap hides zero
// minutes and shows its sign in the minute bar's place. -9999 is no time.
#pragma once

#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CKD_ZOTime : public CKD_ZMovieInterface {
 public:
  static constexpr float kNoTime = -9999.0f;

  explicit CKD_ZOTime(const char* name = nullptr);

  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  void SetTime(float seconds);
  // a - b, each taken in whole hundredths first.
  void SetTimeDifference(float a, float b);
  void Clear();
  void SetShowSign(bool show) { m_bShowSign = show; }
  void SetAlwaysShowMinutes(bool always) { m_bAlwaysShowMinutes = always; }

  CVOS_ZOText& Minutes() { return m_oMinutes; }
  CVOS_ZOText& Separator() { return m_oSeparator; }
  CVOS_ZOText& Seconds() { return m_oSeconds; }
  CVOS_ZOText& Hundredths() { return m_oHundredths; }
  CVOS_ZOText& Sign() { return m_oSign; }

 private:
  CVOS_ZOText m_oMinutes{"TXT_minutes"};
  CVOS_ZOText m_oSeparator{"TXT_minbar"};
  CVOS_ZOText m_oSeconds{"TXT_second"};
  CVOS_ZOText m_oHundredths{"TXT_millisecond"};
  CVOS_ZOText m_oSign{"TXT_piumeno"};
  bool m_bShowSign = true;
  bool m_bAlwaysShowMinutes = true;
};

// "LAPS_DELAY": "+2 laps" or "-1 lap" in the dictionaries' words; nothing
// for 0.
void SetLapsDelay(CKD_ZTextEntry& text, int laps);
