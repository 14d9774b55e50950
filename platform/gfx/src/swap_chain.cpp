/*
 * Owns a set of back buffers and passes presentation on to the backend. The buffers are ownerless
 * surfaces created once; Resize changes them in place, so surface pointers that callers hold stay
 * valid.
 */
#include "swap_chain.h"

#include <algorithm>

#include "device_core.h"
#include "gfx_pixels.h"

namespace pl::gfx::detail {

SwapChainImpl::SwapChainImpl(DeviceCore* d, const PresentParams& p, bool impl) : device(d), params(p), implicit(impl) {
  // A requested count of 0 still gives one buffer.
  uint32_t count = std::max(1u, params.backBufferCount);
  for (uint32_t i = 0; i < count; ++i) {
    SurfaceDesc sd{params.backBufferFormat, ResourceType::Surface, kUsageRenderTarget, Pool::Default,
                   params.multiSampleType, params.multiSampleQuality, params.backBufferWidth, params.backBufferHeight};
    // The surface starts with one reference, which the chain holds until its destructor releases
    // it.
    auto* s = new SurfaceImpl(device, nullptr, 0, 0, sd);
    s->isBackBuffer = true;
    backBuffers.push_back(s);
  }
}
SwapChainImpl::~SwapChainImpl() {
  for (auto* s : backBuffers) s->Release();
}
// The added reference belongs to the caller, who must release it.
Result SwapChainImpl::GetBackBuffer(uint32_t index, ISurface** out) {
  if (index >= backBuffers.size() || !out) return kErrInvalidCall;
  *out = backBuffers[index];
  (*out)->AddRef();
  return kOk;
}
Result SwapChainImpl::GetPresentParameters(PresentParams* out) {
  if (!out) return kErrInvalidCall;
  *out = params;
  return kOk;
}
Result SwapChainImpl::Present() {
  // The call is logged even after shutdown, and an injected failure returns before the backend is
  // reached.
  if (Result r = device->Rec("Present", "%s", implicit ? "0" : "extra"); r != kOk) return r;
  if (device->IsShutDown()) return kErrDeviceLost;
  return device->backend()->Present(this);
}
// Only size, interval and windowed mode are taken over; buffer count, format and multisampling
// stay as created.
void SwapChainImpl::Resize(const PresentParams& p) {
  params.backBufferWidth = p.backBufferWidth;
  params.backBufferHeight = p.backBufferHeight;
  params.presentationInterval = p.presentationInterval;
  params.windowed = p.windowed;
  for (auto* s : backBuffers) {
    // The backend's object still has the old size, so it is dropped before the description
    // changes.
    device->backend()->ReleaseGpu(s->core, ResourceType::Surface);
    s->desc.width = p.backBufferWidth;
    s->desc.height = p.backBufferHeight;
    SurfaceLayout(s->desc.format, s->desc.width, s->desc.height, &s->pitch, &s->rows);
    // EnsureCpu allocates a zeroed copy of the new size when one is next needed.
    s->cpu.clear();
    s->cpuDirty = false;
    s->gpuNewer = false;
  }
}

}  // namespace pl::gfx::detail
