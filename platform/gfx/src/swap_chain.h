// A swap chain: its back buffers and presentation parameters. Internal.
#pragma once

#include <vector>

#include "pl/gfx/device.h"
#include "resource.h"
#include "surface.h"

namespace pl::gfx::detail {

class SwapChainImpl final : public Counted<ISwapChain> {
 public:
  SwapChainImpl(DeviceCore* device, const PresentParams& params, bool implicit);
  ~SwapChainImpl() override;
  Result GetBackBuffer(uint32_t index, ISurface** surface) override;
  Result GetPresentParameters(PresentParams* params) override;
  Result Present() override;
  void Resize(const PresentParams& params);

  DeviceCore* device;
  PresentParams params;
  bool implicit;
  std::vector<SurfaceImpl*> backBuffers;  // each holds one reference
};

}  // namespace pl::gfx::detail
