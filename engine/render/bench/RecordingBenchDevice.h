// The render device the engine's benchmarks draw through: the recording
// back end with its recording switched off, so a case measures the engine's
// own work and not the device's. A benchmark fixture derives from it; the
// device outlives everything the fixture's own destructor releases.
#pragma once

#include <cstdint>

#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace ORV {

struct RecordingBenchDevice {
  explicit RecordingBenchDevice(uint32_t width = 16, uint32_t height = 16) {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = width;
    pp.backBufferHeight = height;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    pl::gfx::CreateRecordingDevice(pp, &native);
    native->GetRecorder()->Enable(false);
    device = new CRenderDevice;
    pl::gfx::SurfaceDesc desc{};
    CRenderDevice::OnCreateDevice(native, &desc, device);
    CRenderDevice::OnResetDevice(native, &desc, device);
  }
  ~RecordingBenchDevice() {
    CRenderDevice::OnLostDevice(device);
    CRenderDevice::OnDestroyDevice(device);
    delete device;
    pl::gfx::SafeRelease(native);
  }
  RecordingBenchDevice(const RecordingBenchDevice&) = delete;
  RecordingBenchDevice& operator=(const RecordingBenchDevice&) = delete;

  pl::gfx::IDevice* native = nullptr;
  CRenderDevice* device = nullptr;
};

}  // namespace ORV
