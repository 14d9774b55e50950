// CKD_3DNeedle: a needle of the cockpit model (rev counter or speedometer)
// that turns about its own y axis with the bike's engine speed or road
// speed. It keeps the needle's matrix as it was given so that the model can
// be handed back unchanged.
#pragma once

#include <cstdint>

#include "gamelib/racerender/cockpit/SKD_InstrumentReadings.h"
#include "orv/GMatrix.h"

namespace ORV {
class CObject3d;
}

class CKD_3DNeedle {
 public:
  enum { kRoadSpeed = 0, kEngineSpeed = 1 };

  CKD_3DNeedle() = default;
  CKD_3DNeedle(const CKD_3DNeedle&) = delete;
  CKD_3DNeedle& operator=(const CKD_3DNeedle&) = delete;

  // A second element replaces the first (reported).
  void SetElement(ORV::CObject3d* element);
  void SetPhysicsComponent(const SKD_InstrumentReadings* readings);
  void SetInputType(int32_t type);
  // The scale explicitly (the road-speed needle's; an engine-speed needle
  // takes it from the rev-counter record in ReadRange).
  void SetRange(int32_t minInput, int32_t maxInput, float angleAtMin, float angleAtMax);
  // Once per activation: the engine-speed needle's range from the bike's
  // rev-counter record, then the slope. A needle whose range is empty
  // stays where the model put it.
  void ReadRange();
  void Update();
  // Gives the element its matrix back and forgets it and the bike.
  void Release();
  void SetVisible(bool visible);

  int32_t GetCurrentValue() const { return m_iCurrent; }
  float GetDegreesPerUnit() const { return m_fDegPerUnit; }
  ORV::CObject3d* GetElement() const { return m_pElement; }

 private:
  ORV::CObject3d* m_pElement = nullptr;
  int32_t m_iMinInput = 0;
  int32_t m_iMaxInput = 0;
  const SKD_InstrumentReadings* m_pReadings = nullptr;
  int32_t m_iCurrent = 0;
  float m_fDegPerUnit = 0.0f;
  float m_fAngleAtMin = 0.0f;
  float m_fAngleAtMax = 0.0f;
  ORV::GMatrix m_mBase{ORV::NullFlag};
  ORV::GMatrix m_mRest{ORV::IdentityFlag};
  ORV::GVector3 m_vPivot{0, 0, 0};
  int32_t m_iInputType = 0;
  bool m_bRangeValid = false;
};
