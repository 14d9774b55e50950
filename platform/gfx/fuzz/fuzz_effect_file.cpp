// Effect files are outside input (they come from disk, resource packs and
// memory-image archives): every file must either load or be refused with a
// message, never read past its bytes. Accepted files are created on a
// recording device and their parameters and passes walked.
#include <cstddef>
#include <cstdint>

#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"
#include "pl/gfx/effect.h"
#include "pl/fuzz_seeds.h"
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The project's own effect files.
void WriteSeeds(const char* dir) {
  // The source tree: ORV_SOURCE_DIR (the tests and scripts/fuzz_seeds.sh
  // set it).
  const char* source = std::getenv("ORV_SOURCE_DIR");
  if (!source || !*source) std::exit(1);
  const std::string root = std::string(source) + "/";
  for (const char* name : {"GENERIC.FXOBJ", "BLOOM.FXOBJ", "SHADOWMAP.FXOBJ"}) {
    std::ifstream in(root + "data/Media/Shaders/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!bytes.empty()) plfuzzseeds::Write(dir, name, bytes);
  }
}

}  // namespace

PL_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pl::gfx::IDevice* device = [] {
    pl::gfx::IDevice* d = nullptr;
    pl::gfx::CreateRecordingDevice(pl::gfx::PresentParams{}, &d);
    d->GetRecorder()->Enable(false);
    return d;
  }();
  pl::gfx::IBlob* errors = nullptr;
  if (pl::gfx::Failed(pl::gfx::CheckEffectFile(data, size, &errors))) {
    pl::gfx::SafeRelease(errors);
    return 0;
  }
  pl::gfx::IEffect* effect = nullptr;
  if (pl::gfx::Failed(pl::gfx::CreateEffect(device, data, size, nullptr, nullptr, 0, nullptr, &effect, &errors))) {
    pl::gfx::SafeRelease(errors);
    return 0;
  }
  pl::gfx::FxEffectDesc desc;
  effect->GetDesc(&desc);
  float value[64] = {};
  for (uint32_t i = 0; i < desc.parameters; ++i) {
    pl::gfx::FxHandle h = effect->GetParameter(0, i);
    pl::gfx::FxParameterDesc pd;
    effect->GetParameterDesc(h, &pd);
    effect->GetValue(h, value, sizeof value);
    effect->SetValue(h, value, pd.bytes < sizeof value ? pd.bytes : sizeof value);
    for (uint32_t a = 0; a < pd.annotations; ++a) {
      const char* text = nullptr;
      effect->GetString(effect->GetAnnotation(h, a), &text);
    }
  }
  for (uint32_t t = 0; t < desc.techniques; ++t) {
    effect->SetTechnique(effect->GetTechnique(t));
    uint32_t passes = 0;
    if (pl::gfx::Failed(effect->Begin(&passes, 0))) continue;
    for (uint32_t p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      effect->CommitChanges();
      effect->EndPass();
    }
    effect->End();
  }
  effect->Release();
  return 0;
}
