// The effect file reader: what an effect file declares, before anything is
// created on a device. Internal to the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pl/gfx/effect.h"

namespace pl::gfx::detail {

// Limits that keep a malformed or hostile file from asking for unbounded work.
constexpr uint32_t kFxMaxParameters = 4096;
constexpr uint32_t kFxMaxTechniques = 1024;
constexpr uint32_t kFxMaxPasses = 64;
constexpr uint32_t kFxMaxAnnotations = 256;  // per object
constexpr uint32_t kFxMaxElements = 1024;
constexpr uint32_t kFxMaxNameLength = 255;
constexpr uint32_t kFxFormatVersion = 1;

// A parameter or an annotation as declared.
struct FxDecl {
  std::string name;
  std::string semantic;
  bool hasSemantic = false;
  FxParamClass paramClass = FxParamClass::Scalar;
  FxParamType type = FxParamType::Void;
  uint32_t rows = 1, columns = 1;
  uint32_t elements = 0;  // 0: not an array
  bool shared = false;
  std::vector<uint32_t> annotations;  // indices into FxFile::annotations
  // Numeric value: one 32-bit word per component (float bits, int32, or 0/1
  // for bool), elements first, then rows, then columns.
  std::vector<uint32_t> words;
  std::string text;  // string value
  // Samplers: the texture parameter named by "Texture" (empty when none)
  // and the sampler states written.
  std::string samplerTexture;
  std::vector<std::pair<SamplerState, uint32_t>> samplerStates;
  int line = 0;

  uint32_t Components() const { return rows * columns * (elements ? elements : 1); }
  bool IsNumeric() const { return paramClass != FxParamClass::Object; }
  bool IsTexture() const {
    return type == FxParamType::Texture || type == FxParamType::Texture2D || type == FxParamType::Texture3D ||
           type == FxParamType::TextureCube;
  }
  bool IsSampler() const {
    return type == FxParamType::Sampler || type == FxParamType::Sampler2D || type == FxParamType::Sampler3D ||
           type == FxParamType::SamplerCube;
  }
  uint32_t Bytes() const {
    if (IsNumeric()) return 4 * Components();
    return static_cast<uint32_t>(sizeof(void*));
  }
};

struct FxPassDecl {
  std::string name;
  std::vector<uint32_t> annotations;
  std::vector<std::pair<RenderState, uint32_t>> states;
  std::string vertexShader;  // entry point; empty: none
  std::string pixelShader;
  int line = 0;
};

struct FxTechniqueDecl {
  std::string name;
  std::vector<uint32_t> annotations;
  std::vector<FxPassDecl> passes;
  int line = 0;
};

enum class FxStage : uint32_t { Common = 0, Vertex = 1, Pixel = 2 };

struct FxCodeBlock {
  FxStage stage;
  std::string text;
  int line;  // line of the block's first character
};

struct FxFile {
  uint32_t version = 0;
  std::vector<FxDecl> parameters;
  std::vector<FxDecl> annotations;
  std::vector<FxTechniqueDecl> techniques;
  std::vector<FxCodeBlock> code;
};

// Reads an effect file. false with a message ("line N: ...") when it is not
// well formed. Checks names, types, values, references between parameters
// and that every entry point a pass names is defined in the code of its
// stage.
bool ParseEffectFile(const char* data, size_t size, FxFile* out, std::string* error);

// The identifiers of a GLSL text (comments and preprocessor lines skipped),
// each a view into the text.
void GlslIdentifiers(const std::string& text, std::vector<std::string_view>* out);
// The names of the functions the GLSL text defines (`void <name>(`).
std::set<std::string> GlslFunctions(const std::string& text);

}  // namespace pl::gfx::detail
