// Resource packs, texture and material records are outside input (a
// world's ".res" and ".bin" archives): an archive of a pack record followed
// by texture and material records is loaded under an engine context on the
// recording device. No
// input may crash, read past its bytes or allocate what it cannot back.
#include <cstddef>
#include <cstdint>

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/Report.h"
#include "orv/Stream.h"
#include "orv/TypeRegistry.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ORV::CRenderDevice* device = Device();
  auto* pack = static_cast<ORV::DX9ResourcePack*>(ORV::DX9ResourcePack::Create());
  auto* context = static_cast<ORV::DX9EngineStreamContext*>(ORV::DX9EngineStreamContext::Create());
  context->Initialize(device, pack, ORV::eENDIANNESS_LITTLE);
  context->GetConfig().m_eTextureMemoryPool = ORV::TEXMEMPOOL_MANAGED;
  context->GetConfig().m_uTexture2dSizeThreshold = 8;
  {
    ORV::Archive archive;
    archive.SetContext(context, ORV::kEngineStreamContextId);
    ORV::MemoryInputStream in(data, static_cast<unsigned>(size));
    if (archive.BeginLoad(in) == ORV::eARCHIVE_OK) {
      archive.LoadDynamicExternal(pack, ORV::ClassId::DX9ResourcePack, pack);
      archive.LoadAll();  // the texture and material records that follow
      archive.EndLoad();
    }
    archive.Clear();
  }
  pack->Release();
  context->Release();
  return 0;
}
