// Effects and effect pools over the device layer's GLSL shaders.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <strings.h>

#include "device_core.h"
#include "gfx_effect.h"

namespace pl::gfx::detail {

namespace {

// Make packs 8 bits of kind, 24 bits of effect tag and 32 bits of index into one value, so a
// handle needs the full 64 bits.
static_assert(sizeof(uintptr_t) == 8, "effect handles carry a kind, an effect tag and an index");

// Versions start at 1 because the upload plans start their sent fields at 0. A value that was
// never uploaded therefore always looks changed.
std::atomic<uint64_t> g_nextVersion{1};
// One counter serves every value in the process, so two stores never carry the same version, and a
// single inequality test is enough to detect a change.
uint64_t NextVersion() { return g_nextVersion.fetch_add(1); }
// Each effect takes the next tag, which lets Decode turn down a handle that was made by another
// effect. Only the low 24 bits are used.
std::atomic<uint32_t> g_nextTag{1};

// Copies the bits through memcpy, because reading a uint32_t through a float pointer would break
// the aliasing rules.
float AsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
// Converts with saturation, since casting a NaN or an out-of-range float to int is undefined in
// C++. NaN gives 0, 1e10 gives 2147483647, and 2.9 is cut to 2.
int32_t FloatToInt(float f) {
  if (std::isnan(f)) return 0;
  // 2147483647 has no exact float, so the literal rounds up to 2147483648.0f. The test has to be
  // >= so that exactly 2^31 is clamped and does not reach the cast.
  if (f >= 2147483647.0f) return 2147483647;
  if (f <= -2147483648.0f) return static_cast<int32_t>(-2147483647 - 1);
  return static_cast<int32_t>(f);
}

// ---------------------------------------------------------------- values
// The value of a parameter: numeric components, a texture or a text.
struct ValueStore {
  ValueStore() = default;
  // Copying is ruled out because a copy would share the one texture reference and the destructor
  // would release it twice. It also keeps ParamRt, which points into itself, from being copied.
  ValueStore(const ValueStore&) = delete;
  ValueStore& operator=(const ValueStore&) = delete;
  ~ValueStore() {
    if (texture) texture->Release();
  }
  // Loads the declaration's default value. Numeric values are brought to exactly one word per
  // component, so a declaration with fewer initial words has the rest filled with zero and the
  // accessors can index up to Components() - 1.
  void Init(const FxDecl& d) {
    words = d.words;
    if (d.IsNumeric()) words.resize(d.Components(), 0);
    text = d.text;
    version = NextVersion();
  }
  // Must follow every write to the value. Upload and ApplyPass compare versions and not contents,
  // so a write without it would not be sent by CommitChanges.
  void Touch() { version = NextVersion(); }

  // Each word holds the raw bits of one component in the declared type: float bits, a signed
  // integer, or zero and nonzero for the remaining numeric types.
  std::vector<uint32_t> words;
  IBaseTexture* texture = nullptr;  // one reference
  std::string text;
  uint64_t version = 0;
};

// Reads component i as a float, whatever the stored type. An int of 3 gives 3.0f, and any nonzero
// bool word gives 1.0f, even one that SetValue copied in as 7. The caller keeps i below
// Components().
float GetComponentFloat(const FxDecl& d, const ValueStore& v, uint32_t i) {
  uint32_t w = v.words[i];
  switch (d.type) {
    case FxParamType::Float: return AsFloat(w);
    case FxParamType::Int: return static_cast<float>(static_cast<int32_t>(w));
    default: return w ? 1.0f : 0.0f;
  }
}
// The integer counterpart of GetComponentFloat. Floats are truncated and saturated by FloatToInt,
// so a stored -1.5f reads as -1.
int32_t GetComponentInt(const FxDecl& d, const ValueStore& v, uint32_t i) {
  uint32_t w = v.words[i];
  switch (d.type) {
    case FxParamType::Float: return FloatToInt(AsFloat(w));
    case FxParamType::Int: return static_cast<int32_t>(w);
    default: return w ? 1 : 0;
  }
}
// Writes component i converted to the declared type, and does not touch the version. The callers
// write a whole run of components first and then call Touch once.
void PutComponentFloat(const FxDecl& d, ValueStore& v, uint32_t i, float f) {
  switch (d.type) {
    case FxParamType::Float: v.words[i] = FloatBits(f); break;
    case FxParamType::Int: v.words[i] = static_cast<uint32_t>(FloatToInt(f)); break;
    default: v.words[i] = f != 0.0f ? 1u : 0u; break;
  }
}
void PutComponentInt(const FxDecl& d, ValueStore& v, uint32_t i, int32_t n) {
  switch (d.type) {
    case FxParamType::Float: v.words[i] = FloatBits(static_cast<float>(n)); break;
    case FxParamType::Int: v.words[i] = static_cast<uint32_t>(n); break;
    default: v.words[i] = n != 0 ? 1u : 0u; break;
  }
}

// The four-float registers of a numeric value, the way the shaders read
// them: one register per vector or matrix row, elements one after another.
void RegisterImage(const FxDecl& d, const ValueStore& v, std::vector<float>* regs) {
  // A plain parameter declares 0 elements but still holds one value, so 0 counts as 1 here and in
  // the vector and matrix setters.
  uint32_t elements = d.elements ? d.elements : 1;
  // Clearing first gives the unused lanes of narrow rows a defined zero. A float array of three
  // elements becomes 12 floats, with the values at 0, 4 and 8.
  regs->assign(static_cast<size_t>(elements) * d.rows * 4, 0.0f);
  // The source is tightly packed while the target has four floats per row. For a 3x3 matrix array,
  // element 1, row 2, column 1 is read from word (1*3+2)*3+1 = 16 and written to float (1*3+2)*4+1
  // = 21.
  for (uint32_t e = 0; e < elements; ++e)
    for (uint32_t r = 0; r < d.rows; ++r)
      for (uint32_t c = 0; c < d.columns; ++c)
        (*regs)[(static_cast<size_t>(e) * d.rows + r) * 4 + c] =
            GetComponentFloat(d, v, (e * d.rows + r) * d.columns + c);
}

// ---------------------------------------------------------------- pool
struct PoolSlot {
  FxDecl shape;
  ValueStore value;
};

// Compares layout only. Names, semantics, default values and annotations may differ between
// effects that share a slot.
bool SameShape(const FxDecl& a, const FxDecl& b) {
  return a.paramClass == b.paramClass && a.type == b.type && a.rows == b.rows && a.columns == b.columns &&
         a.elements == b.elements;
}

// Holds the values of shared parameters, keyed by name, for the effects created with this pool.
// Each effect keeps a reference on the pool, so the slot pointers it stores stay valid for as long
// as it lives. Slots are added and not removed until the pool goes.
class EffectPoolImpl final : public Counted<IEffectPool> {
 public:
  // The slot of a shared parameter, made with the declaration's value when
  // it is new; null when a slot of that name has another type.
  PoolSlot* Acquire(const FxDecl& d, std::string* error) {
    // Finding and adding happen under one lock, so two effects built at the same time cannot both
    // add a slot for the same name.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : slots_)
      if (s->shape.name == d.name) {
        if (!SameShape(s->shape, d)) {
          *error = "shared parameter '" + d.name + "' is declared with another type in the pool";
          return nullptr;
        }
        // An existing slot keeps its present value. The default in a later effect's declaration is
        // ignored, so loading another effect does not reset what the application has set.
        return s.get();
      }
    auto slot = std::make_unique<PoolSlot>();
    slot->shape = d;
    // Annotations are indices into the declaring effect's own annotation list and mean nothing in
    // the pool.
    slot->shape.annotations.clear();
    slot->value.Init(d);
    slots_.push_back(std::move(slot));
    return slots_.back().get();
  }

 private:
  std::mutex mutex_;
  // Slots are held by pointer so that their addresses survive growth of the vector. Effects keep
  // &slot->value in ParamRt::store.
  std::vector<std::unique_ptr<PoolSlot>> slots_;
};

// ---------------------------------------------------------------- effect
enum HandleKind : uint64_t { kParamHandle = 1, kTechniqueHandle = 2, kPassHandle = 3, kAnnotationHandle = 4 };

struct ParamRt {
  // Points into the effect's file_, which must therefore stay unchanged once Build has set these
  // pointers.
  const FxDecl* decl = nullptr;
  // The private value. It is initialised for a shared parameter too, but is not consulted once
  // store points to the pool.
  ValueStore own;
  // The value in use: own, or a pool slot for a shared parameter. Since it may point into this
  // same object, a ParamRt must not move in memory. Build therefore creates the vectors at their
  // final size.
  ValueStore* store = &own;
  int textureParam = -1;  // samplers: the texture parameter they read
};

// One constant range of one shader: which parameter fills which registers, and the version of the
// value last sent there. Each pass has its own list per stage, so the same parameter may appear in
// several.
struct ConstUpload {
  uint32_t param;
  uint32_t reg;
  // The register count the shader's constant table reports, which can differ from the size of the
  // parameter. Upload sends the smaller of the two.
  uint32_t count;
  uint64_t sent;
};
struct SamplerBind {
  uint32_t param;
  uint32_t unit;
  // Two versions are kept because a sampler's texture can change in two places: in the sampler's
  // own store, or in the texture parameter it reads.
  uint64_t sentSampler;
  uint64_t sentTexture;
};
struct PassRt {
  const FxPassDecl* decl = nullptr;
  // Borrowed, like ps. The references belong to shaders_, and several passes can point to the same
  // shader. Null when the pass names no shader for the stage.
  IVertexShader* vs = nullptr;  // owned by the effect's shader list
  IPixelShader* ps = nullptr;
  std::vector<ConstUpload> vsConsts, psConsts;
  // A single list for both stages, with at most one entry for each unit.
  std::vector<SamplerBind> samplers;
};
struct TechRt {
  const FxTechniqueDecl* decl = nullptr;
  std::vector<PassRt> passes;
};

struct CompiledShader {
  IObject* shader = nullptr;
  IConstantTable* table = nullptr;
};

// Spells the GLSL type for a uniform declaration. A float with three columns gives vec3, an int
// with two gives ivec2, and a bool with one gives bool. The array size is not included and is
// appended by Build.
std::string GlslType(const FxDecl& d) {
  if (d.IsSampler()) {
    if (d.type == FxParamType::Sampler3D) return "sampler3D";
    if (d.type == FxParamType::SamplerCube) return "samplerCube";
    return "sampler2D";
  }
  if (d.paramClass == FxParamClass::Matrix) return "mat" + std::to_string(d.rows);
  const char* prefix = d.type == FxParamType::Float ? "" : d.type == FxParamType::Int ? "i" : "b";
  if (d.columns == 1) return d.type == FxParamType::Float ? "float" : d.type == FxParamType::Int ? "int" : "bool";
  return std::string(prefix) + "vec" + std::to_string(d.columns);
}

// An effect built from a parsed file. Build creates the values, the shaders and a list of uploads
// for each pass. Setters change a value and its version, and drawing runs Begin, BeginPass,
// optionally CommitChanges, EndPass and End. BeginPass sends the whole pass, while CommitChanges
// sends only values whose version has moved since.
class EffectImpl final : public Counted<IEffect> {
 public:
  EffectImpl(IDevice* device, EffectPoolImpl* pool) : device_(device), pool_(pool), tag_(g_nextTag++ & 0xFFFFFFu) {
    device_->AddRef();
    if (pool_) pool_->AddRef();
  }
  ~EffectImpl() override {
    // An effect destroyed between Begin and End still puts back the device state and drops the
    // references it saved. Without a pending Begin both calls do nothing.
    RestoreStates();
    RestoreShaders();
    for (auto& [name, c] : shaders_) {
      SafeRelease(c.shader);
      SafeRelease(c.table);
    }
    // The values release their textures here, while the device is still held. The device reference
    // goes last because everything above may need it.
    params_.clear();
    annotations_.clear();
    if (pool_) pool_->Release();
    device_->Release();
  }

  Result Build(FxFile file, const FxMacro* macros, std::string* error);

  // ---- description
  Result GetDesc(FxEffectDesc* desc) override {
    if (!desc) return kErrInvalidCall;
    desc->creator = "pl effect 1";
    desc->parameters = static_cast<uint32_t>(params_.size());
    desc->techniques = static_cast<uint32_t>(techniques_.size());
    // Counts distinct compiled entry points per stage, not uses. Two passes that share one vertex
    // shader and have different pixel shaders give 3.
    desc->functions = static_cast<uint32_t>(shaders_.size());
    return kOk;
  }
  Result GetDevice(IDevice** device) override {
    if (!device) return kErrInvalidCall;
    device_->AddRef();
    *device = device_;
    return kOk;
  }
  Result GetPool(IEffectPool** pool) override {
    // An effect without a pool succeeds and returns null.
    if (!pool) return kErrInvalidCall;
    *pool = pool_;
    if (pool_) pool_->AddRef();
    return kOk;
  }

  // ---- parameters
  FxHandle GetParameter(FxHandle parent, uint32_t index) override {
    // Parameters have no members or elements reachable by handle, so a nonzero parent finds
    // nothing. Zero is the failure value, which no valid handle can equal because kinds start at
    // 1.
    if (parent || index >= params_.size()) return 0;
    return Make(kParamHandle, index);
  }
  FxHandle GetParameterByName(FxHandle parent, const char* name) override {
    if (parent || !name) return 0;
    for (size_t i = 0; i < params_.size(); ++i)
      if (params_[i].decl->name == name) return Make(kParamHandle, static_cast<uint32_t>(i));
    return 0;
  }
  FxHandle GetParameterBySemantic(FxHandle parent, const char* semantic) override {
    if (parent || !semantic) return 0;
    for (size_t i = 0; i < params_.size(); ++i) {
      const FxDecl& d = *params_[i].decl;
      // Semantics match without regard to case, unlike names. The first parameter in declaration
      // order wins when several carry the same semantic.
      if (d.hasSemantic && strcasecmp(d.semantic.c_str(), semantic) == 0) return Make(kParamHandle, static_cast<uint32_t>(i));
    }
    return 0;
  }
  Result GetParameterDesc(FxHandle h, FxParameterDesc* desc) override {
    ParamRt* p = Value(h);
    if (!p || !desc) return kErrInvalidCall;
    const FxDecl& d = *p->decl;
    // The strings belong to the effect's parsed file. The caller must not free them or use them
    // after the effect is gone.
    desc->name = d.name.c_str();
    desc->semantic = d.hasSemantic ? d.semantic.c_str() : nullptr;
    desc->paramClass = d.paramClass;
    desc->type = d.type;
    desc->rows = d.rows;
    desc->columns = d.columns;
    desc->elements = d.elements;
    desc->annotations = static_cast<uint32_t>(d.annotations.size());
    desc->structMembers = 0;
    desc->flags = d.shared ? kFxParamShared : 0;
    desc->bytes = d.Bytes();
    return kOk;
  }
  FxHandle GetAnnotation(FxHandle object, uint32_t index) override {
    // The list holds indices into annotations_, so the position asked for is translated before the
    // handle is made. The position itself would name the wrong annotation for any object but the
    // first.
    const std::vector<uint32_t>* list = AnnotationsOf(object);
    if (!list || index >= list->size()) return 0;
    return Make(kAnnotationHandle, (*list)[index]);
  }
  FxHandle GetAnnotationByName(FxHandle object, const char* name) override {
    const std::vector<uint32_t>* list = AnnotationsOf(object);
    if (!list || !name) return 0;
    for (uint32_t a : *list)
      if (annotations_[a].decl->name == name) return Make(kAnnotationHandle, a);
    return 0;
  }

  // ---- techniques
  FxHandle GetTechnique(uint32_t index) override {
    return index < techniques_.size() ? Make(kTechniqueHandle, index) : 0;
  }
  FxHandle GetTechniqueByName(const char* name) override {
    if (!name) return 0;
    for (size_t i = 0; i < techniques_.size(); ++i)
      if (techniques_[i].decl->name == name) return Make(kTechniqueHandle, static_cast<uint32_t>(i));
    return 0;
  }
  Result GetTechniqueDesc(FxHandle h, FxTechniqueDesc* desc) override {
    TechRt* t = Technique(h);
    if (!t || !desc) return kErrInvalidCall;
    desc->name = t->decl->name.c_str();
    desc->passes = static_cast<uint32_t>(t->passes.size());
    desc->annotations = static_cast<uint32_t>(t->decl->annotations.size());
    return kOk;
  }
  FxHandle GetPass(FxHandle technique, uint32_t index) override {
    uint32_t ti;
    if (!Decode(technique, kTechniqueHandle, &ti) || ti >= techniques_.size()) return 0;
    if (index >= techniques_[ti].passes.size()) return 0;
    // A pass handle carries both numbers in its index: technique 2, pass 1 gives 0x00020001.
    // Pass() splits it the same way, which limits each number to 16 bits.
    return Make(kPassHandle, (ti << 16) | index);
  }
  FxHandle GetPassByName(FxHandle technique, const char* name) override {
    uint32_t ti;
    if (!name || !Decode(technique, kTechniqueHandle, &ti) || ti >= techniques_.size()) return 0;
    const auto& passes = techniques_[ti].passes;
    for (size_t i = 0; i < passes.size(); ++i)
      if (passes[i].decl->name == name) return Make(kPassHandle, (ti << 16) | static_cast<uint32_t>(i));
    return 0;
  }
  Result GetPassDesc(FxHandle h, FxPassDesc* desc) override {
    PassRt* p = Pass(h);
    if (!p || !desc) return kErrInvalidCall;
    desc->name = p->decl->name.c_str();
    desc->annotations = static_cast<uint32_t>(p->decl->annotations.size());
    desc->vertexShader = p->decl->vertexShader.empty() ? nullptr : p->decl->vertexShader.c_str();
    desc->pixelShader = p->decl->pixelShader.empty() ? nullptr : p->decl->pixelShader.c_str();
    return kOk;
  }
  Result SetTechnique(FxHandle h) override {
    uint32_t ti;
    // The technique is fixed between Begin and End. The saved states were collected for it, and
    // the open pass number indexes its passes.
    if (begun_ || !Decode(h, kTechniqueHandle, &ti) || ti >= techniques_.size()) return kErrInvalidCall;
    current_ = ti;
    return kOk;
  }
  FxHandle GetCurrentTechnique() override { return techniques_.empty() ? 0 : Make(kTechniqueHandle, current_); }
  // Checks only that the handle names a technique of this effect. The shaders were already
  // compiled in Build, and an effect whose shaders failed was not handed out.
  Result ValidateTechnique(FxHandle h) override { return Technique(h) ? kOk : kErrInvalidCall; }

  // ---- values
  Result SetValue(FxHandle h, const void* data, uint32_t bytes) override {
    // The setters look up with Param and the getters of numbers and strings with Value, which also
    // accepts annotations. This keeps annotations read-only.
    ParamRt* p = Param(h);
    if (!p || !data) return kErrInvalidCall;
    const FxDecl& d = *p->decl;
    if (d.IsNumeric()) {
      // A shorter write is accepted and leaves the remaining components as they were; a longer one
      // is refused.
      if (bytes > d.Bytes()) return kErrInvalidCall;
      // Copies raw words with no conversion, so the data must already be in the declared type. An
      // int parameter needs ints here, while SetFloat would convert.
      std::memcpy(p->store->words.data(), data, bytes);
      p->store->Touch();
      return kOk;
    }
    // For a texture the data is the pointer itself, not the object. The call then goes through
    // SetTexture for the reference counting.
    if ((d.IsTexture() || d.IsSampler()) && bytes == sizeof(void*)) {
      IBaseTexture* t;
      std::memcpy(&t, data, sizeof t);
      return SetTexture(h, t);
    }
    return kErrInvalidCall;
  }
  Result GetValue(FxHandle h, void* data, uint32_t bytes) override {
    ParamRt* p = Value(h);
    if (!p || !data) return kErrInvalidCall;
    const FxDecl& d = *p->decl;
    if (d.IsNumeric()) {
      // Copies no more than the value holds, so a larger buffer is allowed and its tail is left
      // untouched.
      std::memcpy(data, p->store->words.data(), std::min(bytes, d.Bytes()));
      return kOk;
    }
    if (bytes < sizeof(void*)) return kErrInvalidCall;
    if (d.type == FxParamType::String) {
      const char* text = p->store->text.c_str();
      // Hands out a pointer to the stored text, not a copy of it. For a parameter, a later
      // SetString can invalidate it.
      std::memcpy(data, &text, sizeof text);
      return kOk;
    }
    IBaseTexture* t = EffectiveTexture(*p);
    std::memcpy(data, &t, sizeof t);  // no reference is added
    return kOk;
  }
  Result SetBool(FxHandle h, bool value) override {
    // Booleans travel as ints with asBool set, so every write stores 0 or 1 in the parameter's own
    // type; true in a float parameter becomes 1.0f.
    int32_t v = value ? 1 : 0;
    return SetInts(h, &v, 1, true);
  }
  Result GetBool(FxHandle h, bool* value) override {
    int32_t v;
    if (!value) return kErrInvalidCall;
    Result r = GetInts(h, &v, 1, true);
    if (r == kOk) *value = v != 0;
    return r;
  }
  Result SetBoolArray(FxHandle h, const int32_t* values, uint32_t count) override {
    return SetInts(h, values, count, true);
  }
  Result GetBoolArray(FxHandle h, int32_t* values, uint32_t count) override { return GetInts(h, values, count, true); }
  Result SetInt(FxHandle h, int32_t value) override { return SetInts(h, &value, 1, false); }
  Result GetInt(FxHandle h, int32_t* value) override { return GetInts(h, value, 1, false); }
  Result SetIntArray(FxHandle h, const int32_t* values, uint32_t count) override {
    return SetInts(h, values, count, false);
  }
  Result GetIntArray(FxHandle h, int32_t* values, uint32_t count) override { return GetInts(h, values, count, false); }
  Result SetFloat(FxHandle h, float value) override { return SetFloats(h, &value, 1); }
  Result GetFloat(FxHandle h, float* value) override { return GetFloats(h, value, 1); }
  Result SetFloatArray(FxHandle h, const float* values, uint32_t count) override {
    return SetFloats(h, values, count);
  }
  Result GetFloatArray(FxHandle h, float* values, uint32_t count) override { return GetFloats(h, values, count); }
  Result SetVector(FxHandle h, const float value[4]) override { return SetVectors(h, value, 1); }
  Result GetVector(FxHandle h, float value[4]) override { return GetVectors(h, value, 1); }
  Result SetVectorArray(FxHandle h, const float* values, uint32_t count) override {
    return SetVectors(h, values, count);
  }
  Result GetVectorArray(FxHandle h, float* values, uint32_t count) override { return GetVectors(h, values, count); }
  Result SetMatrix(FxHandle h, const Matrix& value) override { return SetMatrices(h, &value, 1); }
  Result GetMatrix(FxHandle h, Matrix* value) override { return GetMatrices(h, value, 1); }
  Result SetMatrixArray(FxHandle h, const Matrix* values, uint32_t count) override {
    return SetMatrices(h, values, count);
  }
  Result GetMatrixArray(FxHandle h, Matrix* values, uint32_t count) override { return GetMatrices(h, values, count); }
  Result SetTexture(FxHandle h, IBaseTexture* texture) override {
    ParamRt* p = Param(h);
    if (!p || !(p->decl->IsTexture() || p->decl->IsSampler())) return kErrInvalidCall;
    // A sampler tied to a texture parameter passes the texture on to it. Every other sampler
    // reading that parameter then sees the new texture too.
    if (p->textureParam >= 0) p = &params_[static_cast<size_t>(p->textureParam)];
    // The new reference is taken before the old one is dropped. Setting the same texture again
    // could otherwise destroy it if this store held the last reference.
    if (texture) texture->AddRef();
    if (p->store->texture) p->store->texture->Release();
    p->store->texture = texture;
    p->store->Touch();
    return kOk;
  }
  Result GetTexture(FxHandle h, IBaseTexture** texture) override {
    ParamRt* p = Param(h);
    if (!p || !texture || !(p->decl->IsTexture() || p->decl->IsSampler())) return kErrInvalidCall;
    *texture = EffectiveTexture(*p);
    // The caller receives its own reference and must release it, unlike the pointer from GetValue.
    if (*texture) (*texture)->AddRef();
    return kOk;
  }
  Result SetString(FxHandle h, const char* text) override {
    ParamRt* p = Param(h);
    if (!p || !text || p->decl->type != FxParamType::String) return kErrInvalidCall;
    p->store->text = text;
    p->store->Touch();
    return kOk;
  }
  Result GetString(FxHandle h, const char** text) override {
    ParamRt* p = Value(h);
    if (!p || !text || p->decl->type != FxParamType::String) return kErrInvalidCall;
    *text = p->store->text.c_str();
    return kOk;
  }

  // ---- drawing
  Result Begin(uint32_t* passes, uint32_t flags) override {
    // Begin does not nest: a second call before End is refused, which also protects the saved
    // state from being overwritten by the effect's own.
    if (begun_ || techniques_.empty()) return kErrInvalidCall;
    begun_ = true;
    inPass_ = false;
    // The flags work by exclusion, so with flags of 0 everything is saved. Without the saving of
    // states, samplers and textures are not saved either.
    if (!(flags & kFxDoNotSaveState)) SaveStates(techniques_[current_], (flags & kFxDoNotSaveSamplerState) == 0);
    if (!(flags & kFxDoNotSaveShaderState)) SaveShaders();
    if (passes) *passes = static_cast<uint32_t>(techniques_[current_].passes.size());
    return kOk;
  }
  Result BeginPass(uint32_t pass) override {
    // Passes do not overlap; EndPass must come before the next BeginPass.
    if (!begun_ || inPass_ || pass >= techniques_[current_].passes.size()) return kErrInvalidCall;
    inPass_ = true;
    pass_ = pass;
    // Everything is sent again, whatever the versions say, because other passes or draws may have
    // overwritten the registers and bindings since this pass last ran.
    return ApplyPass(techniques_[current_].passes[pass], true);
  }
  Result CommitChanges() override {
    if (!inPass_) return kErrInvalidCall;
    // For values changed inside an open pass, before the next draw. Shaders, render states and
    // sampler states are left alone, and unchanged values are skipped.
    return ApplyPass(techniques_[current_].passes[pass_], false);
  }
  Result EndPass() override {
    if (!inPass_) return kErrInvalidCall;
    // Only closes the pass. What it set on the device stays in place until the next pass or End.
    inPass_ = false;
    return kOk;
  }
  Result End() override {
    if (!begun_) return kErrInvalidCall;
    // End also closes a pass that is still open. The restores then put back whatever Begin saved,
    // which is nothing when the flags excluded it.
    inPass_ = false;
    begun_ = false;
    RestoreStates();
    RestoreShaders();
    return kOk;
  }
  Result OnLostDevice() override { return kOk; }
  Result OnResetDevice() override { return kOk; }

 private:
  // Parameter 3 of the effect with tag 5 becomes 0x0100000500000003.
  FxHandle Make(HandleKind kind, uint32_t index) const {
    return static_cast<FxHandle>((static_cast<uint64_t>(kind) << 56) | (static_cast<uint64_t>(tag_) << 32) | index);
  }
  bool Decode(FxHandle h, HandleKind kind, uint32_t* index) const {
    uint64_t v = h;
    // A handle of another kind or another effect is rejected here. The range of the index is left
    // to the caller, as it depends on the kind.
    if ((v >> 56) != kind || ((v >> 32) & 0xFFFFFFu) != tag_) return false;
    *index = static_cast<uint32_t>(v);
    return true;
  }
  ParamRt* Param(FxHandle h) {
    uint32_t i;
    return Decode(h, kParamHandle, &i) && i < params_.size() ? &params_[i] : nullptr;
  }
  // A parameter or an annotation.
  ParamRt* Value(FxHandle h) {
    if (ParamRt* p = Param(h)) return p;
    uint32_t i;
    return Decode(h, kAnnotationHandle, &i) && i < annotations_.size() ? &annotations_[i] : nullptr;
  }
  TechRt* Technique(FxHandle h) {
    uint32_t i;
    return Decode(h, kTechniqueHandle, &i) && i < techniques_.size() ? &techniques_[i] : nullptr;
  }
  PassRt* Pass(FxHandle h) {
    uint32_t v;
    if (!Decode(h, kPassHandle, &v)) return nullptr;
    uint32_t t = v >> 16, p = v & 0xFFFF;
    if (t >= techniques_.size() || p >= techniques_[t].passes.size()) return nullptr;
    return &techniques_[t].passes[p];
  }
  const std::vector<uint32_t>* AnnotationsOf(FxHandle h) {
    if (ParamRt* p = Param(h)) return &p->decl->annotations;
    if (TechRt* t = Technique(h)) return &t->decl->annotations;
    if (PassRt* p = Pass(h)) return &p->decl->annotations;
    return nullptr;
  }
  // The texture a parameter stands for: a sampler tied to a texture parameter gives that
  // parameter's texture, anything else its own. The pointer is borrowed.
  IBaseTexture* EffectiveTexture(const ParamRt& p) const {
    if (p.textureParam >= 0) return params_[static_cast<size_t>(p.textureParam)].store->texture;
    return p.store->texture;
  }

  Result SetInts(FxHandle h, const int32_t* values, uint32_t count, bool asBool) {
    ParamRt* p = Param(h);
    // A null array is accepted only with a count of 0. A count below the number of components
    // writes the leading ones and keeps the rest.
    if (!p || !p->decl->IsNumeric() || (count && !values) || count > p->decl->Components()) return kErrInvalidCall;
    for (uint32_t i = 0; i < count; ++i) {
      int32_t v = values[i];
      // With asBool the input is reduced to 0 or 1 before the conversion, so 7 is stored as 1 and
      // not as 7 in an int or float parameter.
      PutComponentInt(*p->decl, *p->store, i, asBool ? (v != 0 ? 1 : 0) : v);
    }
    p->store->Touch();
    return kOk;
  }
  Result GetInts(FxHandle h, int32_t* values, uint32_t count, bool asBool) {
    ParamRt* p = Value(h);
    if (!p || !values || !p->decl->IsNumeric() || count > p->decl->Components()) return kErrInvalidCall;
    for (uint32_t i = 0; i < count; ++i) {
      int32_t v = GetComponentInt(*p->decl, *p->store, i);
      values[i] = asBool ? (v != 0 ? 1 : 0) : v;
    }
    return kOk;
  }
  Result SetFloats(FxHandle h, const float* values, uint32_t count) {
    ParamRt* p = Param(h);
    if (!p || !p->decl->IsNumeric() || (count && !values) || count > p->decl->Components()) return kErrInvalidCall;
    for (uint32_t i = 0; i < count; ++i) PutComponentFloat(*p->decl, *p->store, i, values[i]);
    p->store->Touch();
    return kOk;
  }
  Result GetFloats(FxHandle h, float* values, uint32_t count) {
    ParamRt* p = Value(h);
    if (!p || !values || !p->decl->IsNumeric() || count > p->decl->Components()) return kErrInvalidCall;
    for (uint32_t i = 0; i < count; ++i) values[i] = GetComponentFloat(*p->decl, *p->store, i);
    return kOk;
  }
  Result SetVectors(FxHandle h, const float* values, uint32_t count) {
    ParamRt* p = Param(h);
    if (!p || (count && !values)) return kErrInvalidCall;
    const FxDecl& d = *p->decl;
    // Matrices are refused because a four-float vector per element cannot describe their rows.
    if (!(d.paramClass == FxParamClass::Scalar || d.paramClass == FxParamClass::Vector)) return kErrInvalidCall;
    if (count > (d.elements ? d.elements : 1)) return kErrInvalidCall;
    uint32_t columns = std::min(d.columns, 4u);
    for (uint32_t e = 0; e < count; ++e)
      for (uint32_t c = 0; c < columns; ++c) PutComponentFloat(d, *p->store, e * d.columns + c, values[e * 4 + c]);
    p->store->Touch();
    return kOk;
  }
  Result GetVectors(FxHandle h, float* values, uint32_t count) {
    ParamRt* p = Value(h);
    if (!p || !values) return kErrInvalidCall;
    const FxDecl& d = *p->decl;
    if (!(d.paramClass == FxParamClass::Scalar || d.paramClass == FxParamClass::Vector)) return kErrInvalidCall;
    if (count > (d.elements ? d.elements : 1)) return kErrInvalidCall;
    for (uint32_t e = 0; e < count; ++e)
      for (uint32_t c = 0; c < 4; ++c)
        values[e * 4 + c] = c < d.columns ? GetComponentFloat(d, *p->store, e * d.columns + c) : 0.0f;
    return kOk;
  }
  Result SetMatrices(FxHandle h, const Matrix* values, uint32_t count) {
    ParamRt* p = Param(h);
    if (!p || (count && !values)) return kErrInvalidCall;
    const FxDecl& d = *p->decl;
    if (d.paramClass != FxParamClass::Matrix || count > (d.elements ? d.elements : 1)) return kErrInvalidCall;
    // The shortcut needs all four conditions: other types need conversion, and smaller matrices
    // are packed more tightly than the 4x4 source. A count of 0 goes on to the loop, which then
    // writes nothing.
    if (d.type == FxParamType::Float && d.rows == 4 && d.columns == 4 && count) {
      // Whole float4x4 elements are the words as given: one copy per draw
      // of a world matrix instead of sixteen conversions.
      static_assert(sizeof(Matrix) == 16 * sizeof(uint32_t));
      std::memcpy(&p->store->words[0], values, count * sizeof(Matrix));
      p->store->Touch();
      return kOk;
    }
    // Takes the upper left rows by columns part of each source matrix; the other entries are
    // ignored.
    for (uint32_t e = 0; e < count; ++e)
      for (uint32_t r = 0; r < d.rows; ++r)
        for (uint32_t c = 0; c < d.columns; ++c)
          PutComponentFloat(d, *p->store, (e * d.rows + r) * d.columns + c, values[e].m[r][c]);
    p->store->Touch();
    return kOk;
  }
  Result GetMatrices(FxHandle h, Matrix* values, uint32_t count) {
    ParamRt* p = Value(h);
    if (!p || !values) return kErrInvalidCall;
    const FxDecl& d = *p->decl;
    if (d.paramClass != FxParamClass::Matrix || count > (d.elements ? d.elements : 1)) return kErrInvalidCall;
    for (uint32_t e = 0; e < count; ++e) {
      // Entries outside the declared size keep what Matrix{} gives them, since the loop below
      // writes only the declared rows and columns.
      values[e] = Matrix{};
      for (uint32_t r = 0; r < d.rows; ++r)
        for (uint32_t c = 0; c < d.columns; ++c)
          values[e].m[r][c] = GetComponentFloat(d, *p->store, (e * d.rows + r) * d.columns + c);
    }
    return kOk;
  }

  // Sends one stage's constants. With full set, all of them go out; otherwise only those whose
  // value has a new version. The same test notices a shared parameter changed through another
  // effect, as both read the version in the pool slot.
  Result Upload(ShaderKind kind, std::vector<ConstUpload>& list, bool full) {
    for (ConstUpload& u : list) {
      ParamRt& p = params_[u.param];
      if (!full && p.store->version == u.sent) continue;
      RegisterImage(*p.decl, *p.store, &regs_);
      // Clamped on both sides. If a parameter fills 8 registers and the shader uses 5, only 5 are
      // sent, and the call never reads beyond the image.
      uint32_t count = std::min<uint32_t>(u.count, static_cast<uint32_t>(regs_.size() / 4));
      if (count) {
        Result r = kind == ShaderKind::Vertex ? device_->SetVertexShaderConstantF(u.reg, regs_.data(), count)
                                              : device_->SetPixelShaderConstantF(u.reg, regs_.data(), count);
        if (Failed(r)) return r;
      }
      // Recorded after the device has accepted the data, so a failed upload is tried again by the
      // next CommitChanges.
      u.sent = p.store->version;
    }
    return kOk;
  }

  Result ApplyPass(PassRt& pass, bool full) {
    // Shaders and render states are fixed by the declaration, so they cannot change between
    // BeginPass and CommitChanges. A pass without a shader for a stage binds null there.
    if (full) {
      if (Result r = device_->SetVertexShader(pass.vs); Failed(r)) return r;
      if (Result r = device_->SetPixelShader(pass.ps); Failed(r)) return r;
      for (const auto& [state, value] : pass.decl->states)
        if (Result r = device_->SetRenderState(state, value); Failed(r)) return r;
    }
    if (Result r = Upload(ShaderKind::Vertex, pass.vsConsts, full); Failed(r)) return r;
    if (Result r = Upload(ShaderKind::Pixel, pass.psConsts, full); Failed(r)) return r;
    for (SamplerBind& b : pass.samplers) {
      ParamRt& s = params_[b.param];
      // The texture parameter has its own version. Without it, a new texture set through that
      // parameter would go unnoticed, since the sampler's own version stays the same. Samplers
      // without one use 0 on both sides.
      uint64_t tv = s.textureParam >= 0 ? params_[static_cast<size_t>(s.textureParam)].store->version : 0;
      if (!full && s.store->version == b.sentSampler && tv == b.sentTexture) continue;
      if (Result r = device_->SetTexture(b.unit, EffectiveTexture(s)); Failed(r)) return r;
      // Sampler states come from the declaration and no setter changes them, so they are needed
      // only when the pass begins.
      if (full)
        for (const auto& [state, value] : s.decl->samplerStates)
          if (Result r = device_->SetSamplerState(b.unit, state, value); Failed(r)) return r;
      b.sentSampler = s.store->version;
      b.sentTexture = tv;
    }
    return kOk;
  }

  // Records the present device values of everything the technique can change, over all its passes,
  // before the first pass runs.
  void SaveStates(const TechRt& t, bool samplers) {
    // Sets remove duplicates, so a state used by three passes is read and restored once.
    std::set<uint32_t> states;
    std::set<uint32_t> units;
    std::set<std::pair<uint32_t, uint32_t>> samplerStates;
    for (const PassRt& p : t.passes) {
      for (const auto& s : p.decl->states) states.insert(static_cast<uint32_t>(s.first));
      if (!samplers) continue;
      for (const SamplerBind& b : p.samplers) {
        units.insert(b.unit);
        for (const auto& s : params_[b.param].decl->samplerStates)
          samplerStates.insert({b.unit, static_cast<uint32_t>(s.first)});
      }
    }
    for (uint32_t s : states) {
      uint32_t v = 0;
      // A state the device cannot report is left out, so RestoreStates does not write a made-up 0
      // for it.
      if (device_->GetRenderState(static_cast<RenderState>(s), &v) == kOk)
        savedStates_.emplace_back(static_cast<RenderState>(s), v);
    }
    for (const auto& [unit, s] : samplerStates) {
      uint32_t v = 0;
      if (device_->GetSamplerState(unit, static_cast<SamplerState>(s), &v) == kOk)
        savedSamplerStates_.push_back({unit, s, v});
    }
    for (uint32_t unit : units) {
      IBaseTexture* tex = nullptr;
      // The reference obtained here is kept until RestoreStates, so the texture survives even if
      // the caller drops it during the effect. A null texture is recorded as well, so that an
      // empty unit becomes empty again.
      if (device_->GetTexture(unit, &tex) == kOk) savedTextures_.emplace_back(unit, tex);
    }
  }
  void RestoreStates() {
    for (const auto& [state, value] : savedStates_) device_->SetRenderState(state, value);
    for (const auto& s : savedSamplerStates_) device_->SetSamplerState(s.unit, static_cast<SamplerState>(s.state), s.value);
    for (auto& [unit, tex] : savedTextures_) {
      // The texture is bound before the saved reference is released, so it is still alive when the
      // device receives it.
      device_->SetTexture(unit, tex);
      if (tex) tex->Release();
    }
    // Empty lists make a second call harmless, such as the one in the destructor after a normal
    // End.
    savedStates_.clear();
    savedSamplerStates_.clear();
    savedTextures_.clear();
  }

  // The caller's shaders are bound again at End, so a pass never leaves
  // its programs behind for draws that follow the effect.
  void SaveShaders() {
    DropSavedShaders();
    device_->GetVertexShader(&savedVertexShader_);
    device_->GetPixelShader(&savedPixelShader_);
    shadersSaved_ = true;
  }
  void RestoreShaders() {
    // A flag is needed because null is a valid saved shader. Testing the pointers would confuse
    // "nothing was bound" with "nothing was saved".
    if (!shadersSaved_) return;
    device_->SetVertexShader(savedVertexShader_);
    device_->SetPixelShader(savedPixelShader_);
    DropSavedShaders();
  }
  void DropSavedShaders() {
    if (savedVertexShader_) savedVertexShader_->Release();
    if (savedPixelShader_) savedPixelShader_->Release();
    savedVertexShader_ = nullptr;
    savedPixelShader_ = nullptr;
    shadersSaved_ = false;
  }

  Result Compile(ShaderKind kind, const std::string& source, const std::string& entry, CompiledShader** out,
                 std::string* error);
  Result BuildPlan(const IConstantTable* table, PassRt* pass, bool vertex, std::string* error);

  IDevice* device_;
  EffectPoolImpl* pool_;
  uint32_t tag_;
  // Owns all declarations. The decl pointers in the parameters, annotations, techniques and passes
  // refer into it.
  FxFile file_;
  std::vector<ParamRt> params_;
  std::vector<ParamRt> annotations_;
  std::vector<TechRt> techniques_;
  // Holds one reference to each shader and table until the effect is destroyed. Map entries keep
  // their address as others are added, so the pointers Compile hands out remain valid.
  std::map<std::string, CompiledShader> shaders_;  // "v:entry" / "p:entry"
  uint32_t current_ = 0;
  bool begun_ = false;
  bool inPass_ = false;
  uint32_t pass_ = 0;
  // Scratch space for Upload, kept as a member so that its memory is reused from one constant to
  // the next.
  std::vector<float> regs_;
  std::vector<std::pair<RenderState, uint32_t>> savedStates_;
  struct SavedSampler {
    uint32_t unit, state, value;
  };
  std::vector<SavedSampler> savedSamplerStates_;
  std::vector<std::pair<uint32_t, IBaseTexture*>> savedTextures_;
  IVertexShader* savedVertexShader_ = nullptr;
  IPixelShader* savedPixelShader_ = nullptr;
  bool shadersSaved_ = false;
};

// The message of a shader the device refused: the OpenGL compiler's log
// when the device is one of this layer's.
std::string ShaderFailure(IDevice* device, const void* code, size_t size) {
  auto* core = dynamic_cast<DeviceCore*>(device);
  ShaderCode parsed;
  // With a foreign device, or code that does not parse, there is no log to fetch and a general
  // message is returned.
  if (!core || !core->backend() || !ParseShaderCode(code, size, &parsed)) return "the device refused the shader";
  std::string message;
  if (parsed.kind == ShaderKind::Vertex) {
    // The shader object exists just to have the backend compile it once more and write its log
    // into message. It is released straight away and is not bound or kept.
    auto* s = new VertexShaderImpl(core, std::move(parsed));
    core->backend()->CreateShader(s, &message);
    s->Release();
  } else {
    auto* s = new PixelShaderImpl(core, std::move(parsed));
    core->backend()->CreateShader(s, &message);
    s->Release();
  }
  return message.empty() ? "the device refused the shader" : message;
}

Result EffectImpl::Compile(ShaderKind kind, const std::string& source, const std::string& entry,
                           CompiledShader** out, std::string* error) {
  // The entry name is a sufficient key because each stage has a single source text per effect. The
  // prefix separates a vertex and a pixel shader with the same entry name.
  std::string key = (kind == ShaderKind::Vertex ? "v:" : "p:") + entry;
  auto it = shaders_.find(key);
  if (it != shaders_.end()) {
    *out = &it->second;
    return kOk;
  }
  IBlob *code = nullptr, *errors = nullptr;
  IConstantTable* table = nullptr;
  Result r = CompileShader(source.c_str(), source.size(), entry.c_str(), kind == ShaderKind::Vertex ? "vs_3_0" : "ps_3_0",
                           0, &code, &errors, &table);
  if (Failed(r)) {
    *error = std::string(kind == ShaderKind::Vertex ? "vertex" : "pixel") + " shader '" + entry + "': " +
             (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "does not compile");
    SafeRelease(errors);
    return kErrFail;
  }
  SafeRelease(errors);
  CompiledShader c;
  // The table is kept beside the shader because BuildPlan reads it for every pass that uses the
  // shader, including those served from the cache.
  c.table = table;
  if (kind == ShaderKind::Vertex) {
    IVertexShader* vs = nullptr;
    r = device_->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &vs);
    c.shader = vs;
  } else {
    IPixelShader* ps = nullptr;
    r = device_->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &ps);
    c.shader = ps;
  }
  if (Failed(r)) {
    *error = std::string(kind == ShaderKind::Vertex ? "vertex" : "pixel") + " shader '" + entry +
             "': " + ShaderFailure(device_, code->GetBufferPointer(), code->GetBufferSize());
    code->Release();
    table->Release();
    return kErrFail;
  }
  code->Release();
  *out = &(shaders_[key] = c);
  return kOk;
}

// Matches the constants of one compiled shader with the effect's parameters by name and appends
// them to the pass's lists. It runs once per stage, and ApplyPass later follows the lists without
// any lookup by name.
Result EffectImpl::BuildPlan(const IConstantTable* constTable, PassRt* pass, bool vertex, std::string* error) {
  auto* table = const_cast<IConstantTable*>(constTable);
  for (uint32_t i = 0; i < table->GetConstantCount(); ++i) {
    ConstantDesc cd;
    if (table->GetConstantDesc(table->GetConstant(i), &cd) != kOk) continue;
    uint32_t param = UINT32_MAX;
    for (size_t k = 0; k < params_.size(); ++k)
      if (params_[k].decl->name == cd.name) param = static_cast<uint32_t>(k);
    // A uniform declared directly in the shader code has no parameter to supply its value, so the
    // build fails instead of leaving it unset.
    if (param == UINT32_MAX) {
      *error = std::string("shader constant '") + cd.name + "' is no effect parameter";
      return kErrFail;
    }
    if (cd.registerSet == RegisterSet::Sampler) {
      bool known = false;
      // The unit may already be listed from the other stage. Since both stages declare the
      // samplers in the same order, the same unit means the same sampler, and one binding serves
      // both.
      for (const SamplerBind& b : pass->samplers) known = known || b.unit == cd.registerIndex;
      if (!known) pass->samplers.push_back({param, cd.registerIndex, 0, 0});
    } else {
      (vertex ? pass->vsConsts : pass->psConsts).push_back({param, cd.registerIndex, cd.registerCount, 0});
    }
  }
  return kOk;
}

// Turns the parsed file into a usable effect in four steps: values, identifier sets, one source
// text per stage, then techniques. The order matters, as BuildPlan looks up params_ and the
// shaders need the finished sources. On failure the effect is left partly built and the caller is
// expected to release it.
Result EffectImpl::Build(FxFile file, const FxMacro* macros, std::string* error) {
  // Moved in before any pointer is taken, because everything below points into file_.
  file_ = std::move(file);
  // Values: parameters (shared ones in the pool) and annotations.
  params_ = std::vector<ParamRt>(file_.parameters.size());
  for (size_t i = 0; i < params_.size(); ++i) {
    ParamRt& p = params_[i];
    p.decl = &file_.parameters[i];
    p.own.Init(*p.decl);
    if (p.decl->shared && pool_) {
      // Fails when the pool already has the name with another type. Without a pool, a parameter
      // marked shared simply keeps its own value.
      PoolSlot* slot = pool_->Acquire(*p.decl, error);
      if (!slot) return kErrFail;
      p.store = &slot->value;
    }
    if (p.decl->IsSampler() && !p.decl->samplerTexture.empty())
      for (size_t k = 0; k < file_.parameters.size(); ++k)
        if (file_.parameters[k].name == p.decl->samplerTexture) p.textureParam = static_cast<int>(k);
  }
  annotations_ = std::vector<ParamRt>(file_.annotations.size());
  for (size_t i = 0; i < annotations_.size(); ++i) {
    annotations_[i].decl = &file_.annotations[i];
    annotations_[i].own.Init(file_.annotations[i]);
  }

  // The GLSL of each stage: macros, the parameters the stage's code names
  // as uniforms, every sampler any stage names (in one order, so that both
  // stages agree on the sampler units), then the code blocks.
  std::string defines;
  // The list ends at an entry with a null name. A null definition becomes an empty one.
  for (const FxMacro* m = macros; m && m->name; ++m) {
    std::string name = m->name, value = m->definition ? m->definition : "";
    // Each macro must fit on one #define line. Spaces or parentheses in the name would shift part
    // of it into the definition or make it a function-like macro, and a line break in the value
    // would start a new line of code.
    if (name.empty() || name.find_first_of(" \t\r\n()") != std::string::npos || value.find('\n') != std::string::npos) {
      *error = "bad macro '" + name + "'";
      return kErrInvalidCall;
    }
    defines += "#define " + name + " " + value + "\n";
  }
  std::vector<std::string_view> ids;
  // std::less<> allows a lookup by string_view, so add builds a string only for identifiers it has
  // not seen yet.
  std::set<std::string, std::less<>> stageIds[2], allIds;
  auto add = [](std::set<std::string, std::less<>>& set, std::string_view id) {
    if (set.find(id) == set.end()) set.emplace(id);
  };
  for (const FxCodeBlock& b : file_.code) {
    GlslIdentifiers(b.text, &ids);
    for (std::string_view id : ids) {
      add(allIds, id);
      // Common blocks pass both tests and count for both stages.
      if (b.stage != FxStage::Pixel) add(stageIds[0], id);
      if (b.stage != FxStage::Vertex) add(stageIds[1], id);
    }
  }
  // Macro definitions may name parameters too.
  GlslIdentifiers(defines, &ids);
  // The defines go into both sources, so the names in them count for both stages.
  for (std::string_view id : ids) {
    add(allIds, id);
    add(stageIds[0], id);
    add(stageIds[1], id);
  }
  std::string source[2];
  for (int s = 0; s < 2; ++s) {
    std::string& src = source[s];
    src = defines;
    for (const FxDecl& d : file_.parameters)
      if (d.IsNumeric() && stageIds[s].count(d.name)) {
        src += "uniform " + GlslType(d) + " " + d.name;
        if (d.elements) src += "[" + std::to_string(d.elements) + "]";
        src += ";\n";
      }
    for (const FxDecl& d : file_.parameters)
      if (d.IsSampler() && allIds.count(d.name)) src += "uniform " + GlslType(d) + " " + d.name + ";\n";
    for (const FxCodeBlock& b : file_.code)
      if (b.stage == FxStage::Common || b.stage == (s == 0 ? FxStage::Vertex : FxStage::Pixel))
        src += "#line " + std::to_string(b.line) + "\n" + b.text + "\n";
  }

  // Techniques and passes with their shaders and upload plans.
  techniques_ = std::vector<TechRt>(file_.techniques.size());
  for (size_t t = 0; t < techniques_.size(); ++t) {
    TechRt& tech = techniques_[t];
    tech.decl = &file_.techniques[t];
    tech.passes = std::vector<PassRt>(tech.decl->passes.size());
    for (size_t p = 0; p < tech.passes.size(); ++p) {
      PassRt& pass = tech.passes[p];
      pass.decl = &tech.decl->passes[p];
      // Prefixed to compile errors, so that a message shows which technique and pass asked for the
      // shader.
      std::string where = "technique '" + tech.decl->name + "', pass " + std::to_string(p) + ": ";
      CompiledShader* c = nullptr;
      if (!pass.decl->vertexShader.empty()) {
        if (Result r = Compile(ShaderKind::Vertex, source[0], pass.decl->vertexShader, &c, error); Failed(r)) {
          *error = where + *error;
          return r;
        }
        pass.vs = static_cast<IVertexShader*>(c->shader);
        if (Result r = BuildPlan(c->table, &pass, true, error); Failed(r)) return r;
      }
      if (!pass.decl->pixelShader.empty()) {
        if (Result r = Compile(ShaderKind::Pixel, source[1], pass.decl->pixelShader, &c, error); Failed(r)) {
          *error = where + *error;
          return r;
        }
        pass.ps = static_cast<IPixelShader*>(c->shader);
        if (Result r = BuildPlan(c->table, &pass, false, error); Failed(r)) return r;
      }
    }
  }
  return kOk;
}

IBlob* MessageBlob(const std::string& text) {
  IBlob* blob = nullptr;
  // The size includes the terminating zero, so the blob's buffer can be read as a C string.
  CreateBlob(text.c_str(), text.size() + 1, &blob);
  return blob;
}

}  // namespace

}  // namespace pl::gfx::detail

namespace pl::gfx {

using namespace detail;

Result CreateEffectPool(IEffectPool** pool) {
  if (!pool) return kErrInvalidCall;
  *pool = new EffectPoolImpl();
  return kOk;
}

Result CreateEffect(IDevice* device, const void* data, size_t size, const FxMacro* macros, void* include,
                    uint32_t flags, IEffectPool* pool, IEffect** effect, IBlob** errors) {
  // The outputs are cleared before the arguments are checked, so the caller finds null in them
  // after any failure.
  if (effect) *effect = nullptr;
  if (errors) *errors = nullptr;
  // Includes and flags are not supported: anything but null and 0 is refused and not silently
  // ignored.
  if (!device || !data || !size || !effect || include || flags) return kErrInvalidCall;
  EffectPoolImpl* poolImpl = nullptr;
  if (pool) {
    // The effect needs the concrete pool class for Acquire, so a pool implemented elsewhere is
    // rejected.
    poolImpl = dynamic_cast<EffectPoolImpl*>(pool);
    if (!poolImpl) return kErrInvalidCall;
  }
  FxFile file;
  std::string error;
  if (!ParseEffectFile(static_cast<const char*>(data), size, &file, &error)) {
    if (errors) *errors = MessageBlob(error);
    return kErrInvalidData;
  }
  auto* e = new EffectImpl(device, poolImpl);
  Result r = e->Build(std::move(file), macros, &error);
  if (Failed(r)) {
    // The destructor copes with a partly built effect and releases the shaders compiled so far,
    // along with the device and pool references.
    e->Release();
    if (errors) *errors = MessageBlob(error);
    return r;
  }
  *effect = e;
  return kOk;
}

// Checks the syntax of an effect file without a device. It only parses, so errors in the GLSL code
// that the parser does not look at appear first in CreateEffect.
Result CheckEffectFile(const void* data, size_t size, IBlob** errors) {
  if (errors) *errors = nullptr;
  FxFile file;
  std::string error;
  if (!data || !size || !ParseEffectFile(static_cast<const char*>(data), size, &file, &error)) {
    // Missing data fails before the parser runs and leaves error empty, which is where the fixed
    // text is used.
    if (errors) *errors = MessageBlob(error.empty() ? "no data" : error);
    return kErrInvalidData;
  }
  return kOk;
}

}  // namespace pl::gfx
