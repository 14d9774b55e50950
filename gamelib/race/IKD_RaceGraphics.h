// IKD_RaceGraphics: the drawing side of the race's bikes as the race sees
// it. Race rendering's graphics manager implements it and installs its
// maker; the race makes one when it has its vehicles (none while no maker
// is installed: the race then runs undrawn) and drives it: the race world
// when there is one, a pass after every physics step and one per frame.
#pragma once

#include <cstdint>

class CKD_MobObjMngr;
class CKD_RiderComponent;
class CKD_SampledSpline;
class IKD_RaceVehicle;
class IKD_RaceWorld;

class IKD_RaceGraphics {
 public:
  using Maker = IKD_RaceGraphics* (*)();

  virtual ~IKD_RaceGraphics() = default;

  // The race's vehicles (not owned), as the vehicle manager keeps them.
  virtual void SetRaceVehicles(int32_t vehicles, int32_t entries, IKD_RaceVehicle* const* list) = 0;
  virtual void UpdateEffectLimits(int32_t ignored) = 0;
  // The replay's limit of the nearest effects' budgets (-1: the replay's
  // own); UpdateEffectLimits sets the field's again.
  virtual void SetEffectLimit(int32_t /*count*/) {}
  // The race world (null: none) and the race start on it: per entry the
  // race-record flags (1 present, 2 computer, 4 further mark) and the
  // race's weather.
  virtual void SetWorld(IKD_RaceWorld* world) = 0;
  virtual void StartRace(const uint8_t* recordFlags, int32_t weather) = 0;
  virtual void EndRace() = 0;
  virtual void SetFocusVehicle(int32_t index) = 0;
  // The mode of the race's current view (the camera's: 1 TV, 4 on board,
  // 0 none).
  virtual void SetViewMode(int32_t /*mode*/) {}
  virtual void SetFullDetail(bool full) = 0;
  virtual void Update(float frameTime, float stepTime, bool updateRiders) = 0;
  virtual void PostPhysicsUpdate(float stepTime) = 0;
  // The racing-line ribbon along the guidance spline (made once the world
  // is set; false when none could be made) and its colour, which the
  // timed challenge's pace tint changes every frame.
  virtual bool CreateDrawSpline(const CKD_SampledSpline& /*spline*/, uint32_t /*colour*/, float /*width*/,
                                float /*height*/) {
    return false;
  }
  virtual void SetSplineColour(uint32_t /*colour*/) {}
  // Lines across the track at distances to the spline's end (ascending),
  // width by height metres, in one colour; false when none could be made.
  virtual bool CreateDrawLine(float /*width*/, float /*height*/, const float* /*distances*/, int32_t /*count*/,
                              uint32_t /*colour*/, const CKD_SampledSpline& /*spline*/) {
    return false;
  }

  // The track's mobile objects (cones and boxes, not owned; null: none),
  // then their drawn objects: every scene object of the track's world
  // named the prefix and two digits ("MO_Cone00" to "MO_Cone99") is drawn
  // where the mobile object of the kind standing in its place goes. The
  // number of scene objects taken.
  virtual void SetMobileObjectManager(CKD_MobObjMngr* /*manager*/) {}
  virtual int32_t RegisterMobileObjects(const char* /*prefix*/, int32_t /*kind*/) { return 0; }

  // The rider of vehicle index (null: none, or no graphics for it).
  virtual CKD_RiderComponent* GetRider(int32_t /*vehicle*/) const { return nullptr; }

  // The maker race rendering installs (null: none).
  static void SetMaker(Maker maker);
  // A new object from the maker (deleted by the caller), or null.
  static IKD_RaceGraphics* Make();
};
