// IKD_GridRace: what the starting-grid scene asks of the race it opens:
// the race's entries, its state, the grid scene file of its track and the
// race view manager's camera that rides an animated object. The race sits
// above the scene, so it lends itself through this interface while it
// lives.
//
// SKD_GridWorldHooks: what the game world and the grid world do for the
// grid scene. Race rendering owns both worlds and fills the hooks in;
// every hook may be null, and then the step is skipped.
#pragma once

#include <cstdint>

namespace ORV {
class CObject3d;
class CWorld;
class GMatrix;
class ThreadSync;
}  // namespace ORV
namespace cameralib {
class CKD_SimpleAnimatedCamera;
}
struct SKD_RaceParameters;

class IKD_GridRace {
 public:
  virtual ~IKD_GridRace() = default;
  // Null when the race has no parameters.
  virtual const SKD_RaceParameters* GetGridParameters() const = 0;
  virtual int32_t GetGridRaceState() const = 0;
  // The track's "StartingGridScene" value (null: none).
  virtual const char* GetGridSceneFile() const = 0;
  // The world archive of the track's grid scene (its slots' null objects,
  // the camera's views and flight), loaded into the grid world; null or
  // empty: none.
  virtual const char* GetGridWorldFile() const { return nullptr; }
  // The first simple animated camera of the race's views, or null.
  virtual cameralib::CKD_SimpleAnimatedCamera* FindGridCamera() = 0;
};

struct SKD_GridWorldHooks {
  // The grid world keeps a reference on the game world, or drops it.
  void (*giveGameWorld)(ORV::CWorld* grid, ORV::CWorld* game) = nullptr;
  void (*dropGameWorld)(ORV::CWorld* grid) = nullptr;
  // The game world's update byte: 0 while the grid scene changes.
  void (*setUpdateByte)(ORV::CWorld* game, uint8_t value) = nullptr;
  // A planar reflection of the object about the plane whose matrix is
  // given, registered with the game world: the job that carries it, or
  // null when the game world takes none.
  ORV::ThreadSync* (*addReflection)(ORV::CWorld* game, ORV::CObject3d* object, const ORV::GMatrix& reflection) =
      nullptr;
  void (*removeReflection)(ORV::CWorld* game, ORV::ThreadSync* job) = nullptr;
};
