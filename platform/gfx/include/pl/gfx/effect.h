// Effects of the graphics device layer: techniques, passes and named
// parameters over GLSL shaders.
//
// An effect is created from an effect file held in memory (the text format
// described in data/Media/Shaders/README.md): top-level parameters with
// types, defaults, annotations and the "shared" flag; techniques made of
// passes, each pass setting render states and naming a vertex and a pixel
// entry point of the file's GLSL code. The layer compiles every pass's
// shaders on the device when the effect is created, so a GLSL error makes the
// creation fail with the compiler's message.
//
// Parameters keep their values in the effect. A value reaches the device
// when a pass begins (every parameter the pass's shaders read) and, inside a
// pass, at CommitChanges (the parameters changed since). Textures are bound
// through the sampler parameters that name them (or that are given a texture
// directly), at the sampler units the shaders assign.
//
// Parameters declared "shared" live in the effect pool the effect was
// created with: every effect of one pool reads and writes the same value
// under that name (the types must agree). Without a pool they are ordinary
// parameters that still report the shared flag.
//
// Handles (FxHandle) are opaque, non-zero for an existing object and valid
// only with the effect that issued them; 0 means "none". Calls that get an
// unknown or unsuitable handle answer kErrInvalidCall.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pl/export.h"
#include "pl/gfx/device.h"
#include "pl/gfx/shader.h"
#include "pl/gfx/types.h"

namespace pl::gfx {

using FxHandle = uintptr_t;

enum class FxParamClass : uint32_t { Scalar = 0, Vector = 1, Matrix = 2, Object = 4 };

enum class FxParamType : uint32_t {
  Void = 0,
  Bool = 1,
  Int = 2,
  Float = 3,
  String = 4,
  Texture = 5,
  Texture2D = 7,
  Texture3D = 8,
  TextureCube = 9,
  Sampler = 10,
  Sampler2D = 12,
  Sampler3D = 13,
  SamplerCube = 14,
};

// Parameter flags.
constexpr uint32_t kFxParamShared = 0x1;

// Begin flags: by default Begin saves every render state, sampler state and
// texture binding the technique's passes change, and the bound vertex and
// pixel shaders; End restores them.
constexpr uint32_t kFxDoNotSaveState = 0x1;
constexpr uint32_t kFxDoNotSaveShaderState = 0x2;
constexpr uint32_t kFxDoNotSaveSamplerState = 0x4;

struct FxEffectDesc {
  const char* creator;  // "pl effect <version>"
  uint32_t parameters;  // top-level parameters
  uint32_t techniques;
  uint32_t functions;   // GLSL entry points the passes use
};

struct FxParameterDesc {
  const char* name;
  const char* semantic;  // null when none was written
  FxParamClass paramClass;
  FxParamType type;
  uint32_t rows;      // 1 for scalars and vectors
  uint32_t columns;   // components of a vector, columns of a matrix
  uint32_t elements;  // 0 when not an array
  uint32_t annotations;
  uint32_t structMembers;  // always 0
  uint32_t flags;          // kFxParamShared
  // Bytes of the value: 4 per component, times the elements; the size of a
  // pointer for textures, samplers and strings.
  uint32_t bytes;
};

struct FxTechniqueDesc {
  const char* name;
  uint32_t passes;
  uint32_t annotations;
};

struct FxPassDesc {
  const char* name;  // "" when the pass is unnamed
  uint32_t annotations;
  const char* vertexShader;  // entry point, null when the pass has none
  const char* pixelShader;
};

// Preprocessor definitions handed to the GLSL code; a list ends with a
// {null, null} entry.
struct FxMacro {
  const char* name;
  const char* definition;
};

class PL_API IEffectPool : public IObject {};

class PL_API IEffect : public IObject {
 public:
  virtual Result GetDesc(FxEffectDesc* desc) = 0;
  virtual Result GetDevice(IDevice** device) = 0;      // adds a reference
  virtual Result GetPool(IEffectPool** pool) = 0;      // adds a reference; null without a pool

  // ---- parameters and annotations. Parameters are top-level only: parent
  // must be 0.
  virtual FxHandle GetParameter(FxHandle parent, uint32_t index) = 0;
  virtual FxHandle GetParameterByName(FxHandle parent, const char* name) = 0;
  virtual FxHandle GetParameterBySemantic(FxHandle parent, const char* semantic) = 0;
  // Parameter and annotation handles.
  virtual Result GetParameterDesc(FxHandle handle, FxParameterDesc* desc) = 0;
  // object: a parameter, technique or pass.
  virtual FxHandle GetAnnotation(FxHandle object, uint32_t index) = 0;
  virtual FxHandle GetAnnotationByName(FxHandle object, const char* name) = 0;

  // ---- techniques and passes
  virtual FxHandle GetTechnique(uint32_t index) = 0;
  virtual FxHandle GetTechniqueByName(const char* name) = 0;
  virtual Result GetTechniqueDesc(FxHandle technique, FxTechniqueDesc* desc) = 0;
  virtual FxHandle GetPass(FxHandle technique, uint32_t index) = 0;
  virtual FxHandle GetPassByName(FxHandle technique, const char* name) = 0;
  virtual Result GetPassDesc(FxHandle pass, FxPassDesc* desc) = 0;
  // Not while the effect is begun. The first technique is current after
  // creation.
  virtual Result SetTechnique(FxHandle technique) = 0;
  virtual FxHandle GetCurrentTechnique() = 0;
  virtual Result ValidateTechnique(FxHandle technique) = 0;

  // ---- values. The typed setters convert to the parameter's type (bool,
  // int, float); a vector setter fills the parameter's columns, a matrix
  // setter its rows and columns; the array forms fill elements in order and
  // refuse more elements than the parameter holds. Getters work on
  // annotations too; setters only on parameters.
  virtual Result SetValue(FxHandle handle, const void* data, uint32_t bytes) = 0;
  virtual Result GetValue(FxHandle handle, void* data, uint32_t bytes) = 0;
  virtual Result SetBool(FxHandle handle, bool value) = 0;
  virtual Result GetBool(FxHandle handle, bool* value) = 0;
  virtual Result SetBoolArray(FxHandle handle, const int32_t* values, uint32_t count) = 0;
  virtual Result GetBoolArray(FxHandle handle, int32_t* values, uint32_t count) = 0;
  virtual Result SetInt(FxHandle handle, int32_t value) = 0;
  virtual Result GetInt(FxHandle handle, int32_t* value) = 0;
  virtual Result SetIntArray(FxHandle handle, const int32_t* values, uint32_t count) = 0;
  virtual Result GetIntArray(FxHandle handle, int32_t* values, uint32_t count) = 0;
  virtual Result SetFloat(FxHandle handle, float value) = 0;
  virtual Result GetFloat(FxHandle handle, float* value) = 0;
  virtual Result SetFloatArray(FxHandle handle, const float* values, uint32_t count) = 0;
  virtual Result GetFloatArray(FxHandle handle, float* values, uint32_t count) = 0;
  virtual Result SetVector(FxHandle handle, const float value[4]) = 0;
  virtual Result GetVector(FxHandle handle, float value[4]) = 0;
  virtual Result SetVectorArray(FxHandle handle, const float* values, uint32_t count) = 0;  // 4 floats each
  virtual Result GetVectorArray(FxHandle handle, float* values, uint32_t count) = 0;
  virtual Result SetMatrix(FxHandle handle, const Matrix& value) = 0;
  virtual Result GetMatrix(FxHandle handle, Matrix* value) = 0;
  virtual Result SetMatrixArray(FxHandle handle, const Matrix* values, uint32_t count) = 0;
  virtual Result GetMatrixArray(FxHandle handle, Matrix* values, uint32_t count) = 0;
  // Texture and sampler parameters; the effect holds a reference to the
  // texture. GetTexture adds a reference for the caller.
  virtual Result SetTexture(FxHandle handle, IBaseTexture* texture) = 0;
  virtual Result GetTexture(FxHandle handle, IBaseTexture** texture) = 0;
  virtual Result SetString(FxHandle handle, const char* text) = 0;
  // The text stays valid while the effect lives and the string is not set.
  virtual Result GetString(FxHandle handle, const char** text) = 0;

  // ---- drawing
  virtual Result Begin(uint32_t* passes, uint32_t flags) = 0;
  virtual Result BeginPass(uint32_t pass) = 0;
  virtual Result CommitChanges() = 0;
  virtual Result EndPass() = 0;
  virtual Result End() = 0;

  // ---- device events: the effect keeps nothing in the default pool; after
  // a reset every value is sent again at the next pass.
  virtual Result OnLostDevice() = 0;
  virtual Result OnResetDevice() = 0;
};

PL_API Result CreateEffectPool(IEffectPool** pool);

// Creates an effect from an effect file in memory. macros may be null; an
// include handler is not supported (pass null). flags must be 0. Answers
// kErrInvalidCall for bad arguments, kErrInvalidData for a file that is not
// a well-formed effect (errors gets the message), kErrFail when a shader
// does not compile or a shared parameter disagrees with the pool's.
PL_API Result CreateEffect(IDevice* device, const void* data, size_t size, const FxMacro* macros, void* include,
                           uint32_t flags, IEffectPool* pool, IEffect** effect, IBlob** errors);

// Checks an effect file without a device: kOk, or kErrInvalidData with the
// message. The GLSL code itself is not compiled.
PL_API Result CheckEffectFile(const void* data, size_t size, IBlob** errors);

}  // namespace pl::gfx
