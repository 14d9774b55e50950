// CKD_ZOTelemetryScreen ("MOV_Box"): the live read-out of one bike, six
// boxes of numbers: the engine (gear, rpm, power, torque), the damage
// (engine, suspension, brakes), the rider's inputs and the bike's lean and
// speed, the suspension travel, and each tyre's wear, skid and
// overheating. The page that owns it sets the bike and switches it on; an
// inactive screen or one without a bike changes no text. Speeds and
// lengths follow the options' units, read at every update.
#pragma once

#include <cstdint>

#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_Vehicle;
class CKD_ZTextEntry;

// A clip of the read-out with N value texts (2 to 4), offered the clip's
// objects in order; a text shows "EMPTY_STRING" until the first update.
template <int N>
class CKD_TelemetryBox : public CKD_ZMovieInterface {
 public:
  CKD_TelemetryBox(const char* name, const char* const (&texts)[N]) : CKD_ZMovieInterface(name) {
    static const char16_t kCharacters[] = u"0123456789.-+ NR";
    for (int i = 0; i < N; ++i) {
      m_aoTexts[i].SetName(texts[i]);
      m_aoTexts[i].SetTextMode(1, kCharacters);
      m_aoTexts[i].SetId("EMPTY_STRING", 0);
    }
  }
  bool OnPlaceObject(CKD_ZPlacedObj* object) override {
    for (CVOS_ZOText& t : m_aoTexts)
      if (t.Bind(object)) return true;
    return false;
  }
  CVOS_ZOText& Text(int i) { return m_aoTexts[i >= 0 && i < N ? i : 0]; }

 private:
  CVOS_ZOText m_aoTexts[N];
};

class CKD_ZOTelemetryScreen : public CKD_ZFrameInterface {
 public:
  enum EBox { kEngine, kDamage, kGeneral, kSuspension, kFrontTyre, kRearTyre, kBoxes };

  CKD_ZOTelemetryScreen();

  void SetVehicle(CKD_Vehicle* vehicle) { m_poVehicle = vehicle; }
  CKD_Vehicle* GetVehicle() const { return m_poVehicle; }
  void OnFrame(float dt) override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;
  // The update of every text from the bike (the frame's work).
  void Refresh();

  // Text t of a box (in the order the box names them).
  CVOS_ZOText& Text(int box, int t);
  CVOS_ZOText& SpeedUnit() { return m_oSpeedUnit; }
  CVOS_ZOText& LengthUnit(int i) { return i ? m_oLengthUnit2 : m_oLengthUnit1; }

  // A decimal value with the given decimals (0 to 9) and, when asked, its
  // sign, "." as the decimal point; cut to 15 characters.
  static void SetFloat(CKD_ZTextEntry& entry, float value, bool sign, int decimals);

 private:
  void ShowUnits(bool imperial);

  CKD_Vehicle* m_poVehicle = nullptr;
  CKD_TelemetryBox<4> m_oEngine;
  CKD_TelemetryBox<3> m_oDamage;
  CKD_TelemetryBox<4> m_oGeneral;
  CKD_TelemetryBox<2> m_oSuspension;
  CKD_TelemetryBox<3> m_oFrontTyre;
  CKD_TelemetryBox<3> m_oRearTyre;
  CVOS_ZOText m_oSpeedUnit{"TXT_unit_speed"};
  CVOS_ZOText m_oLengthUnit1{"TXT_unit1"};
  CVOS_ZOText m_oLengthUnit2{"TXT_unit2"};
};
