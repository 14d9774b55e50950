// The base of the drawing tests that read pixels back: a headless OpenGL
// device (llvmpipe) with the engine's render device over it, with a depth
// buffer when asked. A test's SetUp calls OpenDevice and skips when the
// machine has no headless OpenGL; TearDown calls CloseDevice after
// releasing what it drew with.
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
  // False, with the reason, when no headless device can be made. With
  // depth the device has a D24S8 depth-stencil buffer.
  bool OpenDevice(unsigned width, unsigned height, std::string* reason, bool depth = false) {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    if (depth) {
      pp.enableAutoDepthStencil = true;
      pp.autoDepthStencilFormat = pl::gfx::Format::D24S8;
    }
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
  uint32_t Pixel(unsigned x, unsigned y) { return RawPixel(x, y) | 0xFF000000u; }
  // The same with the alpha the buffer holds (0 when it cannot be read).
  uint32_t RawPixel(unsigned x, unsigned y) {
    uint32_t value = 0;
    ReadRows(x, y, 1, 1, &value);
    return value;
  }
  // A width x height block from (x, y) into out, row after row, as the
  // buffer holds it; false (out untouched) when it cannot be read.
  bool ReadRows(unsigned x, unsigned y, unsigned width, unsigned height, uint32_t* out) {
    pl::gfx::ISurface* back = nullptr;
    if (pl::gfx::Failed(native_->GetBackBuffer(0, 0, &back)) || !back) return false;
    pl::gfx::LockedRect r{};
    const bool read = !pl::gfx::Failed(back->LockRect(&r, nullptr, pl::gfx::kLockReadOnly));
    if (read) {
      for (unsigned row = 0; row < height; ++row)
        std::memcpy(out + size_t(row) * width, static_cast<const uint8_t*>(r.bits) + size_t(y + row) * r.pitch + x * 4,
                    size_t(width) * 4);
      back->UnlockRect();
    }
    back->Release();
    return read;
  }

  pl::gfx::IDevice* native_ = nullptr;
  CRenderDevice* device_ = nullptr;
};

}  // namespace ORV
