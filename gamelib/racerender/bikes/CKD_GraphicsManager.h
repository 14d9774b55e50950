// CKD_GraphicsManager: the drawing side of all bikes in a race. The vehicle
// list comes from the vehicle manager (CKD_GenericManager); each vehicle's
// bike graphics component does the per-bike work. Once per rendered frame
// Update fades recovering bikes, measures every bike against the camera,
// orders them nearest first (the focused bike ahead of all) and runs their
// frames in that order, so the nearest bikes win the few fine levels of
// detail the module's budgets allow; after each physics step the bikes take
// their pose from the physics.
//
// The track's mobile objects (cones and boxes) are drawn by scene objects
// of the track's world that bear their names: once per frame each one the
// physics moves or keeps awake takes its body's matrix (through a job that
// writes it at the synchronisation point).
//
// It also keeps the race's two drawn aids: the sector lines across the
// track (made with the race world) and the racing-line ribbon around the
// focused bike. Car effects, marks and the cockpit are not here: the hooks
// a bike is given (IKD_BikeGraphicsHooks) call them.
#pragma once

#include <cstdint>

#include "gamelib/race/IKD_RaceGraphics.h"
#include "gamelib/racerender/bikes/CKD_RaceBikeHooks.h"
#include "gamelib/racerender/bikes/SKD_DrawOrderList.h"
#include "gamelib/vehicles/vehicle/CKD_GenericManager.h"

class CKD_GraphicsComponent;
class CKD_PhysicsComponent;
class CKD_SampledSpline;
class CMobileObjectSync;
namespace ORV {
class CObject3d;
class CKD_DrawableLine;
class CKD_DrawableSpline;
}  // namespace ORV
class IKD_BikeGraphicsHooks;
class IKD_RaceWorld;

class CKD_RiderSyncQueue;

class CKD_GraphicsManager : public virtual CKD_GenericManager, public IKD_RaceGraphics {
 public:
  // Race-record flags of StartRace: present, computer-driven, a further
  // mark that keeps the bike from being the human rider's.
  enum : uint8_t { kRecordPresent = 1, kRecordComputer = 2, kRecordMark = 4 };

  CKD_GraphicsManager() = default;
  // Lets go of the drawables and unbinds the bikes from their vehicles.
  ~CKD_GraphicsManager() override;

  // Makes races build their graphics manager from this class.
  static void InstallMaker();

  void SetRaceVehicles(int32_t vehicles, int32_t entries, IKD_RaceVehicle* const* list) override {
    SetVehicles(vehicles, entries, list);
  }

  // The race world (null: none); every bike keeps it. A race world gets
  // the line drawable.
  void SetWorld(IKD_RaceWorld* world) override;
  IKD_RaceWorld* GetWorld() const { return m_pWorld; }
  // The hooks every bike is given (effects, cockpit, wheel shadows); the
  // manager's own race hooks unless replaced.
  void SetHooks(IKD_BikeGraphicsHooks* hooks);
  CKD_RaceBikeHooks& GetRaceHooks() { return m_oRaceHooks; }
  // Every vehicle's physics rebuilds its collision hull from its bike
  // model (last to first), then the budgets are set for the field.
  void InitVehicles();
  // The budgets for the field (menu screens call it too); the count the
  // menus pass is ignored: the manager knows its entries.
  void UpdateEffectLimits(int32_t ignored = 0) override;
  // The level-0 budgets of bike and rider: count (-1: 8) with more than
  // two entries, else two.
  void SetEffectLimit(int32_t count) override;

  // The race start: per entry its record flags (null: every bike a
  // computer's) and the race's weather; render jobs registered.
  void StartRace(const uint8_t* recordFlags, int32_t weather) override;
  void EndRace() override;

  // The race's focused vehicle (its physics index, -1 none) and whether
  // the bikes want full detail this frame (opening states, close views).
  void SetFocusVehicle(int32_t index) override { m_iFocusVehicle = index; }
  void SetFullDetail(bool full) override { m_bFullDetail = full; }
  void SetViewMode(int32_t mode) override { m_iViewMode = mode; }
  void Update(float frameTime, float stepTime, bool updateRiders) override;
  void PostPhysicsUpdate(float stepTime) override;
  CKD_RiderComponent* GetRider(int32_t vehicle) const override;

  // ---- mobile objects
  // The race's manager; its objects are bound by RegisterMobileObjects.
  void SetMobileObjectManager(CKD_MobObjMngr* manager) override;
  CKD_MobObjMngr* GetMobileObjectManager() const { return m_pMobObjects; }
  // "<prefix>00" to "<prefix>99" of the track's world, each to
  // AddMobileObject; how many were taken.
  int32_t RegisterMobileObjects(const char* prefix, int32_t kind) override;
  // Binds the scene object to the mobile object of the kind that stands
  // nearest its place (within half a metre, not bound yet) and keeps the
  // world from ever culling it (the object leaves the place its stored
  // sphere marks). False when no mobile object stands there.
  bool AddMobileObject(ORV::CObject3d* object, int32_t kind);
  // The track world's scene object of that name (the static and the alpha
  // lists), or null.
  ORV::CObject3d* FindSceneObject(const char* name) const;
  // The scene object "chassis@<bike>", or null.
  ORV::CObject3d* FindChassis(const char* bike) const;
  // The objects whose matrices wait for the next synchronisation.
  const CMobileObjectSync* GetMobileObjectJob() const { return m_pMobileJob; }

  // ---- the drawn aids
  // Sector lines at distances from the start (ascending); false without
  // the race world's line drawable or when no line could be made.
  bool CreateDrawLine(float width, float height, const float* distances, int32_t count, uint32_t colour,
                      const CKD_SampledSpline& spline) override;
  // The ribbon (replacing any earlier one), added to the race world.
  bool CreateDrawSpline(const CKD_SampledSpline& spline, uint32_t colour, float width, float height) override;
  // The ribbon's centre sample (negative hides it); Update sets it to the
  // focused bike's sample every frame.
  void SetSplineFocus(int32_t sample);
  // The ribbon's colour (the time challenge colours it by pace).
  void SetSplineColour(uint32_t colour) override;
  void SetSpeedTint(uint32_t colour) { SetSplineColour(colour); }
  ORV::CKD_DrawableLine* GetDrawLine() const { return m_pLine; }
  ORV::CKD_DrawableSpline* GetDrawSpline() const { return m_pSpline; }

  // Whether this race has tried the human rider's cockpit (once, the first
  // frame his vehicle shows the cockpit view; the race resources name its
  // model).
  bool HasTriedCockpit() const { return m_bCockpitTried; }

  // The bike of entry i, or null.
  CKD_GraphicsComponent* GetComponent(int32_t i) const;
  const SKD_DrawOrderList& GetDrawOrder() const { return m_oOrder; }
  float GetLodScale() const { return m_fLodScale; }

  // The fade of a bike recovering after a crash: 1 at rest, 0.3 when the
  // recovery has just started, linear in between.
  static float RecoveryFade(const CKD_PhysicsComponent& physics);
  static int32_t FadeAlpha(float fade);
  // The ghost copy paired with a rider (more entries than vehicles: the
  // vehicle manager's ghost mode) fades out as it comes close to him, so
  // that it never hides his own bike: opaque from 6 m, invisible within
  // 3 m, a sideways gap counting 2.4 times; seen on board from the focused
  // rider (view mode 4), from 15 m and within 6 m, sideways 3 times. The
  // alpha of b as seen from a.
  static int32_t PairAlpha(const CKD_PhysicsComponent& a, const CKD_PhysicsComponent& b, bool onBoard);
  static constexpr int32_t kViewOnBoard = 4;

 private:
  void LoadCockpitOnView();
  // Step 3 of Update for vehicle i: its recovery fade, and its paired
  // copy's pair fade.
  void FadeVehicle(int32_t i);
  void UnbindMobileObjects();
  void RemoveMobileObjectJob();
  // Step 11 of Update: the moved objects' matrices to their scene objects.
  void MoveMobileObjects();

  IKD_RaceWorld* m_pWorld = nullptr;
  CKD_RiderSyncQueue* m_pRiderQueue = nullptr;  // registered with the world for a race
  CKD_MobObjMngr* m_pMobObjects = nullptr;
  CMobileObjectSync* m_pMobileJob = nullptr;  // registered with the world while objects are bound
  // Declared first: it goes last, after the bikes have let go of it, and
  // its effect table after the race world (see CKD_RaceBikeHooks).
  CKD_RaceBikeHooks m_oRaceHooks;
  IKD_BikeGraphicsHooks* m_pHooks = &m_oRaceHooks;
  ORV::CKD_DrawableLine* m_pLine = nullptr;      // a reference
  ORV::CKD_DrawableSpline* m_pSpline = nullptr;  // a reference
  const CKD_SampledSpline* m_pRibbonSpline = nullptr;  // the ribbon's line (the track's)
  SKD_DrawOrderList m_oOrder;
  int32_t m_iFocusVehicle = -1;
  int32_t m_iViewMode = 0;
  bool m_bFullDetail = false;
  bool m_bCockpitTried = false;
  float m_fLodScale = 1.0f;
};
