// Resource packs, texture and material records are outside input (a
// world's ".res" and ".bin" archives): an archive of a pack record followed
// by texture and material records is loaded under an engine context on the
// recording device. No
// input may crash, read past its bytes or allocate what it cannot back.
//
// Seeds (ORV_FUZZ_SEEDS): archives from the engine's own Save functions:
// an empty pack; a pack of a plain and a cube texture followed by the
// texture manager's record of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/Texture.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/MemoryOutputStream.h"
#include "orv/Report.h"
#include "orv/Stream.h"
#include "orv/TypeRegistry.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"

namespace {

void Quiet(const char*) {}

ORV::CRenderDevice* Device() {
  static ORV::CRenderDevice* device = [] {
    ORV::SetReportHandler(&Quiet);
    ORV::RegisterCoreArchiveTypes();
    ORV::RegisterRenderTextureClasses();
    ORV::RegisterTextureArchiveTypes();
    ORV::RegisterMaterialArchiveTypes();
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = 16;
    pp.backBufferHeight = 16;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    pl::gfx::IDevice* native = nullptr;
    pl::gfx::CreateRecordingDevice(pp, &native);
    native->GetRecorder()->Enable(false);
    auto* d = new ORV::CRenderDevice;
    pl::gfx::ISurface* bb = nullptr;
    native->GetBackBuffer(0, 0, &bb);
    pl::gfx::SurfaceDesc desc{};
    bb->GetDesc(&desc);
    bb->Release();
    ORV::CRenderDevice::OnCreateDevice(native, &desc, d);
    ORV::CRenderDevice::OnResetDevice(native, &desc, d);
    return d;
  }();
  return device;
}

// Loads the archive as the target does; true when the pack and every
// record after it load without an error.
bool LoadsWhole(const uint8_t* data, size_t size) {
  auto* pack = static_cast<ORV::DX9ResourcePack*>(ORV::DX9ResourcePack::Create());
  auto* context = static_cast<ORV::DX9EngineStreamContext*>(ORV::DX9EngineStreamContext::Create());
  context->Initialize(Device(), pack, ORV::eENDIANNESS_LITTLE);
  context->GetConfig().m_eTextureMemoryPool = ORV::TEXMEMPOOL_MANAGED;
  context->GetConfig().m_uTexture2dSizeThreshold = 8;
  bool whole = false;
  {
    ORV::Archive archive;
    archive.SetContext(context, ORV::kEngineStreamContextId);
    ORV::MemoryInputStream in(data, static_cast<unsigned>(size));
    if (archive.BeginLoad(in) == ORV::eARCHIVE_OK) {
      whole = archive.LoadDynamicExternal(pack, ORV::ClassId::DX9ResourcePack, pack) == ORV::eARCHIVE_OK;
      const ORV::eArchiveResult rest = archive.LoadAll();  // the texture and material records that follow
      whole = whole && (rest == ORV::eARCHIVE_OK || rest == ORV::eARCHIVE_END);
      archive.EndLoad();
    }
    archive.Clear();
  }
  pack->Release();
  context->Release();
  return whole;
}

ORV::ITexture* SeedTexture(unsigned classId, uint32_t colour) {
  auto* t = static_cast<ORV::ITexture*>(ORV::CTextureManager::Create(classId));
  const ORV::eTEXTURERESULT made =
      classId == ORV::ClassId::CDX9CubeTexture
          ? static_cast<ORV::ICubeTexture*>(t)->Initialize(4, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE,
                                                           ORV::TEXMEMPOOL_MANAGED, 0, 0, ORV::MULTISAMPLE_NONE)
          : static_cast<ORV::ITexture2d*>(t)->Initialize(4, 4, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE,
                                                         ORV::TEXMEMPOOL_MANAGED, 0, 0, ORV::MULTISAMPLE_NONE);
  if (made != ORV::TEXRESULT_SUCCESS) std::exit(1);
  ORV::SLockedRect r{};
  if (t->LockSurface(&r, ORV::TEXLOCK_READWRITE, 0, 0) != ORV::TEXRESULT_SUCCESS) std::exit(1);
  for (unsigned y = 0; y < 4; ++y)
    for (unsigned x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &colour, 4);
  t->UnlockSurface(0, 0);
  return t;
}

// The pack record, then (when given) the texture manager's record.
void Keep(const char* dir, const char* name, ORV::CTextureManager* textures) {
  auto* pack = static_cast<ORV::DX9ResourcePack*>(ORV::DX9ResourcePack::Create());
  auto* context = static_cast<ORV::DX9EngineStreamContext*>(ORV::DX9EngineStreamContext::Create());
  context->Initialize(Device(), pack, ORV::eENDIANNESS_LITTLE);
  if (textures)
    for (unsigned i = 0; i < textures->GetSize(); ++i) pack->AddOnce(textures->GetAt(i)->GetNativeTexture());
  ORV::Archive archive;
  archive.SetContext(context, ORV::kEngineStreamContextId);
  ORV::MemoryOutputStream out;
  bool saved = archive.BeginSave(out) == ORV::eARCHIVE_OK &&
               archive.SaveObject(static_cast<ORV::ResourcePackBase*>(pack), ORV::ClassId::ResourcePackBase) ==
                   ORV::eARCHIVE_OK;
  if (textures) saved = saved && archive.SaveObject(textures, ORV::ClassId::CTextureManager) == ORV::eARCHIVE_OK;
  saved = archive.EndSave() == ORV::eARCHIVE_OK && saved;
  pack->Release();
  context->Release();
  const std::vector<uint8_t>& bytes = out.GetBytes();
  if (!saved || !LoadsWhole(bytes.data(), bytes.size())) {
    std::fprintf(stderr, "seed %s: the saved archive does not load whole\n", name);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, bytes);
}

void WriteSeeds(const char* dir) {
  Device();
  Keep(dir, "empty_pack", nullptr);
  ORV::CTextureManager textures;
  ORV::ITexture* flat = SeedTexture(ORV::ClassId::CDX9Texture2d, 0xFF112233u);
  ORV::ITexture* cube = SeedTexture(ORV::ClassId::CDX9CubeTexture, 0xFF445566u);
  flat->SetName("road");
  cube->SetName("sky");
  textures.Add(flat);
  textures.Add(cube);
  flat->Release();
  cube->Release();
  Keep(dir, "pack_and_textures", &textures);
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  LoadsWhole(data, size);
  return 0;
}
