// Blurs a 2d or cube render texture in place with the two-pass separable
// blur of the effect "Blurring.fx": the source is blurred into a work
// texture of the same size and shape, then back. The work texture is kept
// between calls and replaced when a texture of another size or kind comes.
#pragma once

#include <cstdint>

#include "engine/render/EffectWrapper.h"
#include "engine/render/Texture.h"
#include "orv/OrvExport.h"
#include "pl/gfx/effect.h"

namespace ORV {

class CRenderDeviceTargetContext;

enum eTextureBlur : int32_t { eTextureBlur_5 = 0, eTextureBlur_9 = 1 };

class ORV_API TextureUtils {
 public:
  static const unsigned char s_defaultAllFacesEnabled[6];
  static constexpr unsigned kTechniqueCount = 14;

  TextureUtils();
  ~TextureUtils();
  TextureUtils(const TextureUtils&) = delete;
  // The copy takes references of its own on the effect and the work
  // texture (the destructor gives both back).
  TextureUtils& operator=(const TextureUtils& other);

  // colourWriteMask: the colour write mask during both passes; faces: the
  // faces to blur (only the first counts for a 2d texture).
  void Blur(const CRenderDeviceTargetContext* target, ITexture* texture, eTextureBlur blur, unsigned colourWriteMask,
            const unsigned char (&faces)[6]);

  bool HasEffect() const { return m_pEffect != nullptr; }
  ITexture* GetWorkTexture() const { return m_pWorkTexture; }
  pl::gfx::FxHandle SelectTechniqueHandle(eTextureBlur blur, unsigned classId, unsigned face) const;

 private:
  bool Initialize(const ITexture* texture);
  // One pass over every enabled face: from source into destination.
  void RunPass(const CRenderDeviceTargetContext* target, ITexture* source, ITexture* destination, eTextureBlur blur,
               const unsigned char (&faces)[6], unsigned pass);

  EffectWrapper* m_pEffect;
  HwHandle m_hTexture2d;
  HwHandle m_hTextureCube;
  HwHandle m_hInverseSize;
  pl::gfx::FxHandle m_ahTechniques[kTechniqueCount];
  ITexture* m_pWorkTexture;
};

}  // namespace ORV
