// The base of the drawing tests that read pixels back: a headless OpenGL
// device (llvmpipe) with the engine's render device over it. A test's
// SetUp calls OpenDevice and skips when the machine has no headless
// OpenGL; TearDown calls CloseDevice after releasing what it drew with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"

namespace ORV {

class HeadlessGLTest : public ::testing::Test {
 protected:
  // False, with the reason, when no headless device can be made.
  bool OpenDevice(unsigned width, unsigned height, std::string* reason) {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native_, reason))) return false;
    device_ = new CRenderDevice;
    pl::gfx::SurfaceDesc desc{};
    if (CRenderDevice::OnCreateDevice(native_, &desc, device_) != 0) {
      ADD_FAILURE() << "the render device did not start";
      *reason = "the render device did not start";
      return false;
    }
    CRenderDevice::OnResetDevice(native_, &desc, device_);
    return true;
  }
  void CloseDevice() {
    if (device_) {
      device_->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
      device_->SetIndexBuffer(nullptr);
      CRenderDevice::OnLostDevice(device_);
      CRenderDevice::OnDestroyDevice(device_);
      delete device_;
      device_ = nullptr;
    }
    pl::gfx::SafeRelease(native_);
  }
  // One back-buffer pixel as A8R8G8B8, alpha forced to full (0 when the
  // buffer cannot be read).
  uint32_t Pixel(unsigned x, unsigned y) {
    pl::gfx::ISurface* back = nullptr;
    uint32_t value = 0;
    if (pl::gfx::Failed(native_->GetBackBuffer(0, 0, &back)) || !back) return value;
    pl::gfx::LockedRect r{};
    if (!pl::gfx::Failed(back->LockRect(&r, nullptr, pl::gfx::kLockReadOnly))) {
      std::memcpy(&value, static_cast<const uint8_t*>(r.bits) + size_t(y) * r.pitch + x * 4, 4);
      back->UnlockRect();
    }
    back->Release();
    return value | 0xFF000000u;
  }

  pl::gfx::IDevice* native_ = nullptr;
  CRenderDevice* device_ = nullptr;
};

}  // namespace ORV
