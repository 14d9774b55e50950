// RenderLib::RenderTargetInterface: what worlds and scenes use of the one
// render-target manager of the process: target sets resolved from the
// colour/depth names of a scene binding, the viewport of the scene targets,
// a requested clear, textures by number (1 to 20) and binding a set on the
// device. RenderLib::RenderTargetManager is the entry point: GetInstance
// and Initialize (PrivateRenderTargetManager.h holds the implementation).
#pragma once

#include <cstdint>

#include "orv/Singleton.h"

namespace ORV {
class CEngine;
class CRenderDeviceTargetContext;
class IDepthStencil;
class ITexture;
}  // namespace ORV

namespace RenderLib {

// Back-buffer size and anti-aliasing mode (0 none, 1 two samples, 2 four,
// 3 six).
struct TargetSize {
  uint32_t width;
  uint32_t height;
  int32_t antiAliasing;
};

// Target names of a scene binding, as the pipeline file gives them.
// Colour: 1 none, 2 scene colour (ping-pong pair A), 3 pair B, 4 environment
// cube, 5 half-size scene, 6 shadow, 7 reflection, 8 none, 9 night, 10 glow.
// Depth: 1 none, 2 scene depth, 3 alias depth, 4 environment, 5 shadow,
// 6 reflection, 7 night.
struct RenderTargetRequest {
  int32_t outputColour = 1;
  int32_t outputDepth = 1;
  int32_t inputColour = 0;
  int32_t inputDepth = 0;
};

// A resolved target set; every non-null entry holds one reference.
struct SectionTargetSet {
  ORV::ITexture* colour[4] = {};
  ORV::IDepthStencil* depth = nullptr;
  ORV::ITexture* inputColour = nullptr;
  ORV::ITexture* inputDepth = nullptr;
  uint32_t kind = 3;
  uint32_t colourCount = 0;

  SectionTargetSet() = default;
  SectionTargetSet(const SectionTargetSet& other) { *this = other; }
  SectionTargetSet& operator=(const SectionTargetSet& other);
  ~SectionTargetSet() { Reset(); }
  void Reset();
};

struct Viewport {
  int32_t x;
  int32_t y;
  uint32_t width;
  uint32_t height;
  float minDepth;
  float maxDepth;
};

class RenderTargetInterface {
 public:
  virtual ~RenderTargetInterface() = default;
  virtual void SetCurrentBuffer(uint32_t index) = 0;
  virtual void GetTargets(const RenderTargetRequest& request, SectionTargetSet& out) = 0;
  virtual const Viewport* GetViewport() = 0;
  virtual void RequestClear() = 0;
  virtual ORV::ITexture* GetTexture(int32_t id) = 0;
  virtual void BindTargets(const SectionTargetSet& set, ORV::CRenderDeviceTargetContext& context) = 0;
  // Whether a scene may draw its last pass over the scene colour (and what
  // draws over that pass after it) straight onto the display buffer in
  // place of texture 1, saving the copy onto the display: only where the
  // frame's composer takes the picture there (engine/render/
  // PictureOnDisplay.h). Off unless set; a reader of texture 1 after the
  // scene leaves it off.
  virtual void SetPictureOnDisplay(bool allowed) { (void)allowed; }
  virtual bool GetPictureOnDisplay() const { return false; }
};

// The stateless owner object of the static manager; releasing it releases
// every target (the manager itself stays usable).
class RenderTargetManager : public ORV::TSingleton<RenderTargetManager> {
 public:
  ~RenderTargetManager() override;
  // The one manager, built on first use; never null.
  static RenderTargetInterface* GetInstance();
  // Creates the targets once from the back-buffer size and anti-aliasing
  // mode; a later call creates nothing and answers true. False (nothing
  // kept) when a target cannot be made.
  static bool Initialize(ORV::CEngine* engine, const TargetSize& size);
  // The application's multisample setting (2, 4, 6 samples) as a mode.
  static int32_t AntiAliasingModeOfSamples(uint32_t samples);
};

// n below 3 gives 1; otherwise the power of two nearest to n (ties down).
uint32_t NearestPowerOfTwo(uint32_t n);

}  // namespace RenderLib
