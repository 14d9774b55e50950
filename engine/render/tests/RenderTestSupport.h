// A render device over the recording graphics device, created the way the
// window framework creates it (device created, then reset).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace ORV {

// Runs each test against a 64 x 48 recording device with a render device attached to it. SetUp
// ends by emptying the recorder, so Calls returns only what the test itself caused. The access
// struct forwards to render device internals, letting tests flush, push or inspect dirty state
// directly.
struct RenderDeviceTestAccess {
  static void Flush(CRenderDevice& d) { d.FlushRenderStates(); }
  static eRenderDeviceResult Push(CRenderDevice& d) {
    CRenderDeviceStateContext c;
    return d.PushRenderStates(c);
  }
  static eRenderDeviceResult SetTargets(CRenderDevice& d, ITexture* const* targets, unsigned count,
                                        IDepthStencil* depth) {
    return d.SetRenderTarget(targets, count, depth, 0);
  }
  static void ForgetLogoRequest() { CRenderDevice::s_bLogoRequested = false; }
  static uint8_t Dirty(const CRenderDevice& d, unsigned level, unsigned state) {
    return d.m_aRenderStates[level].dirty[state];
  }
  static uint32_t DirtyMask(const CRenderDevice& d, unsigned level) { return d.m_auRenderStateDirtyMask[level]; }
};

inline void* V(uintptr_t value) { return reinterpret_cast<void*>(value); }

class RenderDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 64;
    pp.backBufferHeight = 48;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &native_));
    rec_ = native_->GetRecorder();
    device_ = new CRenderDevice;
    // A failed creation does not stop SetUp; the result stays in created_ for a test to check.
    Create();
    rec_->Clear();
  }
  void TearDown() override {
    // TearDown runs even when an assertion ended SetUp early, and device_ is then still null.
    if (device_) {
      Destroy();
      delete device_;
    }
    // Released last, because Destroy and the render device's destructor run while the native
    // device still exists.
    pl::gfx::SafeRelease(native_);
  }
  // The framework's order of events.
  void Create() {
    pl::gfx::SurfaceDesc desc = BackBufferDesc();
    created_ = CRenderDevice::OnCreateDevice(native_, &desc, device_);
    CRenderDevice::OnResetDevice(native_, &desc, device_);
  }
  void Destroy() {
    CRenderDevice::OnLostDevice(device_);
    CRenderDevice::OnDestroyDevice(device_);
  }
  pl::gfx::SurfaceDesc BackBufferDesc() {
    pl::gfx::SurfaceDesc desc{};
    pl::gfx::ISurface* bb = nullptr;
    native_->GetBackBuffer(0, 0, &bb);
    bb->GetDesc(&desc);
    // GetBackBuffer hands out a reference, which must be given back once the description is
    // copied.
    bb->Release();
    return desc;
  }
  std::vector<std::string> Calls(const char* prefix) { return rec_->CallsStartingWith(prefix); }

  pl::gfx::IDevice* native_ = nullptr;
  pl::gfx::IRecorder* rec_ = nullptr;
  CRenderDevice* device_ = nullptr;
  // Result of OnCreateDevice, where 0 is success; -1 means Create has not stored one yet.
  long created_ = -1;
};

}  // namespace ORV
