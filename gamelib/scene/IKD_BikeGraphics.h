// IKD_BikeGraphics: what the race scene asks of a bike's graphics
// component. Race rendering's CKD_GraphicsComponent implements it and
// installs its maker with CRaceResourceHelper::SetBikeGraphicsMaker; the
// resource helper creates one per rider, links it to its rider and hands
// it to the race's vehicles.
#pragma once

#include <cstdint>

namespace ORV {
class CObject3d;
}
namespace ModelDefinition {
class CVehicleNames;
}
class CKD_RiderComponent;
class CKD_Vehicle;
class IKD_RiderHost;
class IKD_VehicleGraphics;

class IKD_BikeGraphics {
 public:
  virtual ~IKD_BikeGraphics() = default;

  // The rider's key, the bike model (null allowed: nothing to draw) and
  // the bike's node names; initFlag 1 for the components the helper keeps.
  virtual void Init(uint64_t key, ORV::CObject3d* model, const ModelDefinition::CVehicleNames& names,
                    int32_t initFlag) = 0;
  virtual uint64_t GetKey() const = 0;
  virtual ORV::CObject3d* GetModel() const = 0;
  // The rider reads the bike through this.
  virtual IKD_RiderHost* GetRiderHost() = 0;
  virtual void SetRider(CKD_RiderComponent* rider) = 0;
  virtual CKD_RiderComponent* GetRider() const = 0;

  virtual void SetRegistered(bool registered) = 0;
  virtual bool IsRegistered() const = 0;
  // A copy made for one race only; the helper deletes it after the race.
  virtual void SetRaceOnly(bool raceOnly) = 0;
  virtual bool IsRaceOnly() const = 0;
  // 0 invisible .. 255 opaque.
  virtual void SetFadeLevel(uint8_t level) = 0;
  virtual uint8_t GetFadeLevel() const = 0;
  // The bike's parts back at their rest matrices.
  virtual void ResetPartMatrices() = 0;
  // Empties the render-job lists and lets go of the world the bike, its
  // rider and cockpit were drawn in.
  virtual void DetachFromWorld() = 0;
  // The front-end scenes: the bike shown at rest, and the pit box's two
  // display flags (set while the bike stands in the box).
  virtual void ResetDisplayState() {}
  virtual void SetBoxDisplay(bool /*on*/) {}
  // The race gives the bike its vehicle (null: none); the answer is what
  // the vehicle's physics reads the collision box through (null: nothing).
  virtual IKD_VehicleGraphics* BindVehicle(CKD_Vehicle* /*vehicle*/) { return nullptr; }
};
