// What the engine's start-up and frame need of the render device: the copy of
// the start-up record, the per-frame values, binding and clearing the back
// buffer, the start-up logo, and the device events the window framework
// reports (each calls the matching application callback first).
#pragma once

#include <cstdint>

#include "engine/runtime/EngineTypes.h"
#include "orv/OrvExport.h"

namespace pl::gfx {
class ISurface;
}

namespace ORV {

class IWindowFramework;

class ORV_API CEngineRenderDevice {
 public:
  // Clear flags: target, depth, stencil.
  static constexpr uint32_t kClearTarget = 1, kClearDepth = 2, kClearStencil = 4;

  CEngineRenderDevice();
  ~CEngineRenderDevice();
  CEngineRenderDevice(const CEngineRenderDevice&) = delete;
  CEngineRenderDevice& operator=(const CEngineRenderDevice&) = delete;

  // Registers the device event handlers with the framework, copies the
  // parameters and has the framework create the graphics device. 1 on
  // success, 0 when the framework could not create the device.
  eEngineResult Initialize(SEngineParams* params, CEngine* engine, IWindowFramework* framework);

  const SEngineParams& GetEngineParams() const { return m_oParams; }
  void* GetNativeDevice() const { return m_pNativeDevice; }
  void SetNativeDevice(void* device) { m_pNativeDevice = device; }

  void SetCoordSystemType(eCoordSystemType type) { m_eCoordSystemType = type; }
  eCoordSystemType GetCoordSystemType() const { return m_eCoordSystemType; }
  void SetFrameId(uint32_t id) { m_uFrameId = id; }
  uint32_t GetFrameId() const { return m_uFrameId; }
  void SetTotalElapsedTime(float time) { m_fTotalElapsed = time; }
  float GetTotalElapsedTime() const { return m_fTotalElapsed; }
  void SetFrameDurationTime(float time) { m_fFrameDuration = time; }
  float GetFrameDurationTime() const { return m_fFrameDuration; }
  void SetClearFlags(uint32_t flags) { m_uClearFlags = flags; }
  uint32_t GetClearFlags() const { return m_uClearFlags; }
  void SetClearColor(uint32_t argb) { m_uClearColor = argb; }
  uint32_t GetClearColor() const { return m_uClearColor; }

  // ---- per frame (render side)
  // Whether render targets were pushed (a Push without its Pop).
  bool IsRenderTargetStackInUse() const { return m_iPushedTargets > 0; }
  bool PushRenderTargets();
  bool PopRenderTargets();
  // Binds the back buffer as colour target 0 and the main depth-stencil
  // buffer; false without a device or when the device refuses.
  bool BindBackBuffer();
  // Clears the bound target with the given flags (device form), colour,
  // depth and stencil; false when the device refuses.
  bool ClearRenderTarget(uint32_t flags, uint32_t argb, float depth, uint32_t stencil);
  void EnableLogo(bool enable) { m_bLogo = enable; }
  bool IsLogoEnabled() const { return m_bLogo; }
  void RenderLogo(float time, float elapsed);

  // ---- framework device events
  static long OnCreateDevice(void* device, const void* backBufferDesc, void* self);
  static long OnResetDevice(void* device, const void* backBufferDesc, void* self);
  static void OnLostDevice(void* self);
  static void OnDestroyDevice(void* self);

 private:
  void TakeSurfaces(void* device);
  void ReleaseSurfaces();

  SEngineParams m_oParams;
  void* m_pNativeDevice;         // pl::gfx::IDevice*
  pl::gfx::ISurface* m_pBackBuffer;  // one reference each while the device lives
  pl::gfx::ISurface* m_pDepthStencil;
  eCoordSystemType m_eCoordSystemType;
  uint32_t m_uFrameId;
  float m_fTotalElapsed;
  float m_fFrameDuration;
  uint32_t m_uClearFlags;
  uint32_t m_uClearColor;
  int m_iPushedTargets;
  bool m_bLogo;
};

}  // namespace ORV
