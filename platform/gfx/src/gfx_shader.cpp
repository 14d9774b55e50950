// Shader packing, the uniform reader and the constant tables.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "device_core.h"

namespace pl::gfx::detail {

namespace {

// Shader code is laid out as magic, version, kind, entry length, entry name, source length,
// source. Numbers are 32 bits, lowest byte first. CompileShader writes this and ParseShaderCode
// reads it, so the two must change together, along with kCodeVersion.
constexpr char kMagic[4] = {'P', 'L', 'S', 'H'};
constexpr uint32_t kCodeVersion = 1;

// Holds its own copy of the data, so the caller's buffer may go away. The pointer it returns lasts
// as long as the blob.
class BlobImpl final : public Counted<IBlob> {
 public:
  BlobImpl(const void* data, size_t size) : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}
  const void* GetBufferPointer() override { return bytes_.data(); }
  size_t GetBufferSize() override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// size < 4 is tested first because size - 4 would wrap. On false neither *pos nor *v is changed.
bool GetU32(const uint8_t* p, size_t size, size_t* pos, uint32_t* v) {
  if (size < 4 || *pos > size - 4) return false;
  *v = static_cast<uint32_t>(p[*pos]) | (static_cast<uint32_t>(p[*pos + 1]) << 8) |
       (static_cast<uint32_t>(p[*pos + 2]) << 16) | (static_cast<uint32_t>(p[*pos + 3]) << 24);
  *pos += 4;
  return true;
}

// ---- a small GLSL tokenizer: identifiers, numbers and single characters,
// each a view into the source
struct Token {
  enum Kind { Ident, Number, Punct } kind;
  // Valid only while the tokenized string lives unchanged; names that outlast it must be copied.
  std::string_view text;
};

// Comments, white space and preprocessor lines leave no token. Because directives are skipped
// rather than obeyed, the text between #if and #endif is tokenized whatever the condition says.
std::vector<Token> Tokenize(const std::string& src) {
  std::vector<Token> out;
  out.reserve(src.size() / 4 + 16);
  size_t i = 0, n = src.size();
  // True until the line's first token, so a '#' after blanks still starts a directive.
  bool lineStart = true;
  while (i < n) {
    char c = src[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      while (i < n && src[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      size_t e = src.find("*/", i + 2);
      // An unclosed comment swallows the rest of the source.
      i = e == std::string::npos ? n : e + 2;
      continue;
    }
    if (c == '#' && lineStart) {  // preprocessor lines are skipped whole
      while (i < n && src[i] != '\n') {
        // A backslash before the newline continues the directive, so that newline is stepped over
        // and the next line is skipped too.
        if (src[i] == '\\' && i + 1 < n && src[i + 1] == '\n') ++i;
        ++i;
      }
      continue;
    }
    lineStart = false;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t s = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '_')) ++i;
      out.push_back({Token::Ident, std::string_view(src).substr(s, i - s)});
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(src[i + 1])))) {
      size_t s = i;
      // Letters are accepted for suffixes and exponents, and a sign only right after e or E, so
      // 1.0e-5f is one token. The first character is a digit or a dot, so src[i - 1] lies within
      // the token when a sign is tested.
      while (i < n && (std::isalnum(static_cast<unsigned char>(src[i])) || src[i] == '.' ||
                       ((src[i] == '+' || src[i] == '-') && (src[i - 1] == 'e' || src[i - 1] == 'E'))))
        ++i;
      out.push_back({Token::Number, std::string_view(src).substr(s, i - s)});
      continue;
    }
    out.push_back({Token::Punct, std::string_view(src).substr(i, 1)});
    ++i;
  }
  return out;
}

struct TypeInfo {
  const char* name;
  ConstantType type;
  RegisterSet set;
  uint32_t rows, columns;
};
// rows is the number of registers one element takes, and columns the floats used in each. Integers
// and booleans sit in float registers as well; samplers are numbered in a set of their own.
constexpr TypeInfo kTypes[] = {
    {"float", ConstantType::Float, RegisterSet::Float4, 1, 1},
    {"vec2", ConstantType::Float, RegisterSet::Float4, 1, 2},
    {"vec3", ConstantType::Float, RegisterSet::Float4, 1, 3},
    {"vec4", ConstantType::Float, RegisterSet::Float4, 1, 4},
    {"int", ConstantType::Int, RegisterSet::Float4, 1, 1},
    {"ivec2", ConstantType::Int, RegisterSet::Float4, 1, 2},
    {"ivec3", ConstantType::Int, RegisterSet::Float4, 1, 3},
    {"ivec4", ConstantType::Int, RegisterSet::Float4, 1, 4},
    {"bool", ConstantType::Bool, RegisterSet::Float4, 1, 1},
    {"bvec2", ConstantType::Bool, RegisterSet::Float4, 1, 2},
    {"bvec3", ConstantType::Bool, RegisterSet::Float4, 1, 3},
    {"bvec4", ConstantType::Bool, RegisterSet::Float4, 1, 4},
    {"mat2", ConstantType::Float, RegisterSet::Float4, 2, 2},
    {"mat3", ConstantType::Float, RegisterSet::Float4, 3, 3},
    {"mat4", ConstantType::Float, RegisterSet::Float4, 4, 4},
    {"sampler2D", ConstantType::Sampler2D, RegisterSet::Sampler, 1, 1},
    {"sampler2DShadow", ConstantType::Sampler2D, RegisterSet::Sampler, 1, 1},
    {"samplerCube", ConstantType::SamplerCube, RegisterSet::Sampler, 1, 1},
    {"sampler3D", ConstantType::Sampler3D, RegisterSet::Sampler, 1, 1},
};

// Null for a type outside the table, which makes ReadUniforms fail.
const TypeInfo* FindType(std::string_view name) {
  for (const auto& t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

bool IsQualifier(std::string_view s) {
  return s == "lowp" || s == "mediump" || s == "highp" || s == "flat" || s == "smooth";
}

// Fills the registers of one uniform from the numbers of its initializer.
void FillDefaults(UniformInfo* u, const std::vector<float>& nums, bool constructorWithOneValue) {
  // Relies on registerCount being set. Registers the initializer does not reach stay zero, so a
  // uniform without one defaults to zeros.
  u->defaults.assign(static_cast<size_t>(u->registerCount) * 4, 0.0f);
  if (u->set != RegisterSet::Float4 || nums.empty()) return;
  uint32_t perElement = u->rows * u->columns;
  // One value in a constructor spreads as GLSL has it: vec3(0.5) fills the three columns, while
  // mat4(1.0) sets only the diagonal.
  if (constructorWithOneValue && nums.size() == 1) {
    for (uint32_t e = 0; e < u->elements; ++e)
      for (uint32_t r = 0; r < u->rows; ++r)
        for (uint32_t c = 0; c < u->columns; ++c)
          if (u->rows == 1 || r == c) u->defaults[(e * u->rows + r) * 4 + c] = nums[0];
    return;
  }
  // GLSL constructors list matrices column by column; registers hold rows.
  size_t k = 0;
  for (uint32_t e = 0; e < u->elements && k < nums.size(); ++e)
    for (uint32_t i = 0; i < perElement && k < nums.size(); ++i, ++k) {
      uint32_t r, c;
      if (u->rows > 1) {
        // The matrix types are square, so dividing by rows gives the column. mat2(1, 2, 3, 4) puts
        // 2 at row 1, column 0, and the registers become {1, 3} and {2, 4}.
        c = i / u->rows;
        r = i % u->rows;
      } else {
        r = 0;
        c = i;
      }
      u->defaults[(e * u->rows + r) * 4 + c] = nums[k];
    }
}

// Scans for uniform declarations outside braces and hands out registers in the order they appear,
// so reordering them in a source moves their registers. On false, *out may hold the uniforms read
// so far; error may be null.
bool ReadUniforms(const std::vector<Token>& t, std::vector<UniformInfo>* out, std::string* error) {
  out->clear();
  uint32_t nextRegister = 0, nextSampler = 0;
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == Token::Punct) {
      if (t[i].text == "{") ++depth;
      if (t[i].text == "}") --depth;
      continue;
    }
    if (depth != 0 || t[i].text != "uniform") continue;
    size_t j = i + 1;
    while (j < t.size()) {
      // Steps over layout(...) and precision or interpolation words standing between uniform and
      // the type.
      if (t[j].text == "layout" && j + 1 < t.size() && t[j + 1].text == "(") {
        while (j < t.size() && t[j].text != ")") ++j;
        ++j;
      } else if (IsQualifier(t[j].text)) {
        ++j;
      } else {
        break;
      }
    }
    if (j >= t.size()) break;
    // A uniform block ends here as well: its name is not a known type, so the whole source is
    // refused.
    const TypeInfo* type = FindType(t[j].text);
    if (!type) {
      if (error) *error = "unsupported uniform type '" + std::string(t[j].text) + "'";
      return false;
    }
    ++j;
    // One pass per name, for declarations such as "uniform vec4 a, b;".
    for (;;) {
      if (j >= t.size() || t[j].kind != Token::Ident) {
        if (error) *error = "uniform name expected";
        return false;
      }
      UniformInfo u;
      u.name = t[j].text;
      u.type = type->type;
      u.set = type->set;
      u.rows = type->rows;
      u.columns = type->columns;
      u.elements = 1;
      ++j;
      if (j < t.size() && t[j].text == "[") {
        // The size must be a literal, as tokens are not evaluated; a named constant is refused.
        if (j + 2 >= t.size() || t[j + 1].kind != Token::Number || t[j + 2].text != "]") {
          if (error) *error = "array size of '" + u.name + "' must be a number";
          return false;
        }
        long n = std::strtol(std::string(t[j + 1].text).c_str(), nullptr, 10);
        if (n <= 0 || n > 256) {
          if (error) *error = "bad array size of '" + u.name + "'";
          return false;
        }
        u.elements = static_cast<uint32_t>(n);
        j += 3;
      }
      std::vector<float> nums;
      bool oneValueConstructor = false;
      if (j < t.size() && t[j].text == "=") {
        ++j;
        size_t start = j;
        int paren = 0;
        // Commas inside parentheses belong to a constructor; one outside them ends this
        // initializer and leads to the next name.
        while (j < t.size() && !(paren == 0 && (t[j].text == ";" || t[j].text == ","))) {
          if (t[j].text == "(") ++paren;
          if (t[j].text == ")") --paren;
          if (t[j].kind == Token::Number) nums.push_back(std::strtof(std::string(t[j].text).c_str(), nullptr));
          if (t[j].text == "true") nums.push_back(1.0f);
          if (t[j].text == "false") nums.push_back(0.0f);
          ++j;
        }
        // Tells vec4(0.5), which spreads its value, from a bare 0.5. "= true" passes as well, with
        // the same outcome for a single bool.
        oneValueConstructor = j > start && t[start].kind == Token::Ident && nums.size() == 1;
      }
      // Float registers and samplers count separately, and arrays take consecutive slots. For vec4
      // a, mat4 b[2], float c, a gets register 0, b gets 1 to 8 and c gets 9.
      if (u.set == RegisterSet::Float4) {
        u.registerIndex = nextRegister;
        u.registerCount = u.rows * u.elements;
        nextRegister += u.registerCount;
      } else {
        u.registerIndex = nextSampler;
        u.registerCount = u.elements;
        nextSampler += u.elements;
      }
      FillDefaults(&u, nums, oneValueConstructor);
      out->push_back(std::move(u));
      if (j < t.size() && t[j].text == ",") {
        ++j;
        continue;
      }
      break;
    }
    // j stands on the token that ended the declaration, normally the semicolon, and the loop's ++i
    // moves past it.
    i = j;
  }
  if (nextRegister > DeviceCore::kConstantRegisters || nextSampler > kMaxSamplers) {
    if (error) *error = "too many constants";
    return false;
  }
  return true;
}

// What a shader source declares: its uniforms (or why they cannot be read)
// and the functions it defines.
struct SourceFacts {
  bool ok = false;
  std::string error;
  std::vector<UniformInfo> uniforms;
  std::vector<std::string> functions;  // the names of "void name("
};

// Copies what it needs out of the tokens, whose views end with the source string. The function
// names are kept even if the uniforms cannot be read.
SourceFacts ReadSource(const std::string& source) {
  SourceFacts facts;
  std::vector<Token> t = Tokenize(source);
  for (size_t i = 0; i + 2 < t.size(); ++i)
    if (t[i].text == "void" && t[i + 1].kind == Token::Ident && t[i + 2].text == "(")
      facts.functions.emplace_back(t[i + 1].text);
  facts.ok = ReadUniforms(t, &facts.uniforms, &facts.error);
  return facts;
}

// A source is read once per process: an effect compiles one source for each
// of its passes' entry points, each shader made from the code reads it again,
// and every material that loads its effect afresh compiles the same sources
// anew. The sources read are kept up to a budget of their size, then
// forgotten all at once.
std::shared_ptr<const SourceFacts> FactsOf(const std::string& source) {
  // The lock guards both the map and its byte count, which must change together.
  static std::mutex lock;
  static std::unordered_map<std::string, std::shared_ptr<const SourceFacts>> known;
  static size_t knownBytes = 0;
  constexpr size_t kBudget = 8u << 20;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto it = known.find(source);
    if (it != known.end()) return it->second;
  }
  // Read without holding the lock, so a long source does not hold up other threads. Two threads
  // may therefore read the same source at once; both get equal facts and the map keeps the first.
  auto facts = std::make_shared<const SourceFacts>(ReadSource(source));
  std::lock_guard<std::mutex> hold(lock);
  // The budget is 8 MiB of source text. The map is emptied before the new source goes in, so a
  // single larger source is still stored. After a clear, facts live only as long as a caller holds
  // its pointer.
  if (knownBytes + source.size() > kBudget) {
    known.clear();
    knownBytes = 0;
  }
  // Counted only when the insert took place, or a source read twice at once would be charged
  // twice.
  if (known.emplace(source, facts).second) knownBytes += source.size();
  return facts;
}

}  // namespace

// Hands out a copy of the shared facts, so the caller may change or move its list. On failure *out
// is empty.
bool ParseUniforms(const std::string& source, std::vector<UniformInfo>* out, std::string* error) {
  std::shared_ptr<const SourceFacts> facts = FactsOf(source);
  if (!facts->ok) {
    out->clear();
    if (error) *error = facts->error;
    return false;
  }
  *out = facts->uniforms;
  return true;
}

// Accepts only the layout CompileShader writes. On false, *out may be partly filled, since fields
// are stored as they are read.
bool ParseShaderCode(const void* code, size_t size, ShaderCode* out) {
  const uint8_t* p = static_cast<const uint8_t*>(code);
  if (size < 8 || std::memcmp(p, kMagic, 4) != 0) return false;
  size_t pos = 4;
  uint32_t version, kind, entryLen, sourceLen;
  if (!GetU32(p, size, &pos, &version) || version != kCodeVersion) return false;
  if (!GetU32(p, size, &pos, &kind) || kind > 1) return false;
  // pos is at most size after a successful GetU32, so the subtraction cannot wrap, whereas pos +
  // entryLen might on a 32-bit size_t.
  if (!GetU32(p, size, &pos, &entryLen) || entryLen > size - pos) return false;
  out->entry.assign(reinterpret_cast<const char*>(p + pos), entryLen);
  pos += entryLen;
  if (!GetU32(p, size, &pos, &sourceLen) || sourceLen > size - pos) return false;
  out->source.assign(reinterpret_cast<const char*>(p + pos), sourceLen);
  out->kind = static_cast<ShaderKind>(kind);
  // Uniforms are not stored in the code but read from the source again, which gives the same
  // register numbers as at compile time.
  return ParseUniforms(out->source, &out->uniforms, nullptr);
}

// ================================================================ constant table
namespace {

// A handle is the uniform's index plus one, leaving 0 to mean none. The list is not changed after
// construction, so handles and the name pointers from GetConstantDesc stay good for the table's
// lifetime. The setters shape their values into rows of four floats and pass them to Write.
class ConstantTableImpl final : public Counted<IConstantTable> {
 public:
  ConstantTableImpl(ShaderKind kind, std::vector<UniformInfo> uniforms) : kind_(kind), uniforms_(std::move(uniforms)) {}

  ShaderKind GetKind() override { return kind_; }
  uint32_t GetConstantCount() override { return static_cast<uint32_t>(uniforms_.size()); }
  ConstantHandle GetConstant(uint32_t index) override { return index < uniforms_.size() ? index + 1 : 0; }
  ConstantHandle GetConstantByName(const char* name) override {
    if (!name) return 0;
    for (size_t i = 0; i < uniforms_.size(); ++i)
      if (uniforms_[i].name == name) return i + 1;
    return 0;
  }
  Result GetConstantDesc(ConstantHandle h, ConstantDesc* d) override {
    const UniformInfo* u = Get(h);
    if (!u || !d) return kErrInvalidCall;
    *d = {u->name.c_str(), u->type, u->set, u->registerIndex, u->registerCount, u->rows, u->columns, u->elements};
    return kOk;
  }
  int32_t GetSamplerIndex(ConstantHandle h) override {
    const UniformInfo* u = Get(h);
    return u && u->set == RegisterSet::Sampler ? static_cast<int32_t>(u->registerIndex) : -1;
  }
  Result SetFloat(IDevice* dev, ConstantHandle h, float v) override {
    float r[4] = {v, 0, 0, 0};
    return Write(dev, h, r, 1);
  }
  Result SetInt(IDevice* dev, ConstantHandle h, int32_t v) override {
    float r[4] = {static_cast<float>(v), 0, 0, 0};
    return Write(dev, h, r, 1);
  }
  Result SetBool(IDevice* dev, ConstantHandle h, bool v) override {
    float r[4] = {v ? 1.0f : 0.0f, 0, 0, 0};
    return Write(dev, h, r, 1);
  }
  // Writes one register, so for an array or matrix this sets just the first.
  Result SetVector(IDevice* dev, ConstantHandle h, const float v[4]) override {
    if (!v) return kErrInvalidCall;
    return Write(dev, h, v, 1);
  }
  Result SetMatrix(IDevice* dev, ConstantHandle h, const Matrix& m) override {
    const UniformInfo* u = Get(h);
    if (!u) return kErrInvalidCall;
    // Sends the matrix row by row, limited to the registers the uniform has: three rows for a
    // mat3.
    return Write(dev, h, &m.m[0][0], std::min(4u, u->registerCount));
  }
  Result SetMatrixArray(IDevice* dev, ConstantHandle h, const Matrix* m, uint32_t count) override {
    const UniformInfo* u = Get(h);
    if (!u || !m) return kErrInvalidCall;
    // Packs rows without gaps between elements: two mat3 take 6 registers, not 8. Matrices beyond
    // the declared array size are ignored.
    std::vector<float> regs;
    for (uint32_t e = 0; e < count && e < u->elements; ++e)
      for (uint32_t r = 0; r < u->rows; ++r)
        for (uint32_t c = 0; c < 4; ++c) regs.push_back(m[e].m[r][c]);
    return Write(dev, h, regs.data(), static_cast<uint32_t>(regs.size() / 4));
  }
  // Spreads tightly packed floats over registers of four: for a vec3 array, v[3] goes to the
  // second register's first column and the fourth columns stay zero.
  Result SetFloatArray(IDevice* dev, ConstantHandle h, const float* v, uint32_t count) override {
    const UniformInfo* u = Get(h);
    if (!u || !v) return kErrInvalidCall;
    std::vector<float> regs(static_cast<size_t>(u->registerCount) * 4, 0.0f);
    uint32_t perRow = u->columns;
    uint32_t k = 0;
    for (uint32_t r = 0; r < u->registerCount && k < count; ++r)
      for (uint32_t c = 0; c < perRow && k < count; ++c) regs[r * 4 + c] = v[k++];
    // Rounds up, so a partly filled register is sent with zeros in the rest: 4 floats for a vec3
    // array give (4 + 2) / 3 = 2. columns is at least 1 in kTypes.
    uint32_t used = (k + perRow - 1) / perRow;
    return Write(dev, h, regs.data(), used);
  }
  Result SetDefaults(IDevice* dev) override {
    for (size_t i = 0; i < uniforms_.size(); ++i) {
      const UniformInfo& u = uniforms_[i];
      // Write refuses samplers, and its error would end the loop early.
      if (u.set != RegisterSet::Float4) continue;
      if (Result r = Write(dev, i + 1, u.defaults.data(), u.registerCount); Failed(r)) return r;
    }
    return kOk;
  }

 private:
  const UniformInfo* Get(ConstantHandle h) const { return h >= 1 && h <= uniforms_.size() ? &uniforms_[h - 1] : nullptr; }
  // The setters meet here, so the handle, device and register set are checked in one place, even
  // when count is 0.
  Result Write(IDevice* dev, ConstantHandle h, const float* regs, uint32_t count) {
    const UniformInfo* u = Get(h);
    if (!dev || !u || u->set != RegisterSet::Float4) return kErrInvalidCall;
    // Without this limit a long write would run into the registers of the next uniform.
    count = std::min(count, u->registerCount);
    if (count == 0) return kOk;
    return kind_ == ShaderKind::Vertex ? dev->SetVertexShaderConstantF(u->registerIndex, regs, count)
                                       : dev->SetPixelShaderConstantF(u->registerIndex, regs, count);
  }

  ShaderKind kind_;
  std::vector<UniformInfo> uniforms_;
};

bool HasEntryPoint(const std::string& source, const std::string& entry) {
  const std::vector<std::string>& functions = FactsOf(source)->functions;
  return std::find(functions.begin(), functions.end(), entry) != functions.end();
}

}  // namespace

}  // namespace pl::gfx::detail

namespace pl::gfx {

using namespace detail;

// Null data is accepted only for an empty blob.
Result CreateBlob(const void* data, size_t size, IBlob** blob) {
  if (!blob || (!data && size)) return kErrInvalidCall;
  *blob = new BlobImpl(data, size);
  return kOk;
}

// Checks the source and wraps it with its kind and entry name; nothing is translated. Bad
// arguments give kErrInvalidCall without a message, while a problem in the profile or source gives
// kErrFail with text in *errors. The outputs are cleared first, so they are null on failure, apart
// from that message.
Result CompileShader(const char* source, size_t length, const char* entry, const char* profile, uint32_t,
                     IBlob** code, IBlob** errors, IConstantTable** table) {
  if (code) *code = nullptr;
  if (errors) *errors = nullptr;
  if (table) *table = nullptr;
  auto fail = [&](const std::string& message) {
    // The extra byte carries the terminating zero, so the blob can be read as a C string.
    if (errors) *errors = new BlobImpl(message.c_str(), message.size() + 1);
    return kErrFail;
  };
  if (!source || !entry || !profile || !code) return kErrInvalidCall;
  ShaderKind kind;
  // Only the first letter of the profile matters.
  if (profile[0] == 'v' || profile[0] == 'V')
    kind = ShaderKind::Vertex;
  else if (profile[0] == 'p' || profile[0] == 'P')
    kind = ShaderKind::Pixel;
  else
    return fail(std::string("unknown profile '") + profile + "'");
  std::string text(source, length);
  // The layer supplies the version line.
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text.compare(first, 8, "#version") == 0) {
    // The newline is kept, so later lines keep their numbers.
    size_t eol = text.find('\n', first);
    text.erase(first, eol == std::string::npos ? std::string::npos : eol - first);
  }
  // This and ParseUniforms go through FactsOf with the same text, so the second normally finds the
  // facts already read.
  if (!HasEntryPoint(text, entry)) return fail(std::string("entry point '") + entry + "' not found");
  std::vector<UniformInfo> uniforms;
  std::string error;
  if (!ParseUniforms(text, &uniforms, &error)) return fail(error);
  std::string blob(kMagic, 4);
  PutU32(&blob, kCodeVersion);
  PutU32(&blob, static_cast<uint32_t>(kind));
  // The length excludes the terminator, and none is stored.
  PutU32(&blob, static_cast<uint32_t>(std::strlen(entry)));
  blob += entry;
  PutU32(&blob, static_cast<uint32_t>(text.size()));
  blob += text;
  *code = new BlobImpl(blob.data(), blob.size());
  if (table) *table = new ConstantTableImpl(kind, std::move(uniforms));
  return kOk;
}

Result GetShaderConstantTable(const void* code, size_t size, IConstantTable** table) {
  if (!code || !table) return kErrInvalidCall;
  ShaderCode parsed;
  // On failure *table is left as it was.
  if (!ParseShaderCode(code, size, &parsed)) return kErrInvalidCall;
  *table = new ConstantTableImpl(parsed.kind, std::move(parsed.uniforms));
  return kOk;
}

}  // namespace pl::gfx
