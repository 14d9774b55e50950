// Helpers shared by the effect-wrapper, resource-cache and texture tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "orv/ObjectId.h"
#include "orv/TString.h"
#include "pl/gfx/device.h"
#include "pl/gfx/effect.h"

namespace effect_test {

// The repository root: ORV_SOURCE_DIR as ctest sets it, else found from
// this header's own path.
inline std::string SourceDir() {
  if (const char* dir = std::getenv("ORV_SOURCE_DIR")) return dir;
  std::string self = __FILE__;
  size_t at = self.rfind("/engine/render/tests/");
  return at == std::string::npos ? "." : self.substr(0, at);
}

inline std::string ShadersDir() { return SourceDir() + "/data/Media/Shaders/"; }

inline std::vector<char> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Message(pl::gfx::IBlob* blob) {
  if (!blob) return "";
  std::string s(static_cast<const char*>(blob->GetBufferPointer()));
  blob->Release();
  return s;
}

// Creates an effect from text; the message of a failure goes to *error.
inline pl::gfx::Result MakeEffect(pl::gfx::IDevice* device, const std::string& text, pl::gfx::IEffect** effect,
                                  pl::gfx::IEffectPool* pool = nullptr, std::string* error = nullptr) {
  pl::gfx::IBlob* errors = nullptr;
  pl::gfx::Result r =
      pl::gfx::CreateEffect(device, text.data(), text.size(), nullptr, nullptr, 0, pool, effect, &errors);
  std::string m = Message(errors);
  if (error) *error = m;
  return r;
}

// A texture object that only names a device texture and notes the device
// events it hears. Lives on the stack: never released to 0.
class FakeTexture : public ORV::ITexture {
 public:
  explicit FakeTexture(pl::gfx::IBaseTexture* native = nullptr, std::vector<std::string>* log = nullptr,
                       const char* name = "")
      : native_(native), log_(log), name_(name) {}
  ORV::eTEXTURERESULT LockSurface(ORV::SLockedRect*, ORV::eTEXTURELOCK, unsigned, unsigned) override {
    return ORV::TEXRESULT_FAILURE;
  }
  ORV::eTEXTURERESULT UnlockSurface(unsigned, unsigned) override { return ORV::TEXRESULT_FAILURE; }
  void SetAttribute(ORV::eTEXTUREATTRIBUTE, unsigned) override {}
  void SetName(const ORV::TString<char>&) override {}
  void SetCurrentRenderingSubTexture(unsigned) override {}
  ORV::eTEXTURETYPE GetType() const override { return ORV::eTEXTURETYPE_2D; }
  ORV::eTEXTUREFORMAT GetFormat() const override { return ORV::TEXFMT_A8R8G8B8; }
  ORV::ePALETTEFORMAT GetPaletteFormat() const override { return ORV::PALETTEFORMAT_NONE; }
  ORV::eTEXTUREMEMPOOL GetMemPool() const override { return ORV::TEXMEMPOOL_MANAGED; }
  unsigned GetFlags() const override { return 0; }
  ORV::eMultisampleType GetMultisampleType() const override { return ORV::MULTISAMPLE_NONE; }
  unsigned GetWidth(unsigned) const override { return 1; }
  unsigned GetHeight(unsigned) const override { return 1; }
  unsigned GetDepthBits() const override { return 32; }
  unsigned GetNumMipmapLevels() const override { return 1; }
  unsigned GetNumSubTextures() const override { return 1; }
  unsigned GetCurrentRenderingSubTexture() const override { return 0; }
  unsigned GetAttribute(ORV::eTEXTUREATTRIBUTE) const override { return 0; }
  const ORV::TString<char>& DebugGetName() const override { return text_; }
  const ORV::CObjectId& GetId() const override { return id_; }
  pl::gfx::IBaseTexture* GetNativeTexture() const override { return native_; }
  pl::gfx::ISurface* GetNativeSurface(unsigned, unsigned) const override { return nullptr; }
  const uint32_t* GetNativeAttributes() const override { return nullptr; }
  void OnResetDevice(ORV::CRenderDevice*) override { Note("reset"); }
  void OnLostDevice(ORV::CRenderDevice*) override { Note("lost"); }
  void OnDestroyDevice(ORV::CRenderDevice*) override { Note("destroy"); }
  void SetFlags(unsigned, unsigned) override {}

 private:
  void Note(const char* event) {
    if (log_) log_->push_back(name_ + std::string(" ") + event);
  }
  pl::gfx::IBaseTexture* native_;
  std::vector<std::string>* log_;
  std::string name_;
  ORV::TString<char> text_;
  ORV::CObjectId id_;
};

}  // namespace effect_test
