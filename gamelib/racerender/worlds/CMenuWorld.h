// ORV::CMenuWorld: the render-library world drawn behind the menus and in
// the pit-box, paddock and podium scenes; the menus' scene managers fill
// it with objects. It keeps the box scene settings read from
// "Data\BoxSceneConfig.tml", a preview camera pair for the render targets
// 5 and 6 (bike previews), and writes the box's shadow range into the
// shadow controller every update.
//
// Made through the engine's world registry by class id 0x92D81390.
#pragma once

#include <cstdint>

#include "gamelib/racerender/worlds/SKD_BoxSceneSettings.h"
#include "gamelib/renderlib/Base3dWorld.h"

namespace ORV {

class CCamera;
class ITexture;

class CMenuWorld : public RenderLib::Base3dWorld {
 public:
  CMenuWorld();
  ~CMenuWorld() override;
  static CWorld* Create();
  unsigned GetClassId() const override;

  // The world camera "Worldtemp" on the targets' viewport, then the preview
  // cameras when targets 5 and 6 exist; answers success either way.
  eWorldResult Initialize() override;
  eWorldResult Update(float& time, float& elapsed) override;
  eWorldResult Render(CRenderDevice* device, float& time, float& elapsed) override;

  // Without a name the configured dynamic light, with one that directional
  // light ("SunLight@Box" ...): its colours white. False when there is none.
  bool SetupSunLight(const char* lightName = nullptr);

  const SKD_BoxSceneSettings& GetBoxSettings() const { return m_oBoxSettings; }
  CCamera* GetPreviewCamera() const { return m_pPreviewCamera; }
  CCamera* GetPreviewCameraCopy() const { return m_pPreviewCopy; }

  // The box's shadow range the update writes into the controller.
  static void WriteBoxShadowRange(RenderLib::SceneEnvSettings::SShadowParams& p);

  // Clears the scene colour pair to the environment's background and the
  // depth: the box scenes' pipelines call it first ("PreWholeRender"), as
  // the race's does, so a scene never shows the last race's frame.
  int32_t ClearSceneTargets(CRenderDevice* device);

 private:
  void ReleasePreview();

  SKD_BoxSceneSettings m_oBoxSettings;
  CCamera* m_pPreviewCamera = nullptr;
  CCamera* m_pPreviewCopy = nullptr;
  ITexture* m_pPreviewA = nullptr;
  ITexture* m_pPreviewB = nullptr;
};

}  // namespace ORV
