// CKD_Z2dManager: the menu layer's world. The engine renders it like its
// other worlds; its render is the render side of the menu player: it
// binds the menu's render target (the back buffer when the game's render
// pipeline gave none, or when a scene drew the picture meant for that
// target straight onto the back buffer), draws the background picture, sets the states all
// menu drawing shares, lets the player advance in render-only mode, and
// draws every listed 2D drawable (the movies on screen, the shell's menu
// background) in list order through a camera that shows the menu screen
// one unit per menu-screen unit with y growing downwards. It is also the
// painter the movies' texts draw their glyphs with.
//
// One instance exists per process (GetInstance), created through the
// engine's world registry under its class id by the player.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/render/RenderDevice.h"
#include "engine/scene/World.h"
#include "libs/plyxplayer/ZGlyphPainter.h"
#include "libs/plyxplayer/ZMovieList.h"

namespace ORV {
class CEngine;
class CCamera;
class ITexture;
class IDepthStencil;
}  // namespace ORV

class CKD_ZPlayer;
class IDrawable2D;

class CKD_Z2dManager : public ORV::CWorld, public IKD_ZGlyphPainter {
 public:
  static constexpr uint32_t kClassId = 0x76A2EEE7u;

  CKD_Z2dManager();
  ~CKD_Z2dManager() override;

  unsigned GetClassId() const override { return kClassId; }
  // Creates and sets up the camera, then the world base.
  ORV::eWorldResult Initialize() override;
  ORV::eWorldResult Render(ORV::CRenderDevice* device, float& time, float& elapsed) override;
  int Render(ORV::CRenderDevice* device, float dt);
  // Called on the render side after each drawn frame of the menus, with the
  // device still holding the frame (tools and the menu script read it
  // back); null removes it.
  using AfterDrawHook = void (*)(void* user, ORV::CRenderDevice* device);
  void SetAfterDrawHook(AfterDrawHook hook, void* user) {
    m_pAfterDrawUser.store(user);
    m_pfnAfterDraw.store(hook);
  }

  void SetOwner(ORV::CEngine* engine, CKD_ZPlayer* player);
  CKD_ZPlayer* GetPlayer() const { return m_poPlayer; }

  void SetBackgroundTexture(ORV::ITexture* texture);
  void SetFirstTargets(ORV::ITexture* colour, ORV::IDepthStencil* depth);
  void SetSecondTargets(ORV::ITexture* colour, ORV::IDepthStencil* depth);
  void SetThirdTargets(ORV::ITexture* colour, ORV::IDepthStencil* depth);
  void SelectFirstPair(bool first) { m_bFirstPair = first; }
  // The pair Render binds; outputs given as null are skipped.
  void GetCurrentTargets(ORV::ITexture** colour, ORV::IDepthStencil** depth) const;

  // Update side: the drawable joins or leaves the list the next
  // synchronisation hands to the render side.
  void AddDrawable(IDrawable2D* drawable, int layer, int placement);
  void RemoveDrawable(IDrawable2D* drawable);
  CKD_ZDrawableList& GetDrawables() { return m_oDrawables; }

  // What menu drawing draws with while Render runs (null otherwise).
  ORV::CRenderDevice* GetRenderDevice() const { return m_poDevice; }
  ORV::CRenderDeviceStateContext& GetStateContext() { return m_oStateContext; }
  ORV::CCamera* GetCamera() const { return m_poCamera; }
  // Sets the camera up for a menu screen of width x height.
  void SetUpCamera(float width, float height);

  // Glyphs in menu-screen units, drawn while Render runs (dropped outside).
  void SetWorldTransform(const ORV::GMatrix& world) override;
  void DrawGlyph(ORV::ITexture* texture, const ORV::GVector2 corners[4], const ORV::GVector2 uv[4],
                 const uint32_t colours[4]) override;

  static CKD_Z2dManager* GetInstance();
  // The creator registered under kClassId in the engine's world registry.
  static ORV::CWorld* Create();

 private:
  std::atomic<AfterDrawHook> m_pfnAfterDraw{nullptr};
  std::atomic<void*> m_pAfterDrawUser{nullptr};

 private:
  void DrawFullTarget(ORV::ITexture* texture);

  ORV::CCamera* m_poCamera = nullptr;
  float m_fCameraWidth = 0.0f, m_fCameraHeight = 0.0f;
  ORV::CEngine* m_poEngine = nullptr;
  CKD_ZPlayer* m_poPlayer = nullptr;
  CKD_ZDrawableList m_oDrawables;
  ORV::CRenderDeviceStateContext m_oStateContext;
  bool m_bFirstPair = true;
  ORV::ITexture* m_poBackground = nullptr;
  ORV::ITexture* m_apColour[3] = {nullptr, nullptr, nullptr};
  ORV::IDepthStencil* m_apDepth[3] = {nullptr, nullptr, nullptr};
  ORV::CRenderDevice* m_poDevice = nullptr;
};

// Registers the 2D world's creator with the engine's world registry (the
// game module at load time, the menu viewer).
void RegisterZ2dWorld();
