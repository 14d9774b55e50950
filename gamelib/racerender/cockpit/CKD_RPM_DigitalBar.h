// CKD_RPM_DigitalBar: the cockpit's rev bar, up to 60 scene objects lit
// from the first upwards in proportion to the engine speed between the
// bike's minimum and maximum rpm. The bar stops at its first missing
// element.
#pragma once

#include <cstdint>

#include "gamelib/racerender/cockpit/SKD_InstrumentReadings.h"

namespace ORV {
class CObject3d;
}

class CKD_RPM_DigitalBar {
 public:
  enum { kElements = 60 };

  CKD_RPM_DigitalBar() = default;
  CKD_RPM_DigitalBar(const CKD_RPM_DigitalBar&) = delete;
  CKD_RPM_DigitalBar& operator=(const CKD_RPM_DigitalBar&) = delete;

  // An index above 59 is reported and ignored.
  void SetElement(ORV::CObject3d* element, int32_t index);
  void SetMinRpm(int32_t rpm);
  void SetMaxRpm(int32_t rpm);
  // Takes the range of the bike's rev-counter record (kept when it has
  // none).
  void SetPhysicsComponent(const SKD_InstrumentReadings* readings);
  void Update();
  void Reset();
  void SetVisible(bool visible);

  int32_t GetElementCount() const { return m_iCount; }
  int32_t GetMinRpm() const { return m_iMinRpm; }
  int32_t GetMaxRpm() const { return m_iMaxRpm; }
  // The number of elements the last Update asked to light.
  int32_t GetLitCount() const { return m_iLit; }

 private:
  ORV::CObject3d* m_apElements[kElements] = {};
  int32_t m_iMinRpm = 0;
  int32_t m_iMaxRpm = 10000;
  const SKD_InstrumentReadings* m_pReadings = nullptr;
  int32_t m_iCount = 0;
  int32_t m_iLit = 0;
};
