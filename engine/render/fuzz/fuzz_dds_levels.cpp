// DDS images in resource packs are outside input: dropping the top level of
// a large image rewrites its header inside the caller's buffer, so the
// header must never send the write (or the texture reader) outside it.
//
// Seeds (ORV_FUZZ_SEEDS): DDS files from the image writer: a mip chain of
// plain colour, the same chain block-compressed, and one level alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/render/TextureFromMemory.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"
#include "pl/gfx/recording.h"

namespace {

pl::gfx::IDevice* Device() {
  static pl::gfx::IDevice* device = [] {
    pl::gfx::IDevice* d = nullptr;
    pl::gfx::CreateRecordingDevice(pl::gfx::PresentParams{}, &d);
    d->GetRecorder()->Enable(false);
    return d;
  }();
  return device;
}

// True when the file makes a texture with its top level dropped.
bool MakesTexture(std::vector<uint8_t> bytes) {
  pl::gfx::IBaseTexture* texture = nullptr;
  if (!pl::gfx::Succeeded(ORV::CreateTexture2dFromFileInMemory(Device(), bytes.data(),
                                                               static_cast<unsigned>(bytes.size()), &texture,
                                                               ORV::TEXMEMPOOL_MANAGED, 1)))
    return false;
  texture->Release();
  return true;
}

void Keep(const char* dir, const char* name, const pl::gfx::Image& image) {
  std::vector<uint8_t> bytes;
  if (!pl::gfx::Succeeded(pl::gfx::WriteDds(image, &bytes)) || !MakesTexture(bytes)) {
    std::fprintf(stderr, "seed %s: the writer's file makes no texture\n", name);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, bytes);
}

void WriteSeeds(const char* dir) {
  pl::gfx::Image plain;
  pl::gfx::InitImage(&plain, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, 16, 8, 1, 1);
  std::vector<uint8_t>& texels = plain.At(0, 0).data;
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 29);
  Keep(dir, "single_level.dds", plain);
  pl::gfx::Image chain = plain;
  if (!pl::gfx::Succeeded(pl::gfx::BuildMipChain(&chain, 0))) std::exit(1);
  Keep(dir, "mip_chain.dds", chain);
  pl::gfx::Image compressed;
  if (!pl::gfx::Succeeded(pl::gfx::ConvertImage(chain, pl::gfx::Format::DXT1, &compressed))) std::exit(1);
  Keep(dir, "mip_chain_dxt1.dds", compressed);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pl::gfx::IDevice* device = Device();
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
