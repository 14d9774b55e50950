// CKD_HudContext: the module-wide facts every HUD gadget reads: the current
// race (null between races), the options record, the game mode and race
// session of the database, the menu screen size and the player job's
// buffer index. The race pages fill it when a race starts and clear it when
// it ends; gadgets read it at set-up and once a frame and cope with each
// piece missing.
#pragma once

#include <atomic>
#include <cstdint>

#include "libs/plyxplayer/ZTextEntry.h"

class CDB_Options;
class IKD_HudDatabase;
class IKD_HudRace;

// A challenge's checks as the acrobatics box shows them, and the race's
// challenge state (the count and one time per timed check type).
struct SKD_HudChallenge {
  static constexpr int kMaxChecks = 4;
  struct Check {
    int32_t type = 0;  // 1 to 3 timed, 4 a count
    SKD_ZDbText name;
    float target = 0.0f;
  } checks[kMaxChecks];
  int32_t checkCount = 0;
  int32_t number = 0;  // the challenge's kind number
  uint16_t count = 0;
  float times[3] = {0.0f, 0.0f, 0.0f};
  // The challenge record's overprint switches: the count-down, the
  // braking bar with its full scale, the speed check with its top speed
  // (km/h) and the timed challenge's pace tint.
  bool showCountDown = true;
  bool showBrakingBar = false;
  float brakingMaximum = 1.0f;
  bool showCheckSpeed = false;
  float checkSpeedMaximum = 0.0f;
  bool speedTint = false;
};

// The game configuration's pace tint of the timed challenges: below
// low x top speed the first colour, above high x top speed the second,
// blended channel by channel in between (0xAARRGGBB, as the configuration
// stores them). The race scene installs where the tint goes.
struct SKD_HudSpeedTint {
  float low = 0.5f;
  float high = 0.9f;
  uint32_t colours[2] = {0xFF2060FFu, 0xFFFF3020u};
  float topSpeed = 0.0f;  // the player's bike, metres per second
  void (*apply)(uint32_t colour) = nullptr;
};

// One curve sign of the track: its type (1 to 4 mirrored, 5 to 8 plain,
// 0 none) and its distance along the lap.
struct SKD_HudCurveSign {
  int32_t type;
  float distance;
};

struct SKD_HudContext {
  IKD_HudRace* race = nullptr;
  CDB_Options* options = nullptr;
  int32_t gameMode = 1;
  int32_t raceSession = 10;
  // Either damage flag of the record the game mode rules by (the
  // challenge's, the online race settings' or the player's realism).
  bool damageEnabled = true;
  // The current race record: its kind (6 challenge, 7 tutorial) and, for
  // those, the challenge's start lap.
  int32_t raceKind = 0;
  int32_t challengeStartLap = 0;
  // The damage configuration's threshold for the main damage message.
  float damageThreshold = 0.5f;
  // The current profile's rider-name tag and curve-sign switches.
  bool riderNames = true;
  bool curveSigns = true;
  // The "SHOW_RACE_INFO" action's input value in "GameActionMap" this
  // frame (the page reads the input manager); above 32 asks for the boxes.
  int32_t showInfoInput = 0;
  SKD_HudChallenge challenge;
  SKD_HudSpeedTint speedTint;
  // The game configuration's overprint speeds (km/h) and speed scale.
  float curveSignSpeeds[3] = {0.0f, 40.0f, 80.0f};
  float curveSignScale = 3.6f;
  // Rankings and advices of the game database (null: none).
  IKD_HudDatabase* database = nullptr;
  int32_t screenWidth = 1280;
  int32_t screenHeight = 720;
  // The menu player's buffer index; the gadgets' double buffers use the
  // bound movie's own pointer, this one is for draw objects made unbound.
  const std::atomic<int>* bufferIndex = nullptr;
};

class CKD_HudContext {
 public:
  static SKD_HudContext& Get();
  static IKD_HudRace* Race() { return Get().race; }
  static CDB_Options* Options() { return Get().options; }
  static IKD_HudDatabase* Database() { return Get().database; }
};
