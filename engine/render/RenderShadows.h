// ORV::IRenderShadowmapManager and ORV::IRenderPlanarShadowManager: what the
// render device and the effect materials need of the shadow-map and
// planar-shadow managers. The managers themselves live with the animation
// code, which the renderer never includes; they implement these interfaces
// and are installed on the device. Until then the device answers with its
// own idle stand-ins: no shadow map is being generated, nothing is
// initialised and there is no shadow texture.
#pragma once

#include "orv/OrvExport.h"

namespace ORV {

class ITexture;

class ORV_API IRenderShadowmapManager {
 public:
  // True while the manager renders a shadow map: materials then draw with
  // their effect's shadow-map technique.
  virtual bool IsGeneratingShadowmap() const = 0;
  virtual bool IsInitialized() const = 0;

 protected:
  ~IRenderShadowmapManager() = default;
};

class ORV_API IRenderPlanarShadowManager {
 public:
  virtual bool IsInitialized() const = 0;
  // The texture the planar shadows were rendered into; null when none.
  virtual ITexture* GetShadowTexture() const = 0;

 protected:
  ~IRenderPlanarShadowManager() = default;
};

}  // namespace ORV
