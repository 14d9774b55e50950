// A render device over the recording graphics device, published as the
// first hardware device, so that buffers create their device objects on it.
#pragma once

#include <gtest/gtest.h>

#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace ORV {

class BufferDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    ASSERT_EQ(pl::gfx::kOk, pl::gfx::CreateRecordingDevice(pp, &native_));
    device_ = new CRenderDevice;
    ASSERT_EQ(device_, g_pFirstHardwareRenderDevice);
    device_->SetNativeDevice(native_);
    rec_ = native_->GetRecorder();
  }
  void TearDown() override {
    delete device_;
    pl::gfx::SafeRelease(native_);
  }

  pl::gfx::IDevice* native_ = nullptr;
  pl::gfx::IRecorder* rec_ = nullptr;
  CRenderDevice* device_ = nullptr;
};

}  // namespace ORV
