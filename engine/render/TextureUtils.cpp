/*
 * Runs a two-pass blur through an effect shared via the resource cache, drawing one quad per
 * enabled face in each pass. The constructor looks up techniques and parameters once; Blur then
 * checks its input, lets Initialize provide a matching work texture, sets the render states and
 * calls RunPass twice, with source and destination swapped the second time. Without the effect or
 * a work texture, Blur returns before it touches a render state, so a failed load shows up as an
 * unblurred texture.
 */
#include "engine/render/TextureUtils.h"

#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"

namespace ORV {

namespace {

// The order is fixed by the index arithmetic in SelectTechniqueHandle: the two 2d techniques
// first, then six faces for blur 5, then six for blur 9.
const char* const kTechniqueNames[TextureUtils::kTechniqueCount] = {
    "Blur5_2D",         "Blur9_2D",         "Blur5_CUBE_POS_X", "Blur5_CUBE_NEG_X", "Blur5_CUBE_POS_Y",
    "Blur5_CUBE_NEG_Y", "Blur5_CUBE_POS_Z", "Blur5_CUBE_NEG_Z", "Blur9_CUBE_POS_X", "Blur9_CUBE_NEG_X",
    "Blur9_CUBE_POS_Y", "Blur9_CUBE_NEG_Y", "Blur9_CUBE_POS_Z", "Blur9_CUBE_NEG_Z"};

// SetRenderState takes its value as a pointer, so integers are converted to one here; a plain
// nullptr passes the value 0.
void* Value(uintptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

const unsigned char TextureUtils::s_defaultAllFacesEnabled[6] = {1, 1, 1, 1, 1, 1};

TextureUtils::TextureUtils()
    : m_pEffect(nullptr), m_hTexture2d(0), m_hTextureCube(0), m_hInverseSize(0), m_ahTechniques{},
      m_pWorkTexture(nullptr) {
  // A missing cache or a failed load leaves the effect null and the handles 0; Initialize then
  // answers false on every call.
  CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance();
  if (!cache || pl::gfx::Failed(cache->CreateEffectFromFile("Blurring.fx", &m_pEffect, SInitEffectParams::DEFAULT,
                                                            eCreateEffectMode_Shared))) {
    m_pEffect = nullptr;
    return;
  }
  if (!m_pEffect) return;
  for (unsigned i = 0; i < kTechniqueCount; ++i) m_ahTechniques[i] = m_pEffect->GetTechniqueByName(kTechniqueNames[i]);
  m_hTexture2d = m_pEffect->GetParamIndexByName("TextureToBlur2D");
  m_hTextureCube = m_pEffect->GetParamIndexByName("TextureToBlurCUBE");
  m_hInverseSize = m_pEffect->GetParamIndexByName("InverseTextureToBlurSize");
}

TextureUtils::~TextureUtils() {
  ReleaseIfNotNull(m_pEffect);
  ReleaseAndClear(m_pWorkTexture);
}

TextureUtils& TextureUtils::operator=(const TextureUtils& other) {
  if (this == &other) return *this;
  // New references are taken before the old ones are dropped, so an effect or work texture that
  // both objects already share cannot lose its last reference in between.
  AddRefIfNotNull(other.m_pEffect);
  if (other.m_pWorkTexture) other.m_pWorkTexture->AddRef();
  ReleaseIfNotNull(m_pEffect);
  ReleaseAndClear(m_pWorkTexture);
  m_pEffect = other.m_pEffect;
  m_hTexture2d = other.m_hTexture2d;
  m_hTextureCube = other.m_hTextureCube;
  m_hInverseSize = other.m_hInverseSize;
  for (unsigned i = 0; i < kTechniqueCount; ++i) m_ahTechniques[i] = other.m_ahTechniques[i];
  m_pWorkTexture = other.m_pWorkTexture;
  return *this;
}

pl::gfx::FxHandle TextureUtils::SelectTechniqueHandle(eTextureBlur blur, unsigned classId, unsigned face) const {
  const unsigned b = blur == eTextureBlur_9 ? 1 : 0;
  if (classId == ClassId::CDX9Texture2d) return m_ahTechniques[b];
  // Faces past 5 use the last face. Example: blur 9 on cube face 3 gives 2 + 6 + 3 = 11, which is
  // Blur9_CUBE_NEG_Y.
  const unsigned i = 2 + 6 * b + (face < 6 ? face : 5);
  return m_ahTechniques[i];
}

bool TextureUtils::Initialize(const ITexture* texture) {
  // The format is not compared: the work texture is A8R8G8B8 with one level, whatever the source
  // holds.
  if (m_pWorkTexture && (m_pWorkTexture->GetClassId() != texture->GetClassId() ||
                         m_pWorkTexture->GetWidth(0) != texture->GetWidth(0) ||
                         m_pWorkTexture->GetHeight(0) != texture->GetHeight(0)))
    ReleaseAndClear(m_pWorkTexture);
  if (!m_pWorkTexture) {
    const unsigned classId = texture->GetClassId();
    if (classId == ClassId::CDX9Texture2d) {
      auto* work = static_cast<ITexture2d*>(CTextureManager::Create(classId));
      if (work && work->Initialize(texture->GetWidth(0), texture->GetHeight(0), 1, TEXFMT_A8R8G8B8,
                                   PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT, TEXFLAG_RENDERTARGET, 0,
                                   MULTISAMPLE_NONE) != TEXRESULT_SUCCESS)
        ReleaseAndClear(work);
      m_pWorkTexture = work;
    } else if (classId == ClassId::CDX9CubeTexture) {
      auto* work = static_cast<ICubeTexture*>(CTextureManager::Create(classId));
      if (work && work->Initialize(texture->GetWidth(0), 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                   TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE) != TEXRESULT_SUCCESS)
        ReleaseAndClear(work);
      m_pWorkTexture = work;
    }
  }
  // A texture of any other class gets no work texture and a failed creation leaves the pointer
  // null, so both end here as false.
  return m_pEffect && m_pWorkTexture;
}

void TextureUtils::RunPass(const CRenderDeviceTargetContext* target, ITexture* source, ITexture* destination,
                           eTextureBlur blur, const unsigned char (&faces)[6], unsigned pass) {
  CRenderDevice* device = target->GetRenderDevice();
  const bool cube = destination->GetClassId() == ClassId::CDX9CubeTexture;
  const unsigned faceCount = cube ? 6 : 1;
  const HwHandle parameter = cube ? m_hTextureCube : m_hTexture2d;
  // Source and destination have the same size, so one texel step, such as 1/256 for a width of
  // 256, serves both passes.
  const float inverse[4] = {1.0f / float(m_pWorkTexture->GetWidth(0)), 1.0f / float(m_pWorkTexture->GetHeight(0)),
                            0.0f, 0.0f};
  pl::gfx::IEffect* effect = m_pEffect->GetEffect();
  for (unsigned face = 0; face < faceCount; ++face) {
    if (!faces[face]) continue;
    // Chosen before the bind, since SetRenderTarget is given the texture alone and no face.
    if (cube) destination->SetCurrentRenderingSubTexture(face);
    ITexture* targets[1] = {destination};
    target->SetRenderTarget(targets, 1, nullptr, 0);
    const pl::gfx::FxHandle technique = SelectTechniqueHandle(blur, destination->GetClassId(), face);
    // A technique that is missing or reports no passes skips the face, and End is skipped with it
    // because nothing was begun.
    if (!technique || m_pEffect->BeginTechnique(technique) == 0) continue;
    if (parameter) m_pEffect->SetTextureParam(parameter, source);
    if (m_hInverseSize) m_pEffect->SetVector4Param(m_hInverseSize, inverse);
    if (pl::gfx::Succeeded(effect->BeginPass(pass))) {
      m_pEffect->CommitChanges();
      // The quad takes its size from the target the device has bound; the destination's own size
      // is the fallback when none is reported.
      ITexture* bound = device->GetRenderTarget(0);
      const int width = bound ? int(bound->GetWidth(0)) : int(destination->GetWidth(0));
      const int height = bound ? int(bound->GetHeight(0)) : int(destination->GetHeight(0));
      device->DrawQuadHelper(0, 0, width, height);
      effect->EndPass();
    }
    effect->End();
    device->Resolve(0x10002);
  }
}

void TextureUtils::Blur(const CRenderDeviceTargetContext* target, ITexture* texture, eTextureBlur blur,
                        unsigned colourWriteMask, const unsigned char (&faces)[6]) {
  // Initialize comes last because it reads the texture without a null check of its own.
  if (!target || !texture || !target->GetRenderDevice() || !Initialize(texture)) return;
  CRenderDeviceStateContext states(target->GetRenderDevice());
  states.SetRenderState(RS_COLORWRITEENABLE, Value(colourWriteMask), 0);
  states.SetRenderState(RS_ALPHATESTENABLE, nullptr, 0);
  states.SetRenderState(RS_CULLMODE, Value(CULL_NONE), 0);
  states.SetRenderState(RS_SRCBLEND, Value(BLEND_ONE), 0);
  states.SetRenderState(RS_DESTBLEND, Value(BLEND_ONE), 0);
  states.SetRenderState(RS_ALPHABLENDENABLE, nullptr, 0);
  // Pass 0 must fill the work texture before pass 1 reads it. Both get the same faces, so a
  // disabled face is not drawn back and keeps its content.
  RunPass(target, texture, m_pWorkTexture, blur, faces, 0);
  RunPass(target, m_pWorkTexture, texture, blur, faces, 1);
  states.CloseContext();
}

}  // namespace ORV
