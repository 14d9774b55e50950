/*
 * Connects the graphics device made by the window framework to the engine's frame code. Initialize
 * registers four static handlers with this object as their context, then asks for the device. The
 * create and reset handlers store the device pointer and take its back buffer and depth-stencil
 * surfaces, and the lost and destroy handlers give those surfaces up. Each handler also forwards
 * its event to the callback that CEngine::GetCallback reports, if one is set. BindBackBuffer and
 * ClearRenderTarget work on what the handlers stored, so they return false while there is no
 * device.
 */
#include "engine/runtime/EngineRenderDevice.h"

#include <cstring>

#include "engine/runtime/Engine.h"
#include "engine/runtime/Framework.h"
#include "pl/gfx/device.h"

namespace ORV {

CEngineRenderDevice::CEngineRenderDevice()
    : m_pNativeDevice(nullptr),
      m_pBackBuffer(nullptr),
      m_pDepthStencil(nullptr),
      m_eCoordSystemType(eCoordSystem_LeftHanded),
      m_uFrameId(0),
      m_fTotalElapsed(0.0f),
      m_fFrameDuration(0.0f),
      m_uClearFlags(kClearTarget | kClearDepth | kClearStencil),
      m_uClearColor(0),
      m_iPushedTargets(0),
      m_bLogo(false) {
  std::memset(&m_oParams, 0, sizeof m_oParams);
}

CEngineRenderDevice::~CEngineRenderDevice() { ReleaseSurfaces(); }

void CEngineRenderDevice::TakeSurfaces(void* device) {
  // Earlier references go first, so a reset that follows a create does not keep the old surfaces
  // alive. A null device therefore leaves this object with no new ones.
  ReleaseSurfaces();
  auto* d = static_cast<pl::gfx::IDevice*>(device);
  if (!d) return;
  // A failed query stores null, which is what BindBackBuffer tests before it binds.
  if (pl::gfx::Failed(d->GetBackBuffer(0, 0, &m_pBackBuffer))) m_pBackBuffer = nullptr;
  if (pl::gfx::Failed(d->GetDepthStencilSurface(&m_pDepthStencil))) m_pDepthStencil = nullptr;
}

void CEngineRenderDevice::ReleaseSurfaces() {
  pl::gfx::SafeRelease(m_pBackBuffer);
  pl::gfx::SafeRelease(m_pDepthStencil);
}

eEngineResult CEngineRenderDevice::Initialize(SEngineParams* params, CEngine*, IWindowFramework* framework) {
  if (!params || !framework) return eEngineResult_Failure;
  // Handlers and parameters are in place before CreateDevice, so an event raised during creation
  // finds this object ready. The framework keeps the raw this pointer as context.
  framework->SetCallbackDeviceCreated(&OnCreateDevice, this);
  framework->SetCallbackDeviceReset(&OnResetDevice, this);
  framework->SetCallbackDeviceLost(&OnLostDevice, this);
  framework->SetCallbackDeviceDestroyed(&OnDestroyDevice, this);
  m_oParams = *params;
  // A device that could not be made is a failed start, not a silent one.
  if (!framework->CreateDevice(!params->fullScreen, params->width, params->height)) return eEngineResult_Failure;
  return eEngineResult_Success;
}

bool CEngineRenderDevice::PushRenderTargets() {
  ++m_iPushedTargets;
  return true;
}

bool CEngineRenderDevice::PopRenderTargets() {
  // An unmatched Pop is refused, so the count never drops below zero.
  if (m_iPushedTargets <= 0) return false;
  --m_iPushedTargets;
  return true;
}

bool CEngineRenderDevice::BindBackBuffer() {
  auto* d = static_cast<pl::gfx::IDevice*>(m_pNativeDevice);
  if (!d || !m_pBackBuffer) return false;
  const bool ok = pl::gfx::Succeeded(d->SetRenderTarget(0, m_pBackBuffer));
  // The depth-stencil call comes before ok in the expression, so it is made even when binding the
  // colour target failed.
  return pl::gfx::Succeeded(d->SetDepthStencilSurface(m_pDepthStencil)) && ok;
}

bool CEngineRenderDevice::ClearRenderTarget(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) {
  auto* d = static_cast<pl::gfx::IDevice*>(m_pNativeDevice);
  if (!d) return false;
  flags &= kClearTarget | kClearDepth | kClearStencil;
  pl::gfx::ISurface* boundDepth = nullptr;
  // The query hands back a counted reference, needed here only to learn whether a depth buffer is
  // bound, so it is released at once.
  if (pl::gfx::Succeeded(d->GetDepthStencilSurface(&boundDepth)) && boundDepth)
    boundDepth->Release();
  else
    flags &= kClearTarget;  // nothing to clear depth or stencil in
  // Without a depth buffer, flags 7 shrink to 1 and the target is still cleared, while flags 6
  // shrink to 0 and count as success without a device call.
  if (!flags) return true;
  return pl::gfx::Succeeded(d->Clear(0, nullptr, flags, argb, depth, stencil));
}

void CEngineRenderDevice::RenderLogo(float, float) {}

long CEngineRenderDevice::OnCreateDevice(void* device, const void* backBufferDesc, void* self) {
  static_cast<CEngineRenderDevice*>(self)->m_pNativeDevice = device;
  // The surfaces are taken before the application callback runs, so the callback can already bind
  // the back buffer.
  static_cast<CEngineRenderDevice*>(self)->TakeSurfaces(device);
  void* function = nullptr;
  void* context = nullptr;
  CEngine::GetCallback(eEngineCallback_DeviceCreated, &function, &context);
  if (function) reinterpret_cast<PFN_DeviceCreatedCallback>(function)(device, backBufferDesc, context);
  return 0;
}

long CEngineRenderDevice::OnResetDevice(void* device, const void* backBufferDesc, void* self) {
  static_cast<CEngineRenderDevice*>(self)->m_pNativeDevice = device;
  static_cast<CEngineRenderDevice*>(self)->TakeSurfaces(device);
  void* function = nullptr;
  void* context = nullptr;
  CEngine::GetCallback(eEngineCallback_DeviceReset, &function, &context);
  if (function) reinterpret_cast<PFN_DeviceResetCallback>(function)(device, backBufferDesc, context);
  return 0;
}

void CEngineRenderDevice::OnLostDevice(void* self) {
  void* function = nullptr;
  void* context = nullptr;
  CEngine::GetCallback(eEngineCallback_DeviceLost, &function, &context);
  if (function) reinterpret_cast<PFN_DeviceLostCallback>(function)(context);
  // Released only after the application callback has returned. The device pointer stays set here,
  // unlike in OnDestroyDevice.
  static_cast<CEngineRenderDevice*>(self)->ReleaseSurfaces();
}

void CEngineRenderDevice::OnDestroyDevice(void* self) {
  void* function = nullptr;
  void* context = nullptr;
  CEngine::GetCallback(eEngineCallback_DeviceDestroyed, &function, &context);
  if (function) reinterpret_cast<PFN_DeviceDestroyedCallback>(function)(context);
  static_cast<CEngineRenderDevice*>(self)->ReleaseSurfaces();
  static_cast<CEngineRenderDevice*>(self)->m_pNativeDevice = nullptr;
}

}  // namespace ORV
