// RenderLib::HeatDistortionRenderSection: the heat haze behind exhausts.
// The race adds emitters on the update thread (position, strength, scale)
// into the write list; the synchronisation swaps the lists and switches the
// section on only for frames that have emitters, a material, the quad and
// the three textures ("HeatMask", "HeatNoise01", "HeatNoise02" of the
// world's textures, fetched again at every synchronisation until found).
// A frame without emitters draws nothing, not even the copy of the scene.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace ORV {
class CHeatDistorsionEffectMaterial;
class CMesh;
class ITexture;
}  // namespace ORV

namespace RenderLib {

struct HeatEmitter {
  float x, y, z;
  float strength;
  float scaleX, scaleY;
};

class HeatDistortionRenderSection : public CWorldRenderSection {
 public:
  static constexpr uint32_t kClassId = ClassId::HeatDistortionRenderSection;
  static constexpr float kTimeSpeed = 0.8f;

  HeatDistortionRenderSection() = default;
  ~HeatDistortionRenderSection() override;
  unsigned GetClassId() const override { return kClassId; }
  // -1 when the material, its effect or the quad cannot be made.
  int32_t Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) override;
  void Synchronize() override;
  int32_t Render(ORV::CRenderDevice* device, ORV::CCamera* camera, const std::vector<uint32_t>* visibility,
                 float time, float elapsed) override;

  // Update thread, on the write list.
  void SetPaused(bool paused) { m_abPaused[m_iWrite] = paused ? 1 : 0; }
  void ClearEmitters() { m_aoEmitters[m_iWrite].clear(); }
  void AddEmitter(const HeatEmitter& emitter) { m_aoEmitters[m_iWrite].push_back(emitter); }

  bool AreTexturesMissing() const { return m_bTexturesMissing; }
  float GetTime() const { return m_fTime; }
  const std::vector<HeatEmitter>& GetReadEmitters() const { return m_aoEmitters[m_iRead]; }
  ORV::CHeatDistorsionEffectMaterial* GetMaterial() const { return m_pMaterial; }

 private:
  void FetchTextures();

  ORV::CHeatDistorsionEffectMaterial* m_pMaterial = nullptr;
  ORV::CMesh* m_pQuad = nullptr;
  float m_fTime = 0.0f;
  float m_fSpeed = kTimeSpeed;
  bool m_bTexturesMissing = true;
  int32_t m_iWrite = 0;
  int32_t m_iRead = 1;
  uint8_t m_abPaused[2] = {0, 0};
  std::vector<HeatEmitter> m_aoEmitters[2];
};

}  // namespace RenderLib
