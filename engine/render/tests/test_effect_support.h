// Helpers shared by the effect-wrapper, resource-cache and texture tests:
// the platform's effect helpers (effects from text, the shader folder) and
// fake textures and a counting effect for the engine's wrappers.
#pragma once

#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "orv/ObjectId.h"
#include "orv/TString.h"
#include "pl/gfx/device.h"
#include "pl/gfx/effect.h"
#include "platform/gfx/tests/effect_test_support.h"

namespace effect_test {

// A texture object that only names a device texture and notes the device
// events it hears. Lives on the stack: never released to 0.
class FakeTexture : public ORV::ITexture {
 public:
  // Both pointers are borrowed: no reference is taken on native, and log has to outlive the fake.
  // A null log turns the notes off. The name must not be null, because a std::string is made from
  // it.
  explicit FakeTexture(pl::gfx::IBaseTexture* native = nullptr, std::vector<std::string>* log = nullptr,
                       const char* name = "")
      : native_(native), log_(log), name_(name) {}
  // Locking fails without touching the SLockedRect, so a caller that ignores the result finds
  // whatever it had put there.
  ORV::eTEXTURERESULT LockSurface(ORV::SLockedRect*, ORV::eTEXTURELOCK, unsigned, unsigned) override {
    return ORV::TEXRESULT_FAILURE;
  }
  ORV::eTEXTURERESULT UnlockSurface(unsigned, unsigned) override { return ORV::TEXRESULT_FAILURE; }
  // The setters drop their values. GetAttribute goes on answering 0 after a SetAttribute, so a
  // fake is no use for testing that a setting is kept.
  void SetAttribute(ORV::eTEXTUREATTRIBUTE, unsigned) override {}
  void SetName(const ORV::TString<char>&) override {}
  void SetCurrentRenderingSubTexture(unsigned) override {}
  // From here on the answers are fixed: a managed 2d texture of 1 x 1 with 32-bit pixels and one
  // level. They don't follow the native texture, even when one is given.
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
  // Returns text_, which nothing fills. The name given to the constructor is kept apart in name_
  // and shows up only in the log.
  const ORV::TString<char>& DebugGetName() const override { return text_; }
  // The id stays as it was default-made; neither the constructor's name nor SetName reaches it.
  const ORV::CObjectId& GetId() const override { return id_; }
  // Hands the pointer back as it came, with no reference added and without looking behind it. This
  // is why tests can use made-up addresses.
  pl::gfx::IBaseTexture* GetNativeTexture() const override { return native_; }
  pl::gfx::ISurface* GetNativeSurface(unsigned, unsigned) const override { return nullptr; }
  const uint32_t* GetNativeAttributes() const override { return nullptr; }
  // The device argument is not used by any of the three events, so a test may pass null. The order
  // of the lines in the log is the order in which the events arrived.
  void OnResetDevice(ORV::CRenderDevice*) override { Note("reset"); }
  void OnLostDevice(ORV::CRenderDevice*) override { Note("lost"); }
  void OnDestroyDevice(ORV::CRenderDevice*) override { Note("destroy"); }
  void SetFlags(unsigned, unsigned) override {}

 private:
  // A fake named "road" that hears the lost event adds "road lost". Several fakes can share one
  // log, which then shows their order among each other; an unnamed one leaves a line that starts
  // with a space.
  void Note(const char* event) {
    if (log_) log_->push_back(name_ + std::string(" ") + event);
  }
  pl::gfx::IBaseTexture* native_;
  std::vector<std::string>* log_;
  std::string name_;
  ORV::TString<char> text_;
  ORV::CObjectId id_;
};


// An effect that notes every value sent to it and passes it on to a real
// effect (unless told not to).
class CountingEffect final : public pl::gfx::IEffect {
 public:
  // Borrows inner without adding a reference. Whoever makes the pair has to keep the real effect
  // alive for as long as this one is used.
  explicit CountingEffect(pl::gfx::IEffect* inner) : inner_(inner) {}
  // References are counted on the real effect, not here. A Release never deletes this object, so
  // its maker must delete it, and references taken through it must be given back before the real
  // effect is let go.
  uint32_t AddRef() override { return inner_->AddRef(); }
  uint32_t Release() override { return inner_->Release(); }
  // Questions are passed on without a note, so a test may look things up freely between two
  // counts.
  pl::gfx::Result GetDesc(pl::gfx::FxEffectDesc* d) override { return inner_->GetDesc(d); }
  pl::gfx::Result GetDevice(pl::gfx::IDevice** d) override { return inner_->GetDevice(d); }
  pl::gfx::Result GetPool(pl::gfx::IEffectPool** p) override { return inner_->GetPool(p); }
  // The handles are those of the real effect. One fetched here works on the inner effect too, and
  // the other way round, which the tests use to read values back past the wrapper.
  pl::gfx::FxHandle GetParameter(pl::gfx::FxHandle p, uint32_t i) override { return inner_->GetParameter(p, i); }
  pl::gfx::FxHandle GetParameterByName(pl::gfx::FxHandle p, const char* n) override { return inner_->GetParameterByName(p, n); }
  pl::gfx::FxHandle GetParameterBySemantic(pl::gfx::FxHandle p, const char* s) override { return inner_->GetParameterBySemantic(p, s); }
  pl::gfx::Result GetParameterDesc(pl::gfx::FxHandle h, pl::gfx::FxParameterDesc* d) override { return inner_->GetParameterDesc(h, d); }
  pl::gfx::FxHandle GetAnnotation(pl::gfx::FxHandle o, uint32_t i) override { return inner_->GetAnnotation(o, i); }
  pl::gfx::FxHandle GetAnnotationByName(pl::gfx::FxHandle o, const char* n) override { return inner_->GetAnnotationByName(o, n); }
  pl::gfx::FxHandle GetTechnique(uint32_t i) override { return inner_->GetTechnique(i); }
  pl::gfx::FxHandle GetTechniqueByName(const char* n) override { return inner_->GetTechniqueByName(n); }
  pl::gfx::Result GetTechniqueDesc(pl::gfx::FxHandle h, pl::gfx::FxTechniqueDesc* d) override { return inner_->GetTechniqueDesc(h, d); }
  pl::gfx::FxHandle GetPass(pl::gfx::FxHandle t, uint32_t i) override { return inner_->GetPass(t, i); }
  pl::gfx::FxHandle GetPassByName(pl::gfx::FxHandle t, const char* n) override { return inner_->GetPassByName(t, n); }
  pl::gfx::Result GetPassDesc(pl::gfx::FxHandle h, pl::gfx::FxPassDesc* d) override { return inner_->GetPassDesc(h, d); }
  // The inner call is an argument of Note, so it has already run when the line is added. A call
  // that fails is noted just like one that succeeds, and the caller gets the real result.
  pl::gfx::Result SetTechnique(pl::gfx::FxHandle h) override { return Note("SetTechnique", inner_->SetTechnique(h)); }
  pl::gfx::FxHandle GetCurrentTechnique() override { return inner_->GetCurrentTechnique(); }
  // Not noted, as it asks about a technique and doesn't choose one.
  pl::gfx::Result ValidateTechnique(pl::gfx::FxHandle h) override { return inner_->ValidateTechnique(h); }
  // Only the method's name is noted, not the handle or the value. A test that cares about the
  // value reads it back from the real effect.
  pl::gfx::Result SetValue(pl::gfx::FxHandle h, const void* d, uint32_t b) override { return Note("SetValue", inner_->SetValue(h, d, b)); }
  pl::gfx::Result GetValue(pl::gfx::FxHandle h, void* d, uint32_t b) override { return inner_->GetValue(h, d, b); }
  pl::gfx::Result SetBool(pl::gfx::FxHandle h, bool v) override { return Note("SetBool", inner_->SetBool(h, v)); }
  pl::gfx::Result GetBool(pl::gfx::FxHandle h, bool* v) override { return inner_->GetBool(h, v); }
  // An array counts as one call however long it is: four elements sent together add one line, not
  // four.
  pl::gfx::Result SetBoolArray(pl::gfx::FxHandle h, const int32_t* v, uint32_t n) override {
    return Note("SetBoolArray", inner_->SetBoolArray(h, v, n));
  }
  pl::gfx::Result GetBoolArray(pl::gfx::FxHandle h, int32_t* v, uint32_t n) override { return inner_->GetBoolArray(h, v, n); }
  pl::gfx::Result SetInt(pl::gfx::FxHandle h, int32_t v) override { return Note("SetInt", inner_->SetInt(h, v)); }
  pl::gfx::Result GetInt(pl::gfx::FxHandle h, int32_t* v) override { return inner_->GetInt(h, v); }
  pl::gfx::Result SetIntArray(pl::gfx::FxHandle h, const int32_t* v, uint32_t n) override {
    return Note("SetIntArray", inner_->SetIntArray(h, v, n));
  }
  pl::gfx::Result GetIntArray(pl::gfx::FxHandle h, int32_t* v, uint32_t n) override { return inner_->GetIntArray(h, v, n); }
  pl::gfx::Result SetFloat(pl::gfx::FxHandle h, float v) override { return Note("SetFloat", inner_->SetFloat(h, v)); }
  pl::gfx::Result GetFloat(pl::gfx::FxHandle h, float* v) override { return inner_->GetFloat(h, v); }
  pl::gfx::Result SetFloatArray(pl::gfx::FxHandle h, const float* v, uint32_t n) override {
    return Note("SetFloatArray", inner_->SetFloatArray(h, v, n));
  }
  pl::gfx::Result GetFloatArray(pl::gfx::FxHandle h, float* v, uint32_t n) override { return inner_->GetFloatArray(h, v, n); }
  // Single values and arrays have names of their own in the list, so a test can tell "SetVector"
  // from "SetVectorArray" and see which way the wrapper chose.
  pl::gfx::Result SetVector(pl::gfx::FxHandle h, const float v[4]) override { return Note("SetVector", inner_->SetVector(h, v)); }
  pl::gfx::Result GetVector(pl::gfx::FxHandle h, float v[4]) override { return inner_->GetVector(h, v); }
  pl::gfx::Result SetVectorArray(pl::gfx::FxHandle h, const float* v, uint32_t n) override {
    return Note("SetVectorArray", inner_->SetVectorArray(h, v, n));
  }
  pl::gfx::Result GetVectorArray(pl::gfx::FxHandle h, float* v, uint32_t n) override { return inner_->GetVectorArray(h, v, n); }
  // A matrix is noted once as well, under "SetMatrix", and an array of three once as
  // "SetMatrixArray".
  pl::gfx::Result SetMatrix(pl::gfx::FxHandle h, const pl::gfx::Matrix& m) override { return Note("SetMatrix", inner_->SetMatrix(h, m)); }
  pl::gfx::Result GetMatrix(pl::gfx::FxHandle h, pl::gfx::Matrix* m) override { return inner_->GetMatrix(h, m); }
  pl::gfx::Result SetMatrixArray(pl::gfx::FxHandle h, const pl::gfx::Matrix* m, uint32_t n) override {
    return Note("SetMatrixArray", inner_->SetMatrixArray(h, m, n));
  }
  pl::gfx::Result GetMatrixArray(pl::gfx::FxHandle h, pl::gfx::Matrix* m, uint32_t n) override { return inner_->GetMatrixArray(h, m, n); }
  // Texture pointers here may be made up: they are noted, not passed on.
  pl::gfx::Result SetTexture(pl::gfx::FxHandle, pl::gfx::IBaseTexture*) override { return Note("SetTexture", pl::gfx::kOk); }
  // Asks the real effect, which never heard of the textures given to SetTexture above. The answer
  // is therefore not the pointer last noted.
  pl::gfx::Result GetTexture(pl::gfx::FxHandle h, pl::gfx::IBaseTexture** t) override { return inner_->GetTexture(h, t); }
  pl::gfx::Result SetString(pl::gfx::FxHandle h, const char* s) override { return Note("SetString", inner_->SetString(h, s)); }
  pl::gfx::Result GetString(pl::gfx::FxHandle h, const char** s) override { return inner_->GetString(h, s); }
  // The number of passes is written through p by the real effect. The note is added even when it
  // refuses the technique.
  pl::gfx::Result Begin(uint32_t* p, uint32_t f) override { return Note("Begin", inner_->Begin(p, f)); }
  // The pass number becomes part of the text, so BeginPass(1) is noted as "BeginPass 1". No other
  // note carries a value.
  pl::gfx::Result BeginPass(uint32_t p) override { return Note("BeginPass " + std::to_string(p), inner_->BeginPass(p)); }
  // A commit adds a line too, so a test that counts values has to clear the list after committing.
  pl::gfx::Result CommitChanges() override { return Note("CommitChanges", inner_->CommitChanges()); }
  // The closing calls leave no trace in the list. A test that compares the whole list sees what
  // was started and set, not what was ended.
  pl::gfx::Result EndPass() override { return inner_->EndPass(); }
  pl::gfx::Result End() override { return inner_->End(); }
  // Device events go straight to the real effect and are not noted, unlike those of FakeTexture.
  pl::gfx::Result OnLostDevice() override { return inner_->OnLostDevice(); }
  pl::gfx::Result OnResetDevice() override { return inner_->OnResetDevice(); }

  // Grows until a test clears it. Tests either take its size and clear it, or compare it as a
  // whole to check the order too.
  std::vector<std::string> calls;

 private:
  // Returns the result it was given, so a call can be noted and answered in a single return
  // statement.
  pl::gfx::Result Note(const std::string& what, pl::gfx::Result r) {
    calls.push_back(what);
    return r;
  }
  pl::gfx::IEffect* inner_;
};

}  // namespace effect_test
