// RenderLib::ParticleRenderSection: the car effects' particle systems.
// Each system is drawn either at full resolution straight into the scene,
// or into the low-resolution target (render target 7), which is blurred
// and laid over the scene once a frame: soft smoke and spray cost little
// and lose their sprite edges. The race says which system goes where
// (SetFullResolution); a system it has not named yet is drawn at full
// resolution. Without the low-resolution target every system is.
//
// The table of systems and their flags is written on the update thread and
// copied for the render thread at the synchronisation point. Both copies
// hold a reference on each system, so a system leaving the world is never
// drawn after it went.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/TextureUtils.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace ORV {
class CParticleSystem;
class ITexture;
}  // namespace ORV

namespace RenderLib {

class ParticleRenderSection : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::ParticleRenderSection;
  // The render-target manager's number of the low-resolution buffer.
  static constexpr int32_t kLowResTarget = 7;

  struct Entry {
    ORV::CParticleSystem* system;  // one reference
    uint8_t fullResolution;
  };

  ParticleRenderSection() = default;
  ~ParticleRenderSection() override;
  unsigned GetClassId() const override { return kClassId; }
  int32_t Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) override;
  // Rebuilds the table from the section's objects after they changed; each
  // system keeps its flag, a new one starts at full resolution.
  int32_t Update(ORV::CCamera* camera, float time, float elapsed) override;
  void Synchronize() override;
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;

  // Update thread: the system's flag, the system added when absent.
  void SetFullResolution(ORV::CParticleSystem* system, bool full);

  const std::vector<Entry>& GetUpdateTable() const { return m_aoUpdate; }
  const std::vector<Entry>& GetRenderTable() const { return m_aoRender; }
  ORV::ITexture* GetLowResTarget() const { return m_pLowRes; }

 private:
  static void ReleaseTable(std::vector<Entry>& table);
  // Inserts in address order (one reference taken); the entry's index.
  static size_t InsertSorted(std::vector<Entry>& table, ORV::CParticleSystem* system, uint8_t full);
  void DrawSystems(ORV::CRenderDeviceStateContext& states, const ORV::CCamera* camera, bool lowResolution);

  std::vector<Entry> m_aoUpdate;
  std::vector<Entry> m_aoRender;
  std::vector<Entry> m_aoScratch;
  ORV::TextureUtils* m_pBlur = nullptr;
  ORV::ITexture* m_pLowRes = nullptr;
};

}  // namespace RenderLib
