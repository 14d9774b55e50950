/*
 * Presents Direct3D 9 surfaces as engine textures: a swap chain's back buffer and a depth-stencil
 * surface. An initializer obtains the new surface first, then releases the old one, copies size
 * and format out of the surface description, sets the flags and registers the object with the
 * resource cache. Device loss releases the native references and sets TEXFLAG_LOST, while the
 * remaining fields keep what the reset handlers need to obtain a surface again. Uninitialize
 * unregisters the object before releasing its references, and both destructors run it.
 */
#include "engine/render/DX9DisplayBuffer.h"

#include "engine/render/D3DConversions.h"
#include "engine/render/DX9TextureBase.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"

namespace ORV {

namespace {

using DX9Texture::FirstNativeDevice;

// Locks a whole surface: write-discard for kind 0, read-write for 2,
// read-only otherwise.
eTEXTURERESULT LockWhole(pl::gfx::ISurface* surface, SLockedRect* rect, eTEXTURELOCK lock) {
  if (!surface || !rect) return TEXRESULT_FAILURE;
  uint32_t flags = lock == TEXLOCK_READWRITE ? 0 : (lock == TEXLOCK_WRITE ? pl::gfx::kLockDiscard : pl::gfx::kLockReadOnly);
  pl::gfx::LockedRect r;
  // The null rectangle selects the whole surface. rect is written only after the lock succeeds, so
  // a failed call leaves the caller's values as they were.
  if (pl::gfx::Failed(surface->LockRect(&r, nullptr, flags))) return TEXRESULT_FAILURE;
  rect->pitch = r.pitch;
  rect->bits = r.bits;
  return TEXRESULT_SUCCESS;
}

eTEXTURERESULT UnlockWhole(pl::gfx::ISurface* surface) {
  if (!surface) return TEXRESULT_FAILURE;
  return pl::gfx::Succeeded(surface->UnlockRect()) ? TEXRESULT_SUCCESS : TEXRESULT_FAILURE;
}

// Device surfaces hear of device loss, reset and destruction through the
// resource cache's registry of texture objects.
void Register(ITexture* texture) {
  if (CDX9ResourceCache* cache = TSingleton<CDX9ResourceCache>::GetInstance()) cache->RegisterTexture(texture);
}
void Unregister(ITexture* texture) {
  // Destructors get here through Uninitialize, possibly with no cache left; a null answer skips
  // the removal.
  if (CDX9ResourceCache* cache = CDX9ResourceCache::GetExistingInstance()) cache->UnregisterTexture(texture);
}

}  // namespace

// ================================================================ display buffer
CDX9DisplayBuffer::CDX9DisplayBuffer()
    : TDX9SurfaceTexture("D3DDysplayBuffer"),
      m_pSwapChain(nullptr),
      m_iImplicitIndex(-1),
      m_eType(DISPLAYBUFFER_BACKBUFFER),
      m_uBackBufferIndex(0) {}

CDX9DisplayBuffer::~CDX9DisplayBuffer() { Uninitialize(); }

ITexture* CDX9DisplayBuffer::Create() { return GMemNew<CDX9DisplayBuffer>(gmem, "", 0, ""); }

unsigned CDX9DisplayBuffer::GetClassId() const { return ClassId::CDX9DisplayBuffer; }

eTEXTURERESULT CDX9DisplayBuffer::LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned, unsigned) {
  // A buffer that is neither rendered into nor read holds no surface.
  if (m_eType == DISPLAYBUFFER_NOTRENDERED) return TEXRESULT_FAILURE;
  return LockWhole(m_pSurface, rect, lock);
}
eTEXTURERESULT CDX9DisplayBuffer::UnlockSurface(unsigned, unsigned) { return UnlockWhole(m_pSurface); }

void CDX9DisplayBuffer::ReleaseNative() {
  pl::gfx::SafeRelease(m_pSurface);
  pl::gfx::SafeRelease(m_pSwapChain);
}

eTEXTURERESULT CDX9DisplayBuffer::Initialize(eDISPLAYBUFFER_TYPE type, pl::gfx::ISwapChain* chain,
                                              unsigned backBuffer, CRenderDevice*) {
  if (!chain) return TEXRESULT_FAILURE;
  pl::gfx::ISurface* surface = nullptr;
  // The back buffer is fetched before ReleaseNative runs, so a failure up to here leaves the
  // present chain, surface and flags untouched.
  if (pl::gfx::Failed(chain->GetBackBuffer(backBuffer, &surface))) return TEXRESULT_FAILURE;
  ReleaseNative();
  // The buffer keeps the chain pointer and so takes a reference of its own, which ReleaseNative
  // gives back. The surface already came with one from GetBackBuffer.
  chain->AddRef();
  m_pSwapChain = chain;
  m_pSurface = surface;
  pl::gfx::SurfaceDesc desc{};
  surface->GetDesc(&desc);
  m_eFormat = GetEngineTEXTUREFORMAT(desc.format);
  m_eMultisample = GetEngineMultisampleType(desc.multiSampleType);
  m_uWidth = desc.width;
  m_uHeight = desc.height;
  // -1 marks a chain supplied by the caller. InitializeImplicit overwrites it once this call has
  // succeeded, which is what lets OnResetDevice rebuild the buffer.
  m_iImplicitIndex = -1;
  m_eType = type;
  m_uBackBufferIndex = backBuffer;
  // Each branch assigns m_uFlags outright, which also clears a TEXFLAG_LOST left from a lost
  // device. OnResetDevice relies on this, as it does not clear the flag itself.
  if (type == DISPLAYBUFFER_BACKBUFFER) {
    m_uFlags = TEXFLAG_DEVICESURFACE | TEXFLAG_RENDERTARGET;
  } else if (type == DISPLAYBUFFER_NOTRENDERED) {
    m_uFlags = TEXFLAG_DEVICESURFACE | TEXFLAG_NODYNAMIC;
    pl::gfx::SafeRelease(m_pSurface);  // neither rendered into nor read: the surface is given up
  } else {
    m_uFlags = TEXFLAG_DEVICESURFACE;
  }
  Register(this);
  return TEXRESULT_SUCCESS;
}

eTEXTURERESULT CDX9DisplayBuffer::InitializeImplicit(eDISPLAYBUFFER_TYPE type, unsigned chainIndex,
                                                      unsigned backBuffer, CRenderDevice* device) {
  pl::gfx::IDevice* native = device ? device->GetNativeDevice() : nullptr;
  // Indices count from 0: with two swap chains, 0 and 1 pass and 2 is refused.
  if (!native || chainIndex >= native->GetNumberOfSwapChains()) return TEXRESULT_FAILURE;
  pl::gfx::ISwapChain* chain = nullptr;
  if (pl::gfx::Failed(native->GetSwapChain(chainIndex, &chain)) || !chain) return TEXRESULT_FAILURE;
  eTEXTURERESULT r = Initialize(type, chain, backBuffer, device);
  // This has to follow Initialize, which sets the index to -1.
  if (r == TEXRESULT_SUCCESS) m_iImplicitIndex = static_cast<int>(chainIndex);
  // Gives back the reference from GetSwapChain. It is due on failure as well as success, since
  // Initialize takes its own when it keeps the chain.
  chain->Release();
  return r;
}

void CDX9DisplayBuffer::Uninitialize() {
  Unregister(this);
  ReleaseNative();
  m_eType = DISPLAYBUFFER_BACKBUFFER;
}

void CDX9DisplayBuffer::OnLostDevice(CRenderDevice*) {
  // A destroy notice that follows a loss ends here, as the references are already gone. Type,
  // implicit index and back-buffer index are left alone for OnResetDevice.
  if (m_uFlags & TEXFLAG_LOST) return;
  ReleaseNative();
  m_uFlags |= TEXFLAG_LOST;
}

void CDX9DisplayBuffer::OnDestroyDevice(CRenderDevice* device) { OnLostDevice(device); }

void CDX9DisplayBuffer::OnResetDevice(CRenderDevice* device) {
  // Only a chain known by its index can be asked for again; a buffer on a caller's chain gave up
  // that pointer and stays lost until it is initialized anew. If the rebuild fails, TEXFLAG_LOST
  // and the index both survive, so a later reset tries again.
  if ((m_uFlags & TEXFLAG_LOST) && m_iImplicitIndex >= 0)
    InitializeImplicit(m_eType, static_cast<unsigned>(m_iImplicitIndex), m_uBackBufferIndex, device);
}

// ================================================================ depth stencil
CDX9DepthStencil::CDX9DepthStencil() : TDX9SurfaceTexture("D3DDepthStencil") {}

CDX9DepthStencil::~CDX9DepthStencil() { Uninitialize(); }

ITexture* CDX9DepthStencil::Create() { return GMemNew<CDX9DepthStencil>(gmem, "", 0, ""); }

unsigned CDX9DepthStencil::GetClassId() const { return ClassId::CDX9DepthStencil; }

eTEXTURERESULT CDX9DepthStencil::LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned, unsigned) {
  return LockWhole(m_pSurface, rect, lock);
}
eTEXTURERESULT CDX9DepthStencil::UnlockSurface(unsigned, unsigned) { return UnlockWhole(m_pSurface); }
unsigned CDX9DepthStencil::GetDepthBufferBits() const { return ::ORV::GetDepthBufferBits(m_eFormat); }
unsigned CDX9DepthStencil::GetStencilBufferBits() const { return ::ORV::GetStencilBufferBits(m_eFormat); }

// Needs a non-null m_pSurface. The multisample type is left to the callers: one has it as an
// argument, the other reads it from the description.
void CDX9DepthStencil::TakeDescription() {
  pl::gfx::SurfaceDesc desc{};
  m_pSurface->GetDesc(&desc);
  m_eFormat = GetEngineTEXTUREFORMAT(desc.format);
  m_uWidth = desc.width;
  m_uHeight = desc.height;
}

eTEXTURERESULT CDX9DepthStencil::Initialize(unsigned width, unsigned height, unsigned, eTEXTUREFORMAT format,
                                            eMultisampleType multisample, CRenderDevice*) {
  // The device comes from FirstNativeDevice, not from the CRenderDevice argument, which is why
  // callers may pass null there.
  pl::gfx::IDevice* native = FirstNativeDevice();
  if (!native) return TEXRESULT_FAILURE;
  pl::gfx::ISurface* surface = nullptr;
  if (pl::gfx::Failed(native->CreateDepthStencilSurface(width, height, GetD3DFORMAT(format),
                                                        GetD3DMultisampleType(multisample), 0, false, &surface)))
    return TEXRESULT_FAILURE;
  pl::gfx::SafeRelease(m_pSurface);
  m_pSurface = surface;
  TakeDescription();
  m_eMultisample = multisample;
  m_uFlags = TEXFLAG_OWNDEPTHSTENCIL | TEXFLAG_RENDERTARGET;
  // These two depth formats can be locked by the CPU, so they go without TEXFLAG_NODYNAMIC.
  if (format != TEXFMT_D16_LOCKABLE && format != TEXFMT_D32F_LOCKABLE) m_uFlags |= TEXFLAG_NODYNAMIC;
  Register(this);
  return TEXRESULT_SUCCESS;
}

eTEXTURERESULT CDX9DepthStencil::Initialize(const ITexture* texture, eTEXTUREFORMAT format) {
  if (!texture) return TEXRESULT_FAILURE;
  // Direct3D 9 wants a depth surface at least as large as the render target and of the same
  // multisample type, so both are taken from the texture: a 1024 by 768 level 0 gives a 1024 by
  // 768 depth surface.
  return Initialize(texture->GetWidth(0), texture->GetHeight(0), 0, format, texture->GetMultisampleType(), nullptr);
}

eTEXTURERESULT CDX9DepthStencil::Initialize(CRenderDevice*) {
  pl::gfx::IDevice* native = FirstNativeDevice();
  if (!native) return TEXRESULT_FAILURE;
  pl::gfx::ISurface* surface = nullptr;
  // GetDepthStencilSurface hands over a reference, which this object keeps and releases like that
  // of a surface it created.
  if (pl::gfx::Failed(native->GetDepthStencilSurface(&surface)) || !surface) return TEXRESULT_FAILURE;
  pl::gfx::SafeRelease(m_pSurface);
  m_pSurface = surface;
  TakeDescription();
  pl::gfx::SurfaceDesc desc{};
  surface->GetDesc(&desc);
  m_eMultisample = GetEngineMultisampleType(desc.multiSampleType);
  m_uFlags = TEXFLAG_OWNDEPTHSTENCIL | TEXFLAG_DEVICESURFACE | TEXFLAG_RENDERTARGET;
  if (m_eFormat != TEXFMT_D16_LOCKABLE && m_eFormat != TEXFMT_D32F_LOCKABLE) m_uFlags |= TEXFLAG_NODYNAMIC;
  Register(this);
  return TEXRESULT_SUCCESS;
}

void CDX9DepthStencil::Uninitialize() {
  Unregister(this);
  pl::gfx::SafeRelease(m_pSurface);
}

void CDX9DepthStencil::OnLostDevice(CRenderDevice*) {
  if (m_uFlags & TEXFLAG_LOST) return;
  pl::gfx::SafeRelease(m_pSurface);
  m_uFlags |= TEXFLAG_LOST;
}

void CDX9DepthStencil::OnDestroyDevice(CRenderDevice* device) { OnLostDevice(device); }

void CDX9DepthStencil::OnResetDevice(CRenderDevice* device) {
  if (!(m_uFlags & TEXFLAG_LOST)) return;
  // TEXFLAG_DEVICESURFACE, set by the overload that wraps the device's own depth buffer, picks the
  // path: wrap the current one again, or create one from the size and format that OnLostDevice
  // left in place.
  if (m_uFlags & TEXFLAG_DEVICESURFACE)
    Initialize(device);
  else
    Initialize(m_uWidth, m_uHeight, m_uFlags, m_eFormat, MULTISAMPLE_NONE, nullptr);
  m_uFlags &= ~TEXFLAG_LOST;
}

}  // namespace ORV
