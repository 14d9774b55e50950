#include "gamelib/racerender/worlds/RaceGridHooks.h"

#include "engine/runtime/ThreadManager.h"
#include "gamelib/race/CThreadReflectionMatrix.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/CRaceGridWorld.h"
#include "gamelib/renderlib/RenderItem.h"
#include "orv/Memory.h"

namespace RaceRender {

namespace {

// A girl's reflection about her slot's plane: the job carries the matrix to
// the render side, where the race world's reflection sections read it.
class CGridReflectionJob final : public RenderLib::CThreadReflectionMatrix, public RenderLib::IDynamicReflection {
 public:
  CGridReflectionJob(const ORV::GMatrix& reflection, const ORV::CThreadManager& manager) {
    // Both buffers hold the matrix from the start: the girl stands still.
    for (uint32_t slot : {0u, 1u}) {
      m_uSecondBuffer = slot;
      WriteMatrix() = reflection;
    }
    m_uFirstBuffer = manager.GetFirstBufferIndex();
    m_uSecondBuffer = manager.GetSecondBufferIndex();
    SetEnableFlag(&kKeepInStep);
  }
  const ORV::GMatrix& ReadMatrix() const override { return CThreadReflectionMatrix::ReadMatrix(); }

 private:
  static constexpr uint8_t kKeepInStep = 1;
};

void GridHookGiveGameWorld(ORV::CWorld* grid, ORV::CWorld* game) {
  if (auto* world = dynamic_cast<ORV::CRaceGridWorld*>(grid)) world->SetOwner(game);
}

void GridHookDropGameWorld(ORV::CWorld* grid) {
  // The grid world's own release: the owner's shadows and the race sounds
  // come back before the hold goes.
  if (auto* world = dynamic_cast<ORV::CRaceGridWorld*>(grid)) world->Release();
}

void GridHookSetUpdateByte(ORV::CWorld* game, uint8_t value) {
  if (auto* world = dynamic_cast<ORV::CGameWorld*>(game)) {
    const int32_t state = value;
    world->SetEnabledAll(state);
  }
}

ORV::ThreadSync* GridHookAddReflection(ORV::CWorld* game, ORV::CObject3d* object, const ORV::GMatrix& reflection) {
  auto* world = dynamic_cast<ORV::CGameWorld*>(game);
  ORV::CThreadManager* threads = world ? world->GetThreadManager() : nullptr;
  if (!threads || !object) return nullptr;
  auto* job = ORV::GMemNew<CGridReflectionJob>(ORV::gmem, __FILE__, __LINE__, __func__, reflection, *threads);
  if (!job) return nullptr;
  world->AddThreadSync(job);
  world->AddDynamicReflection(object, job);
  return job;
}

void GridHookRemoveReflection(ORV::CWorld* game, ORV::ThreadSync* job) {
  auto* world = dynamic_cast<ORV::CGameWorld*>(game);
  auto* reflection = dynamic_cast<CGridReflectionJob*>(job);
  if (!world || !reflection) return;
  // The render side lets go of the matrix at the same synchronisation
  // point that drops the job, before anything draws again.
  world->RemoveDynamicReflection(reflection);
  world->RemoveThreadSync(job);
}

}  // namespace

SKD_GridWorldHooks GridWorldHooks() {
  SKD_GridWorldHooks hooks;
  hooks.giveGameWorld = &GridHookGiveGameWorld;
  hooks.dropGameWorld = &GridHookDropGameWorld;
  hooks.setUpdateByte = &GridHookSetUpdateByte;
  hooks.addReflection = &GridHookAddReflection;
  hooks.removeReflection = &GridHookRemoveReflection;
  return hooks;
}

}  // namespace RaceRender
