// Render targets and their stack, clearing and resolving, the viewport, the
// scissor rectangle and the seven transforms.
#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"

namespace ORV {

namespace {

// The surface to bind for one colour slot: mip level 0 of the sub-texture the texture currently
// renders to. A null texture gives a null surface, which empties the slot.
pl::gfx::ISurface* SlotSurface(ITexture* t) {
  return t ? t->GetNativeSurface(0, t->GetCurrentRenderingSubTexture()) : nullptr;
}

}  // namespace

// ================================================================ targets
eRenderDeviceResult CRenderDevice::SetRenderTarget(ITexture* const* targets, unsigned count, IDepthStencil* depth,
                                                   unsigned) {
  // Replaces the whole set of colour and depth targets, or keeps the old set if the device
  // refuses. Slots from count upward are emptied, and surplus targets are ignored.
  if (count > MAX_NUM_COLOR_RENDERTARGETS) count = MAX_NUM_COLOR_RENDERTARGETS;
  ITexture* oldColour[MAX_NUM_COLOR_RENDERTARGETS];
  IDepthStencil* oldDepth = m_pDepthRenderTarget;
  for (unsigned i = 0; i < MAX_NUM_COLOR_RENDERTARGETS; ++i) oldColour[i] = m_apRenderTargets[i];
  // The new targets take their references; the old ones keep theirs until
  // the binding is known to have worked.
  if (depth) depth->AddRef();
  // Taking the new references before dropping the old ones also matters when a texture is in both
  // sets: its count cannot reach zero in between.
  for (unsigned i = 0; i < count; ++i)
    if (targets[i]) targets[i]->AddRef();
  m_pDepthRenderTarget = depth;
  for (unsigned i = 0; i < MAX_NUM_COLOR_RENDERTARGETS; ++i) m_apRenderTargets[i] = i < count ? targets[i] : nullptr;

  bool failed = false;
  // Counts the slots to undo. If slot 2 is refused, bound is 2 and only slots 0 and 1 are given
  // their old surfaces back.
  unsigned bound = 0;  // device slots already changed
  if (m_pNativeDevice) {
    for (unsigned i = 0; i < MAX_NUM_COLOR_RENDERTARGETS && !failed; ++i) {
      pl::gfx::ISurface* surface = i < count ? SlotSurface(m_apRenderTargets[i]) : nullptr;
      if (pl::gfx::Failed(m_pNativeDevice->SetRenderTarget(i, surface)))
        failed = true;
      else
        bound = i + 1;
    }
    // Depth is bound last, and only after all colour slots succeeded. A failure therefore never
    // follows a successful depth change, which is why the undo below handles colour slots alone.
    if (!failed) {
      pl::gfx::ISurface* ds = m_pDepthRenderTarget ? m_pDepthRenderTarget->GetNativeSurface(0, 0) : nullptr;
      if (pl::gfx::Failed(m_pNativeDevice->SetDepthStencilSurface(ds))) failed = true;
    }
  }
  if (failed) {
    // The device refused: give it and the slots back what they held.
    for (unsigned i = 0; i < bound; ++i) m_pNativeDevice->SetRenderTarget(i, SlotSurface(oldColour[i]));
    // Drops only the references taken above. The old targets were not released yet, so their
    // pointers can go back into the members without another AddRef.
    for (unsigned i = 0; i < count; ++i)
      if (targets[i]) targets[i]->Release();
    if (depth) depth->Release();
    for (unsigned i = 0; i < MAX_NUM_COLOR_RENDERTARGETS; ++i) m_apRenderTargets[i] = oldColour[i];
    m_pDepthRenderTarget = oldDepth;
    return RENDERDEVICE_FAILURE;
  }
  if (oldDepth) oldDepth->Release();
  for (ITexture* t : oldColour)
    if (t) t->Release();

  // The size comes from the first occupied colour slot; the depth target supplies it only when no
  // colour target did.
  unsigned w = 0, h = 0;
  for (ITexture* t : m_apRenderTargets)
    if (t) {
      w = t->GetWidth(0);
      h = t->GetHeight(0);
      break;
    }
  if (m_pDepthRenderTarget) {
    if (w == 0) w = m_pDepthRenderTarget->GetWidth(0);
    if (h == 0) h = m_pDepthRenderTarget->GetHeight(0);
  }
  // Each successful bind resets viewport and scissor to the full target, so a smaller area has to
  // be set after the targets, and again after a pop. With no size to go by, both stay as they
  // were.
  if (w && h) {
    SetViewport(SViewport(0, 0, w, h, 0.0f, 1.0f));
    SetScissorRect(0, 0, w, h);
  }
  return RENDERDEVICE_SUCCESS;
}

// Returns to the first display buffer and the main depth buffer; flag 0x10 binds without depth.
// With no display buffers the colour slot is emptied.
eRenderDeviceResult CRenderDevice::ResetRenderTargets(unsigned flags) {
  ITexture* target = m_displayBuffers.size() ? m_displayBuffers[0] : nullptr;
  return SetRenderTarget(&target, 1, (flags & 0x10) ? nullptr : m_pMainDepthStencil, 0);
}

// Only records the current targets; they stay bound until something else is set. A full stack
// refuses the push and changes nothing.
eRenderDeviceResult CRenderDevice::PushRenderTargets(CRenderDeviceTargetContext&) {
  if (m_uTargetStackLevels >= RENDERTARGET_STACK_SIZE) return RENDERDEVICE_FAILURE;
  STargetLevel& level = m_aTargetStack[m_uTargetStackLevels];
  level.targetsDirty = m_bTargetsDirty;
  for (unsigned i = 0; i < MAX_NUM_COLOR_RENDERTARGETS; ++i) level.colour[i] = m_apRenderTargets[i];
  level.depth = m_pDepthRenderTarget;
  ++m_uTargetStackLevels;
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::PopRenderTargets(CRenderDeviceTargetContext&) {
  if (m_uTargetStackLevels == 0) return RENDERDEVICE_FAILURE;
  --m_uTargetStackLevels;
  STargetLevel& level = m_aTargetStack[m_uTargetStackLevels];
  // Passing the full slot count makes the saved null entries count too, so slots that were filled
  // after the push are emptied again.
  SetRenderTarget(level.colour, MAX_NUM_COLOR_RENDERTARGETS, level.depth, 0);
  m_bTargetsDirty = level.targetsDirty;
  return RENDERDEVICE_SUCCESS;
}

// Flag 0x1 clears colour, 0x2 depth and 0x4 stencil. Depth and stencil requests are dropped when
// the bound targets lack them: flags 6 without a depth target leaves nothing to clear and succeeds
// without touching the device.
eRenderDeviceResult CRenderDevice::ClearRenderTarget(unsigned flags, const GColor& colour, float depth,
                                                     unsigned stencil) {
  if (flags == 0) return RENDERDEVICE_SUCCESS;
  uint32_t clear = 0;
  if (flags & 0x1) clear |= pl::gfx::kClearTarget;
  if ((flags & 0x2) && m_pDepthRenderTarget) clear |= pl::gfx::kClearZBuffer;
  if ((flags & 0x4) && m_pDepthRenderTarget && m_pDepthRenderTarget->GetStencilBufferBits()) clear |= pl::gfx::kClearStencil;
  if (clear == 0) return RENDERDEVICE_SUCCESS;
  if (!m_pNativeDevice) return RENDERDEVICE_FAILURE;
  // Outside a scene, one is opened just for this clear and closed again, with m_bInScene following
  // it so that the caller finds the flag as it was.
  bool ownScene = !m_bInScene;
  if (ownScene) {
    m_pNativeDevice->BeginScene();
    m_bInScene = true;
  }
  // Pending states go out first so that the clear runs under the wanted values rather than older
  // ones.
  FlushRenderStates();
  pl::gfx::Result r = m_pNativeDevice->Clear(0, nullptr, clear, colour.Get(), depth, stencil);
  if (ownScene) {
    m_pNativeDevice->EndScene();
    m_bInScene = false;
  }
  // The device's answer is passed on, not replaced by success.
  return pl::gfx::Failed(r) ? RENDERDEVICE_FAILURE : RENDERDEVICE_SUCCESS;
}

// Bit 0 selects the depth target and bit i + 1 colour slot i, so 0x1E means slots 0 to 3. With
// 0x10000, targets already marked resolved are passed over, which spares them a second mipmap
// build.
eRenderDeviceResult CRenderDevice::Resolve(unsigned flags) {
  const bool skipResolved = (flags & 0x10000) != 0;
  for (unsigned i = 0; i < MAX_NUM_COLOR_RENDERTARGETS; ++i) {
    ITexture* t = m_apRenderTargets[i];
    if (!(flags & (1u << (i + 1))) || !t) continue;
    if (skipResolved && (t->GetFlags() & TEXFLAG_RESOLVED)) continue;
    t->SetFlags(TEXFLAG_RESOLVED, 0xFFFFFFFFu);
    // The lower mip levels are rebuilt from what was rendered, but only for textures that ask for
    // it and have more than one level.
    if ((t->GetFlags() & TEXFLAG_AUTOGENMIPMAP) && t->GetNumMipmapLevels() > 1)
      if (pl::gfx::IBaseTexture* native = t->GetNativeTexture()) native->GenerateMipSubLevels();
  }
  if ((flags & 0x1) && m_pDepthRenderTarget &&
      !(skipResolved && (m_pDepthRenderTarget->GetFlags() & TEXFLAG_RESOLVED)))
    m_pDepthRenderTarget->SetFlags(TEXFLAG_RESOLVED, 0xFFFFFFFFu);
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::ResolveTextureRender(unsigned a) {
  // Colour slots 0 to 3, skipping those already resolved. An argument of 1 leaves depth out and
  // passes 0x1001E; 0 adds it and passes 0x1001F.
  unsigned flags = 0x1001E;
  if (a != 1) flags |= 0x1;
  if (a & 0x2) flags |= 0x20000;
  Resolve(flags);
  return RENDERDEVICE_SUCCESS;
}

// ================================================================ viewport, scissor
eRenderDeviceResult CRenderDevice::SetViewport(const SViewport& v) {
  // The engine's copy is kept even without a device, so the wanted viewport is recorded either
  // way.
  m_oViewport = v;
  if (m_pNativeDevice) {
    pl::gfx::Viewport nv{static_cast<uint32_t>(v.x), static_cast<uint32_t>(v.y), v.width, v.height, v.minDepth,
                         v.maxDepth};
    m_pNativeDevice->SetViewport(&nv);
  }
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::SetViewport(int x, int y, unsigned width, unsigned height, float minDepth,
                                               float maxDepth) {
  return SetViewport(SViewport(x, y, width, height, minDepth, maxDepth));
}

eRenderDeviceResult CRenderDevice::SetScissorRect(const SScissorRect& r) {
  m_oScissorRect = r;
  if (m_pNativeDevice) {
    // The engine stores position and size, the device wants edges: x 10 with width 100 becomes
    // left 10 and right 110.
    pl::gfx::Rect nr{static_cast<int32_t>(r.x), static_cast<int32_t>(r.y), static_cast<int32_t>(r.x + r.width),
                     static_cast<int32_t>(r.y + r.height)};
    m_pNativeDevice->SetScissorRect(&nr);
  }
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::SetScissorRect(unsigned x, unsigned y, unsigned width, unsigned height) {
  return SetScissorRect(SScissorRect{x, y, width, height});
}

// Builds the matrix from clip space to target pixels for row vectors, with the translation in the
// last row. The negative height turns y downward. For 800 x 600 at the origin, (-1, 1) maps to (0,
// 0) and (0, 0) to (400, 300); depth 0 to 1 maps to minDepth to maxDepth.
GMatrix& SViewport::ToMatrix(GMatrix& m) const {
  float w = static_cast<float>(width), h = static_cast<float>(height);
  m.Set(w / 2.0f, 0.0f, 0.0f, 0.0f,                                                                  //
        0.0f, -h / 2.0f, 0.0f, 0.0f,                                                                 //
        0.0f, 0.0f, maxDepth - minDepth, 0.0f,                                                       //
        static_cast<float>(x) + w / 2.0f, static_cast<float>(y) + h / 2.0f, minDepth, 1.0f);
  return m;
}

// ================================================================ transforms
eRenderDeviceResult CRenderDevice::SetTransform(eTransformType type, const GMatrix& m) {
  switch (type) {
    case TRANSFORM_WORLD:
      m_aTransforms[0] = m;
      m_bInvWorldDirty = true;
      m_bWorldViewProjDirty = true;
      return RENDERDEVICE_SUCCESS;
    case TRANSFORM_VIEW:
    case TRANSFORM_PROJECTION:
      // The enumeration value doubles as the array index, here and in GetTransform, so the two
      // orders must stay in step.
      m_aTransforms[type] = m;
      m_bViewProjDirty = true;
      m_bWorldViewProjDirty = true;
      return RENDERDEVICE_SUCCESS;
    case TRANSFORM_CAMERAWORLD:
      // No derived matrix is built from this one, so no flag is set.
      m_aTransforms[3] = m;
      return RENDERDEVICE_SUCCESS;
    default: return RENDERDEVICE_FAILURE;
  }
}

// Sets the three camera matrices together. The world matrix is untouched, so its cached inverse
// stays valid.
void CRenderDevice::SetCameraTransforms(const GMatrix& view, const GMatrix& projection, const GMatrix& cameraWorld) {
  m_aTransforms[TRANSFORM_VIEW] = view;
  m_aTransforms[TRANSFORM_PROJECTION] = projection;
  m_aTransforms[TRANSFORM_CAMERAWORLD] = cameraWorld;
  m_bViewProjDirty = true;
  m_bWorldViewProjDirty = true;
}

// Refreshes a derived matrix on first read after a change, then serves it from the cache. The
// reference points into the device's own array, so copy the matrix if it must outlive later
// transform changes.
const GMatrix& CRenderDevice::GetTransform(eTransformType type) const {
  static const GMatrix s_mIdentityMatrix(IdentityFlag);
  switch (type) {
    case TRANSFORM_INVWORLD:
      if (m_bInvWorldDirty) {
        m_aTransforms[0].GetInverse(m_aTransforms[4]);
        m_bInvWorldDirty = false;
      }
      break;
    case TRANSFORM_VIEWPROJ:
      if (m_bViewProjDirty) {
        m_aTransforms[5] = m_aTransforms[1] * m_aTransforms[2];
        m_bViewProjDirty = false;
      }
      break;
    case TRANSFORM_WORLDVIEWPROJ:
      if (m_bWorldViewProjDirty) {
        // Row-vector order: world, then view, then projection. Going through GetTransform
        // refreshes the view-projection product first if it is out of date; reading entry 5
        // directly could use an old one.
        m_aTransforms[6] = m_aTransforms[0] * GetTransform(TRANSFORM_VIEWPROJ);
        m_bWorldViewProjDirty = false;
      }
      break;
    default: break;
  }
  // Checked before indexing. The unsigned cast also turns negative values into large ones, so they
  // get the identity too.
  if (static_cast<unsigned>(type) > 6) return s_mIdentityMatrix;
  return m_aTransforms[type];
}

// ================================================================ context
CRenderDeviceTargetContext::CRenderDeviceTargetContext(CRenderDevice* device) : m_pDevice(nullptr), m_bPushed(false) {
  OpenContext(device);
}

CRenderDeviceTargetContext::~CRenderDeviceTargetContext() {
  if (m_pDevice) CloseContext();
}

// Saves the targets only inside a scene. Without a push the context still forwards calls, but the
// targets set through it stay bound after it closes.
void CRenderDeviceTargetContext::OpenContext(CRenderDevice* device) {
  m_pDevice = device;
  m_bPushed = device && device->m_bInScene && device->PushRenderTargets(*this) == RENDERDEVICE_SUCCESS;
}

void CRenderDeviceTargetContext::CloseContext() {
  // A push that was refused (the stack was full) is not popped.
  if (m_pDevice && m_bPushed) m_pDevice->PopRenderTargets(*this);
  m_bPushed = false;
  m_pDevice = nullptr;
}

// Takes effect on the device at once, unlike render states, which wait for a flush.
eRenderDeviceResult CRenderDeviceTargetContext::SetRenderTarget(ITexture* const* targets, unsigned count,
                                                                IDepthStencil* depth, unsigned flags) const {
  return m_pDevice ? m_pDevice->SetRenderTarget(targets, count, depth, flags) : RENDERDEVICE_FAILURE;
}

eRenderDeviceResult CRenderDeviceTargetContext::ResetRenderTargets(unsigned flags) const {
  return m_pDevice ? m_pDevice->ResetRenderTargets(flags) : RENDERDEVICE_FAILURE;
}

}  // namespace ORV
