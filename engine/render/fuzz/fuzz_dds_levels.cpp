// DDS images in resource packs are outside input: dropping the top level of
// a large image rewrites its header inside the caller's buffer, so the
// header must never send the write (or the texture reader) outside it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/TextureFromMemory.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pl::gfx::IDevice* device = [] {
    pl::gfx::IDevice* d = nullptr;
    pl::gfx::CreateRecordingDevice(pl::gfx::PresentParams{}, &d);
    d->GetRecorder()->Enable(false);
    return d;
  }();
  if (size > (1u << 22)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  unsigned offset = 0;
  ORV::DropDdsTopLevel(bytes.data(), static_cast<unsigned>(bytes.size()), &offset);
  bytes.assign(data, data + size);
  for (unsigned threshold : {1u, 64u}) {
    pl::gfx::IBaseTexture* texture = nullptr;
    std::vector<uint8_t> copy = bytes;
    if (pl::gfx::Succeeded(ORV::CreateTexture2dFromFileInMemory(device, copy.data(), static_cast<unsigned>(copy.size()),
                                                                &texture, ORV::TEXMEMPOOL_MANAGED, threshold)))
      texture->Release();
  }
  return 0;
}
