// RenderLib::PrivateRenderTargetManager: the one owner of the render
// pipeline's off-screen targets: the ping-pong pair of full-size scene
// colours (pair A, and pair B as a second name for the same two), the scene
// depth and its readable colour copy, the environment cube with its depth,
// the half-size scene copy, the shadow-map pair, the reflection targets,
// a 2x2 stand-in input and the glow target. They are created once from the
// back-buffer size; anti-aliasing works only through a larger scaled size
// (mode 1 doubles the width, modes 2 and 3 both sides). A one-shot
// synchronisation job clears them all on the render thread right after.
#pragma once

#include <cstdint>

#include "gamelib/renderlib/RenderTargetInterface.h"

namespace ORV {
class ICubeTexture;
class ITexture2d;
}  // namespace ORV

namespace RenderLib {

class PrivateRenderTargetManager : public RenderTargetInterface {
 public:
  // Texture numbers of GetTexture.
  enum ETexture : int32_t {
    TEX_SCENE_COLOUR_0 = 1, TEX_SCENE_COLOUR_1, TEX_SCENE_DEPTH, TEX_SCENE_DEPTH_COLOUR, TEX_ENV_CUBE, TEX_ENV_DEPTH,
    TEX_HALF_SIZE, TEX_REFLECTION, TEX_SMALL, TEX_REFLECTION_DEPTH, TEX_REFLECTION_DEPTH_COLOUR, TEX_NIGHT_COLOUR,
    TEX_NIGHT_DEPTH, TEX_NIGHT_DEPTH_COLOUR, TEX_SHADOW_COLOUR, TEX_SHADOW_DEPTH, TEX_ALIAS_COLOUR_0,
    TEX_ALIAS_COLOUR_1, TEX_ALIAS_DEPTH, TEX_GLOW
  };

  PrivateRenderTargetManager() = default;
  ~PrivateRenderTargetManager() override { ReleaseTargets(); }
  PrivateRenderTargetManager(const PrivateRenderTargetManager&) = delete;
  PrivateRenderTargetManager& operator=(const PrivateRenderTargetManager&) = delete;

  void SetCurrentBuffer(uint32_t index) override;
  void GetTargets(const RenderTargetRequest& request, SectionTargetSet& out) override;
  const Viewport* GetViewport() override { return &m_oViewport; }
  void RequestClear() override { m_bClearRequested = true; }
  ORV::ITexture* GetTexture(int32_t id) override;
  void BindTargets(const SectionTargetSet& set, ORV::CRenderDeviceTargetContext& context) override;
  void SetPictureOnDisplay(bool allowed) override { m_bPictureOnDisplay = allowed; }
  bool GetPictureOnDisplay() const override { return m_bPictureOnDisplay; }

  // Creates every target once; true at once when they exist. On failure
  // everything made so far is released.
  bool CreateTargets(ORV::CEngine* engine, const TargetSize& size);
  // Clears every target (render thread; the clear job calls it).
  void ClearAllRenderTargets();
  void ReleaseTargets();
  bool IsInitialized() const { return m_bInitialized; }
  uint32_t GetCurrentA() const { return m_uCurrentA; }
  uint32_t GetCurrentB() const { return m_uCurrentB; }
  // How many times ClearAllRenderTargets cleared the set.
  uint32_t GetClearCount() const { return m_uClearCount; }

 private:
  ORV::CEngine* m_pEngine = nullptr;
  ORV::ITexture2d* m_pSceneColour[2] = {};
  ORV::IDepthStencil* m_pSceneDepth = nullptr;
  ORV::ITexture2d* m_pSceneDepthColour = nullptr;
  ORV::ITexture2d* m_pAliasColour[2] = {};
  ORV::IDepthStencil* m_pAliasDepth = nullptr;
  ORV::ICubeTexture* m_pEnvCube = nullptr;
  ORV::IDepthStencil* m_pEnvDepth = nullptr;
  ORV::ITexture2d* m_pHalfSize = nullptr;
  ORV::ITexture2d* m_pShadowColour = nullptr;
  ORV::IDepthStencil* m_pShadowDepth = nullptr;
  ORV::ITexture2d* m_pReflection = nullptr;
  ORV::ITexture2d* m_pSmall = nullptr;
  ORV::ITexture2d* m_pNightColour = nullptr;  // never created
  ORV::ITexture2d* m_pGlow = nullptr;
  ORV::IDepthStencil* m_pReflectionDepth = nullptr;
  ORV::IDepthStencil* m_pNightDepth = nullptr;  // never created
  ORV::ITexture2d* m_pReflectionDepthColour = nullptr;
  ORV::ITexture2d* m_pNightDepthColour = nullptr;  // never created
  uint32_t m_uCurrentA = 0;
  uint32_t m_uCurrentB = 0;
  Viewport m_oViewport = {0, 0, 0, 0, 0.0f, 1.0f};
  bool m_bClearRequested = false;
  uint32_t m_uClearCount = 0;
  // Set once the whole set exists: a missing optional target must neither
  // make a later Initialize build a second set nor stop the clear.
  bool m_bInitialized = false;
  bool m_bPictureOnDisplay = false;
};

}  // namespace RenderLib
