// RenderLib::CEnvMapScene: the scene kind "EnvMap". It renders the world
// around a moving centre into the environment cube (target 5 of the
// render-target manager, with target 6 as its depth), only the faces the
// race asks for. The update thread sets the centre and the face mask and,
// over the source world's potentially-visible sets, works out which static
// objects each face sees; all three reach the render side at the next
// synchronisation, so a frame's faces are drawn around the centre set one
// frame earlier. Without a source world the faces draw without per-face
// visibility and the EnvmapPVS bindings are skipped.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/CubeMapManager.h"
#include "engine/scene/OOBoundingBox.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "orv/GrowableArray.h"

namespace ORV {
class CObjects3dManager;
class CFrustum;
class CRenderDeviceStateContext;
}  // namespace ORV

namespace RenderLib {

class CEnvMapScene : public CWorldScene {
 public:
  enum : int32_t { kEnvCube = 5, kEnvDepth = 6 };
  static constexpr uint32_t kAllFaces = 0x3F;

  CEnvMapScene();
  ~CEnvMapScene() override;
  unsigned GetClassId() const override;

  // False when the base set-up fails, without targets, without the cube
  // target or when the cube cannot be drawn into.
  bool Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, RenderTargetInterface* targets,
            Base3dWorld* world) override;
  // Update thread: the centre and the faces of the next frames.
  void SetCenter(const ORV::GVector3& position);
  void SetFaceMask(uint32_t mask) { m_auFaceMask[m_uWrite] = mask & kAllFaces; }
  // Render side, before Render: whether anything samples the cube this
  // frame (the world says). Unread, no face is drawn; read again after
  // faces were left out, all six are drawn in that frame, so a reader
  // never sees a face left behind.
  void SetCubeRead(bool read) { m_bCubeRead = read; }

  int32_t Update(float& time, float& elapsed) override;
  void Synchronize() override;
  int32_t Render(ORV::CRenderDevice* device, float& time, float& elapsed) override;

  // The render side's view (tests).
  uint32_t GetRenderFaceMask() const { return m_auFaceMask[m_uRead]; }
  const ORV::GMatrix& GetRenderCenter() const { return m_aoCentre[m_uRead].GetFrame(); }
  bool HasStaticRange() const { return m_iFirst >= 0; }
  const std::vector<uint32_t>& GetFaceFlags(unsigned face) const { return m_aoFaceFlags[face % 6]; }
  const ORV::CCubeMapManager& GetCubeMapManager() const { return m_oCube; }

 private:
  static void RenderFace(ORV::CRenderDeviceStateContext& context, const ORV::CCamera* camera,
                         const ORV::CObjects3dManager& objects, const ORV::CFrustum& frustum, unsigned face,
                         void* self);
  static void FaceVisibilityTask(void* self);
  void RunFaceVisibility();
  void ClearFaces();
  // Every face not in the mask draws all of its static scenery (no
  // per-face visibility was worked out for it).
  void FlagAllScenery(uint32_t mask);

  ORV::CCubeMapManager m_oCube;
  ORV::COOBoundingBox m_aoCentre[2];
  uint32_t m_auFaceMask[2] = {kAllFaces, kAllFaces};
  uint32_t m_uWrite = 0;
  uint32_t m_uRead = 1;
  bool m_bCubeRead = true;
  bool m_bFacesLeftOut = false;  // render side: a face asked for was not drawn while the cube was unread
  float m_fTime = 0.0f;
  float m_fElapsed = 0.0f;
  ORV::CCamera* m_pFaceCamera = nullptr;
  int32_t m_iFirst = -1;
  int32_t m_iLast = -1;
  ORV::CGrowableArray<uint32_t> m_oVisible;
  std::vector<uint32_t> m_aoFaceList[6];   // update side: PVS object indices
  std::vector<uint32_t> m_aoFaceFlags[6];  // render side: one flag per object of the range
};

}  // namespace RenderLib
