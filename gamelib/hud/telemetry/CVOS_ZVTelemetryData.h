// CVOS_ZVTelemetryData ("Menu\box_telemetry_data."): the pit box's page
// that compares two recorded laps. The speed graph "IMG_GRAPH" shows lap A
// (and lap B when the telemetry manager holds a comparison lap); beneath it
// one throttle and brake graph ("IMG_accbrake_SP") or one per lap
// ("IMG_accbrake_A", "IMG_accbrake_B"). The centre of the speed graph's
// window is the cursor: each lap's values at that distance fill its slot
// ("MOV_slot1" lap A, "MOV_slot2" lap B: position, gear, rpm, lean with its
// needle, power, torque, time, suspension travel with its bars), its speed
// box ("MOV_speed_A", "MOV_speed_B") and the track map's cursor, in metric
// or imperial units as the options choose. The single-lap look shows
// "MOV_sf_end_SP" and "MOV_slot3", the comparison "MOV_sf_end_MP",
// "MOV_slot2", "MOV_speed_B" and "MOV_accbrake_line".
//
// "LOAD_SLOT1" and "LOAD_SLOT2" tell the manager which lap the next load
// fills. The second extra button writes both laps to a CSV file in the
// player's "Telemetry" folder and shows its name (or the failure) in
// "TXT_ADV" (the first extra button is the flow's load question).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gamelib/hud/telemetry/CKD_TelemetryLap.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTrackMap.h"
#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "gamelib/menus/widgets/CKD_ZOPicture.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"

class CDB_TelemetryMng;
class CKD_ZOGORemainingTime;
class CKD_ZOTelemetryAccelBrakeGraph;
class CKD_ZOTelemetrySpeedGraph;
struct SKD_ZTransition;

class CVOS_ZVTelemetryData : public CVOS_ZView {
 public:
  static constexpr float kKmPerMile = 1.609f;
  static constexpr float kMetresPerYard = 0.9144f;
  static constexpr float kInchesPerCm = 0.39370078f;

  // One lap's read-out under its slot.
  struct SLapDisplay {
    CKD_ZMovieInterface slot;
    CVOS_ZOText position{"TXT_pos_value"};
    CVOS_ZOText positionUnit{"TXT_pos_unit"};
    CVOS_ZOText gear{"TXT_gear"};
    CVOS_ZOText rpm{"TXT_rpm"};
    CKD_ZOGOImage needle{"IMG_lancetta"};
    CVOS_ZOText lean{"TXT_lean"};
    CVOS_ZOText power{"TXT_power"};
    CVOS_ZOText torque{"TXT_torque"};
    CKD_ZMovieInterface timeClip{"MOV_time"};
    CVOS_ZOText time{"TXT_time"};
    CVOS_ZOText rear{"TXT_rear"};
    CVOS_ZOText rearUnit{"TXT_rear_unit"};
    CVOS_ZOText front{"TXT_front"};
    CVOS_ZOText frontUnit{"TXT_front_unit"};
    CKD_ZMovieInterface rearBar{"MOV_bar_rear"};
    CKD_ZMovieInterface frontBar{"MOV_bar_front"};
    // The speed box, outside the slot.
    CKD_ZMovieInterface speedClip;
    CVOS_ZOText speed;
    CVOS_ZOText speedUnit;
    int32_t rearFrame = -1;  // the bar frames last asked for
    int32_t frontFrame = -1;
  };

  explicit CVOS_ZVTelemetryData(CKD_ZFlashFile* movie);
  ~CVOS_ZVTelemetryData() override;

  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  int OnTransition(SKD_ZTransition* transition) override;
  void Update(float dt) override;

  // The bar frame of a suspension travel in centimetres.
  static int32_t SuspensionFrame(int travel);
  // Lap A and lap B (when present) at the cursor, shown (false: d < 0).
  bool ShowAt(float distance);
  // Writes the export and shows where it went; the file's path, empty
  // when it failed. root: the folder above "Telemetry" (empty: the
  // player's settings and saves folder).
  std::string Export(const std::string& root = std::string());

  bool HasLapB() const { return m_bLapB; }
  bool IsImperial() const { return m_bImperial; }
  float GetCursor() const;
  const CKD_TelemetryLap& LapA() const { return m_oLapA; }
  CKD_ZOTelemetrySpeedGraph& SpeedGraph() { return *m_poSpeedGraph; }
  CKD_ZOTelemetryAccelBrakeGraph& AccelBrakeGraph(int i) { return *m_apAccelBrake[i ? 1 : 0]; }
  CKD_ZOTelemetryAccelBrakeGraph* AccelBrakeGraphOf(int i) { return m_apAccelBrake[i ? 1 : 0].get(); }
  SLapDisplay& Lap(int i) { return m_aoLaps[i ? 1 : 0]; }
  CVOS_ZOText& Advice() { return m_oAdvice; }
  CVOS_ZOText& TrackName() { return m_oTrackName; }
  CVOS_ZOText& TeamName() { return m_oTeamName; }
  // A clip the look switches, by name (an unbound stand-in otherwise).
  CKD_ZMovieInterface& Part(const char* name);
  CKD_ZOGOTrackMap& TrackMap() { return *m_poTrackMap; }
  const SKD_HudTelemetryCursor& MapCursor() const { return m_oCursor; }
  CKD_ZOPicture& BikeLogo() { return m_oBikeLogo; }

 private:
  void ShowLap(SLapDisplay& lap, const SDB_TelemetrySample& s);
  void SetLook();
  std::string TextOf(const CKD_ZTextEntry& entry) const;

  CDB_TelemetryMng* m_poManager;
  CKD_TelemetryLap m_oLapA;
  CKD_TelemetryLap m_oLapB;
  bool m_bLapB = false;
  bool m_bImperial = false;
  float m_fLapLength = 0.0f;
  float m_fShownAt = -1.0f;  // the cursor the texts show
  bool m_bBarsPending = false;  // a bar could not take its frame yet
  std::unique_ptr<CKD_ZOTelemetrySpeedGraph> m_poSpeedGraph;
  std::unique_ptr<CKD_ZOTelemetryAccelBrakeGraph> m_apAccelBrake[2];
  SLapDisplay m_aoLaps[2];
  CVOS_ZOText m_oTrackName{"TXT_tname"};
  CVOS_ZOText m_oTeamName{"TXT_teamname"};
  CVOS_ZOText m_oAdvice{"TXT_ADV"};
  CKD_ZOPicture m_oBikeLogo{"IMG_bike_name"};
  std::unique_ptr<CKD_ZOGORemainingTime> m_poRemainingTime;
  std::unique_ptr<CKD_ZOGOTrackMap> m_poTrackMap;
  SKD_HudTelemetryCursor m_oCursor;
  // The clips the look switches, in the order of kPartNames.
  static constexpr int kParts = 6;
  CKD_ZMovieInterface m_aoParts[kParts];
};
