// ORV::CWorld: a renderable world, the engine's unit of drawing. A world
// holds the camera it is seen through and draws itself into the render
// device once per frame; the engine's world manager lists the worlds it
// updates (enable bit 0) and renders (enable bit 1). The base keeps the
// enable word, the identifier, the current camera (a held reference), the
// private camera a render draws through and the post-render callback;
// concrete worlds register a creator under their class id in
// TRegistry<CWorld> and are made by CWorldManager::Create.
//
// The resource managers of scene worlds (textures, materials, meshes,
// objects, animations) join this base with the scene worlds themselves.
#pragma once

#include <cstdint>

#include "engine/render/RenderDevice.h"
#include "orv/Object.h"
#include "orv/ObjectId.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class CCamera;

enum eWorldResult : int32_t { eWorldResult_Failure = -1, eWorldResult_Success = 1 };
enum eWorldEnable : uint32_t { eWorldEnable_Update = 1, eWorldEnable_Render = 2, eWorldEnable_All = 255 };

class ORV_API CWorld : public Object {
 public:
  using PostRenderCallback = eWorldResult (*)(CRenderDevice* device, const float& time, const float& elapsed,
                                              void* user);

  CWorld();
  ~CWorld() override;
  CWorld(const CWorld&) = delete;
  CWorld& operator=(const CWorld&) = delete;

  unsigned GetClassId() const override = 0;

  // Creates the private camera ("CWorldTempCamera") a render draws through.
  virtual eWorldResult Initialize();
  virtual eWorldResult Update(float& time, float& elapsed);
  virtual eWorldResult Render(CRenderDevice* device, float& time, float& elapsed);
  virtual eWorldResult RegisterPostRenderCallback(PostRenderCallback callback, void* user);

  uint32_t GetEnabled() const { return m_uEnabled; }
  void SetEnabled(uint32_t enabled) { m_uEnabled = enabled; }
  // The new camera's reference is taken before the old one is dropped.
  void SetCurrentCamera(CCamera* camera);
  CCamera* GetCurrentCamera() const { return m_pCurrentCamera; }
  CCamera* GetTempCamera() const { return m_pTempCamera; }
  void SetName(const char* name);
  uint64_t GetId() const { return m_uId; }
  const char* DebugGetName() const { return m_oName.c_str(); }

 protected:
  void CallPostRender(CRenderDevice* device, float& time, float& elapsed);

  uint32_t m_uEnabled = eWorldEnable_All;
  PostRenderCallback m_pfnPostRender = nullptr;
  void* m_pPostRenderUser = nullptr;
  CCamera* m_pCurrentCamera = nullptr;
  CCamera* m_pTempCamera = nullptr;
  uint64_t m_uId = 0;
  TString<char> m_oName;
};

}  // namespace ORV
