// CKD_AIManager: the race's AI manager. What it holds so far is what the
// race start and the followers need: the two guidance splines of the track
// (the closed racing line and the open pit lane) with their links, the
// guidance-spline file name, the reference sample nearest to the start line
// and the random seed word of the race snapshot. Each step it lets every
// pilot's follower track its bike. Parameters, the speed tables, the
// pilots' driving and the rubber band come later.
#pragma once

#include <cstdint>

#include "gamelib/vehicles/CKD_GenericManager.h"
#include "gamelib/vehicles/CKD_SampledSpline.h"
#include "orv/GVector.h"

class CKD_Vehicle;

class CKD_AIManager : public CKD_GenericManager {
 public:
  enum { kRacingSpline = 0, kPitSpline = 1, kSplines = 2, kPathSize = 260 };

  // Reads the spline package; false (splines untouched) when it is refused.
  bool LoadSplines(const char* packagePath);
  // The guidance file name: path with "_ch" before the extension when the
  // alternative is asked for and that file opens, else path itself.
  void SetSplineFileName(const char* path, bool alternative);
  const char* GetSplineFileName() const { return m_szSplineFile; }
  // The reference sample: the racing-line sample nearest to the midpoint
  // of a and b, or to the origin.
  void SetStartLine(const ORV::GVector3& a, const ORV::GVector3& b, bool useOrigin);
  const CKD_SplineInfo* GetStartSample() const { return m_pStartSample; }

  int32_t GetSeed() const { return m_iSeed; }
  void SetSeed(int32_t seed) { m_iSeed = seed; }

  // The vehicles whose followers track their bikes (the manager's array).
  void SetVehicleArray(CKD_Vehicle* vehicles, int count) {
    m_pVehicleArray = vehicles;
    m_iVehicleArrayCount = count;
  }
  // Every pilot's follower tracks its bike.
  void PreUpdate(float dt);

  CKD_SampledSpline* GetSpline(int i) { return (i >= 0 && i < kSplines) ? &m_aSplines[i] : nullptr; }
  CKD_SampledSpline& RacingSpline() { return m_aSplines[kRacingSpline]; }
  const CKD_SplineLinkTable& Links() const { return m_oLinks; }

 private:
  CKD_SampledSpline m_aSplines[kSplines];
  CKD_SplineLinkTable m_oLinks;
  char m_szSplineFile[kPathSize] = {};
  const CKD_SplineInfo* m_pStartSample = nullptr;
  int32_t m_iSeed = 1;
  CKD_Vehicle* m_pVehicleArray = nullptr;
  int m_iVehicleArrayCount = 0;
};
