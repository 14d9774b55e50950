// The effect file reader. The format is the project's own text format; the
// grammar is documented with the effect files (data/Media/Shaders/README.md).
// Every input is treated as untrusted: sizes are bounded, every reference is
// checked, and a malformed file ends with a message naming its line.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "gfx_effect.h"

namespace pl::gfx::detail {

namespace {

// Turns the text of an effect file into an FxFile of parameters, annotations, techniques and code
// blocks, or into one message. ParseEffectFile builds a Parser, whose Run takes tokens from its
// Lexer, picks a parse method by the leading word of each declaration, and finishes with Check.
// Lexer and Parser share a single error slot, which keeps the first message and which the parse
// methods consult after a token they did not expect. Names are turned into numbers through
// constant tables that match without regard to case. Checks that need the whole file, such as
// sampler textures and shader entry points, wait until the input has been read, so declarations
// may come in a free order. GlslIdentifiers and GlslFunctions split shader code into tokens for
// these checks.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Compares without regard to case, lengths first, so a prefix is no match. The casts to unsigned
// char are needed because std::tolower is undefined for negative values, which a plain char can
// hold for bytes above 127.
bool IEquals(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// ---------------------------------------------------------------- lexer
struct Tok {
  // End stands both for the real end of the input and for a lexer failure; only Lexer::failed()
  // tells them apart. The text is the source spelling for identifiers and numbers, the decoded
  // content without quotes for strings, and a single character for punctuation.
  enum Kind { End, Ident, Number, String, Punct } kind = End;
  std::string text;
  int line = 0;
};

// Splits the input into tokens on demand, with one token of lookahead through Peek. RawBlock works
// on the same position but bypasses the token rules, so shader code can hold characters and
// layouts that the effect grammar does not know.
class Lexer {
 public:
  // Keeps the pointer without copying the data, so the buffer must outlive the lexer. It needs no
  // terminating NUL, since reads are checked against the size.
  Lexer(const char* data, size_t size) : p_(data), n_(size) {}

  // Skips blanks and comments; false (with the message set) on an
  // unterminated comment.
  bool SkipBlank() {
    // Loops because blanks and comments can alternate: after a comment the scan starts over at the
    // blanks, and it returns only when neither is next.
    for (;;) {
      while (i_ < n_ && (p_[i_] == ' ' || p_[i_] == '\t' || p_[i_] == '\r' || p_[i_] == '\n' || p_[i_] == '\f' ||
                         p_[i_] == '\v')) {
        if (p_[i_] == '\n') ++line_;
        ++i_;
      }
      if (i_ + 1 < n_ && p_[i_] == '/' && p_[i_ + 1] == '/') {
        while (i_ < n_ && p_[i_] != '\n') ++i_;
        continue;
      }
      if (i_ + 1 < n_ && p_[i_] == '/' && p_[i_ + 1] == '*') {
        size_t j = i_ + 2;
        int lines = 0;
        while (j + 1 < n_ && !(p_[j] == '*' && p_[j + 1] == '/')) {
          if (p_[j] == '\n') ++lines;
          ++j;
        }
        if (j + 1 >= n_) return Fail(line_, "comment not closed");
        line_ += lines;
        i_ = j + 2;
        continue;
      }
      return true;
    }
  }

  // Consumes and returns the next token. On a failure it records the message and returns an End
  // token, so callers must look at failed() before they take End for the end of the file.
  Tok Next() {
    Tok t;
    if (!SkipBlank()) {
      t.kind = Tok::End;
      return t;
    }
    // Set after the blanks are skipped, so that the token carries the line it starts on and not
    // the line where the previous one ended.
    t.line = line_;
    if (i_ >= n_) return t;
    char c = p_[i_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t s = i_;
      while (i_ < n_ && (std::isalnum(static_cast<unsigned char>(p_[i_])) || p_[i_] == '_')) ++i_;
      t.kind = Tok::Ident;
      t.text.assign(p_ + s, i_ - s);
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '.' && i_ + 1 < n_ && std::isdigit(static_cast<unsigned char>(p_[i_ + 1])))) {
      size_t s = i_;
      // Takes letters along with digits, so "12abc" is one token that Scalar later refuses whole.
      // A sign belongs to the number only straight after an e or E: "1e-3" is one token. In
      // hexadecimal the e is a digit, so "0x1E+2" gives "0x1E" and then "+". The first character
      // is a digit or a dot, so the look back at i_ - 1 stays within the token.
      while (i_ < n_ && (std::isalnum(static_cast<unsigned char>(p_[i_])) || p_[i_] == '.' ||
                         ((p_[i_] == '+' || p_[i_] == '-') && (p_[i_ - 1] == 'e' || p_[i_ - 1] == 'E') &&
                          !(i_ - s >= 2 && (p_[s + 1] == 'x' || p_[s + 1] == 'X')))))
        ++i_;
      t.kind = Tok::Number;
      t.text.assign(p_ + s, i_ - s);
      return t;
    }
    if (c == '"') {
      ++i_;
      t.kind = Tok::String;
      while (i_ < n_ && p_[i_] != '"') {
        char ch = p_[i_];
        // Strings may not span lines, raw or through a backslash before the newline. This is also
        // why the string scan has no need to update line_.
        if (ch == '\n' || ch == '\0') {
          Fail(t.line, "string not closed");
          t.kind = Tok::End;
          return t;
        }
        if (ch == '\\' && i_ + 1 < n_) {
          char e = p_[i_ + 1];
          ch = e == 'n' ? '\n' : e == 't' ? '\t' : e;
          if (e == '\n' || e == '\0') {
            Fail(t.line, "string not closed");
            t.kind = Tok::End;
            return t;
          }
          i_ += 2;
        } else {
          ++i_;
        }
        t.text.push_back(ch);
      }
      if (i_ >= n_) {
        Fail(t.line, "string not closed");
        t.kind = Tok::End;
        return t;
      }
      ++i_;
      return t;
    }
    // Whatever is left becomes a one-character token, unknown bytes included. It is up to the
    // parser to refuse those it has no use for.
    t.kind = Tok::Punct;
    t.text.assign(1, c);
    ++i_;
    return t;
  }

  // Reads a token and then puts position and line back, so the same token is scanned again by the
  // next call. The error is not put back: if the token is malformed, failed() is true from here
  // on, though nothing was consumed.
  Tok Peek() {
    size_t i = i_;
    int line = line_;
    Tok t = Next();
    i_ = i;
    line_ = line;
    return t;
  }

  // After an opening brace: the text up to the matching closing brace
  // (comments may hold braces), which is consumed.
  bool RawBlock(std::string* out, int* firstLine) {
    // Must be called with the position just past the opening brace, as Expect("{") leaves it. The
    // scan keeps line_ up to date, so that tokens after the block still report the right line.
    size_t s = i_;
    *firstLine = line_;
    // Starts at 1 for the brace already consumed. For "if (a) { b; } }" it goes 1, 2, 1, 0 and the
    // block ends at the last brace. Braces in comments are skipped over and do not count.
    int depth = 1;
    while (i_ < n_) {
      char c = p_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (c == '/' && i_ + 1 < n_ && p_[i_ + 1] == '/') {
        while (i_ < n_ && p_[i_] != '\n') ++i_;
      } else if (c == '/' && i_ + 1 < n_ && p_[i_ + 1] == '*') {
        size_t j = i_ + 2;
        while (j + 1 < n_ && !(p_[j] == '*' && p_[j + 1] == '/')) {
          if (p_[j] == '\n') ++line_;
          ++j;
        }
        if (j + 1 >= n_) return Fail(line_, "comment not closed");
        i_ = j + 2;
      } else if (c == '\0') {
        return Fail(line_, "NUL byte in GLSL code");
      } else {
        if (c == '{') ++depth;
        if (c == '}' && --depth == 0) {
          // The text leaves out the closing brace but keeps comments and newlines, so line numbers
          // counted within it still match the file when firstLine is added.
          out->assign(p_ + s, i_ - s);
          ++i_;
          return true;
        }
        ++i_;
      }
    }
    return Fail(*firstLine, "GLSL block not closed");
  }

  bool Fail(int line, const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + message;
    return false;
  }
  const std::string& error() const { return error_; }
  bool failed() const { return !error_.empty(); }

 private:
  const char* p_;
  size_t n_;
  // Index of the next unread byte. Code that moves it past a newline has to raise line_ too, or
  // later messages name the wrong line.
  size_t i_ = 0;
  int line_ = 1;
  // Empty means no failure so far; failed() rests on this alone.
  std::string error_;
};

// ---------------------------------------------------------------- tables
struct TypeName {
  const char* name;
  FxParamClass cls;
  FxParamType type;
  uint32_t rows, columns;
};
constexpr TypeName kTypeNames[] = {
    {"bool", FxParamClass::Scalar, FxParamType::Bool, 1, 1},
    {"bool2", FxParamClass::Vector, FxParamType::Bool, 1, 2},
    {"bool3", FxParamClass::Vector, FxParamType::Bool, 1, 3},
    {"bool4", FxParamClass::Vector, FxParamType::Bool, 1, 4},
    {"int", FxParamClass::Scalar, FxParamType::Int, 1, 1},
    {"int2", FxParamClass::Vector, FxParamType::Int, 1, 2},
    {"int3", FxParamClass::Vector, FxParamType::Int, 1, 3},
    {"int4", FxParamClass::Vector, FxParamType::Int, 1, 4},
    {"float", FxParamClass::Scalar, FxParamType::Float, 1, 1},
    {"float2", FxParamClass::Vector, FxParamType::Float, 1, 2},
    {"float3", FxParamClass::Vector, FxParamType::Float, 1, 3},
    {"float4", FxParamClass::Vector, FxParamType::Float, 1, 4},
    {"float2x2", FxParamClass::Matrix, FxParamType::Float, 2, 2},
    {"float3x3", FxParamClass::Matrix, FxParamType::Float, 3, 3},
    {"float4x4", FxParamClass::Matrix, FxParamType::Float, 4, 4},
    {"string", FxParamClass::Object, FxParamType::String, 1, 1},
    {"texture", FxParamClass::Object, FxParamType::Texture, 1, 1},
    {"texture2D", FxParamClass::Object, FxParamType::Texture2D, 1, 1},
    {"texture3D", FxParamClass::Object, FxParamType::Texture3D, 1, 1},
    {"textureCUBE", FxParamClass::Object, FxParamType::TextureCube, 1, 1},
    {"sampler", FxParamClass::Object, FxParamType::Sampler, 1, 1},
    {"sampler2D", FxParamClass::Object, FxParamType::Sampler2D, 1, 1},
    {"sampler3D", FxParamClass::Object, FxParamType::Sampler3D, 1, 1},
    {"samplerCUBE", FxParamClass::Object, FxParamType::SamplerCube, 1, 1},
};

// Scans the table without regard to case and returns a pointer into it, or nullptr for an unknown
// name. TypeOf uses it for declarations, and ScalarList uses it to recognise a constructor such as
// float4(...) within a value.
const TypeName* FindTypeName(const std::string& s) {
  for (const auto& t : kTypeNames)
    if (IEquals(s, t.name)) return &t;
  return nullptr;
}

// A word that may be written for a state and the number stored for it. The same word can mean
// different numbers in different tables: "Zero" is 1 for a blend and 2 for a stencil operation,
// "None" is 1 for culling and 0 for fog. A lookup therefore needs the right table.
struct NamedValue {
  const char* name;
  uint32_t value;
};
// Says which words a render state accepts and how its value is stored. Float makes StateValue
// store a written number as its float bits; the other groups store it as an integer.
enum class Group { Number, Bool, Float, ZBuffer, Cull, Blend, Cmp, StencilOp, BlendOp, Fill, Shade, Fog, Mask, Source };

constexpr NamedValue kBools[] = {{"false", 0}, {"true", 1}};
constexpr NamedValue kZBuffer[] = {{"false", 0}, {"true", 1}, {"UseW", 2}};
constexpr NamedValue kCull[] = {{"None", 1}, {"CW", 2}, {"CCW", 3}};
constexpr NamedValue kBlend[] = {{"Zero", 1},         {"One", 2},          {"SrcColor", 3},        {"InvSrcColor", 4},
                                 {"SrcAlpha", 5},     {"InvSrcAlpha", 6},  {"DestAlpha", 7},       {"InvDestAlpha", 8},
                                 {"DestColor", 9},    {"InvDestColor", 10}, {"SrcAlphaSat", 11},   {"BothSrcAlpha", 12},
                                 {"BothInvSrcAlpha", 13}, {"BlendFactor", 14}, {"InvBlendFactor", 15}};
constexpr NamedValue kCmp[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                               {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
constexpr NamedValue kStencilOp[] = {{"Keep", 1},   {"Zero", 2}, {"Replace", 3}, {"IncrSat", 4},
                                     {"DecrSat", 5}, {"Invert", 6}, {"Incr", 7},   {"Decr", 8}};
constexpr NamedValue kBlendOp[] = {{"Add", 1}, {"Subtract", 2}, {"RevSubtract", 3}, {"Min", 4}, {"Max", 5}};
constexpr NamedValue kFill[] = {{"Point", 1}, {"Wireframe", 2}, {"Solid", 3}};
constexpr NamedValue kShade[] = {{"Flat", 1}, {"Gouraud", 2}, {"Phong", 3}};
constexpr NamedValue kFog[] = {{"None", 0}, {"Exp", 1}, {"Exp2", 2}, {"Linear", 3}};
// Single bits, meant to be joined with "|" in StateValue: "Red | Green | Blue" gives 1 | 2 | 4 =
// 7.
constexpr NamedValue kMask[] = {{"Red", 1}, {"Green", 2}, {"Blue", 4}, {"Alpha", 8}};
constexpr NamedValue kSource[] = {{"Material", 0}, {"Color1", 1}, {"Color2", 2}};
constexpr NamedValue kAddress[] = {{"Wrap", 1}, {"Mirror", 2}, {"Clamp", 3}, {"Border", 4}, {"MirrorOnce", 5}};
// The numbers 4 and 5 have no word here. SamplerInit falls back to a plain number when no word is
// given, so they can still be written as digits.
constexpr NamedValue kFilter[] = {{"None", 0},          {"Point", 1},         {"Linear", 2},
                                  {"Anisotropic", 3},   {"PyramidalQuad", 6}, {"GaussianQuad", 7}};

// Taking the table by array reference lets the compiler deduce its length, so rows can be added
// without a count to maintain. On a miss the value is left untouched.
template <size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string& name, uint32_t* value) {
  for (const auto& v : table)
    if (IEquals(name, v.name)) {
      *value = v.value;
      return true;
    }
  return false;
}

// Picks the word table for a group. False means the word is not known in that group, even if
// another group has it.
bool LookupGroup(Group g, const std::string& name, uint32_t* value) {
  switch (g) {
    case Group::Bool: return Lookup(kBools, name, value);
    case Group::ZBuffer: return Lookup(kZBuffer, name, value);
    case Group::Cull: return Lookup(kCull, name, value);
    case Group::Blend: return Lookup(kBlend, name, value);
    case Group::Cmp: return Lookup(kCmp, name, value);
    case Group::StencilOp: return Lookup(kStencilOp, name, value);
    case Group::BlendOp: return Lookup(kBlendOp, name, value);
    case Group::Fill: return Lookup(kFill, name, value);
    case Group::Shade: return Lookup(kShade, name, value);
    case Group::Fog: return Lookup(kFog, name, value);
    case Group::Mask: return Lookup(kMask, name, value);
    case Group::Source: return Lookup(kSource, name, value);
    case Group::Number:
    case Group::Float: return Lookup(kBools, name, value);
  }
  // Each enumerator returns in the switch, so this is reached only with a value outside the
  // enumeration.
  return false;
}

// Ties the spelling of a render state in a pass to the state it sets and to the group that governs
// its value.
struct StateName {
  const char* name;
  RenderState state;
  Group group;
};
// ParsePass scans this from start to end without regard to case. The order of rows is free, but
// two names must differ in more than case, since the last match would win.
constexpr StateName kStates[] = {
    {"ZEnable", RenderState::ZEnable, Group::ZBuffer},
    {"FillMode", RenderState::FillMode, Group::Fill},
    {"ShadeMode", RenderState::ShadeMode, Group::Shade},
    {"ZWriteEnable", RenderState::ZWriteEnable, Group::Bool},
    {"AlphaTestEnable", RenderState::AlphaTestEnable, Group::Bool},
    {"LastPixel", RenderState::LastPixel, Group::Bool},
    {"SrcBlend", RenderState::SrcBlend, Group::Blend},
    {"DestBlend", RenderState::DestBlend, Group::Blend},
    {"CullMode", RenderState::CullMode, Group::Cull},
    {"ZFunc", RenderState::ZFunc, Group::Cmp},
    {"AlphaRef", RenderState::AlphaRef, Group::Number},
    {"AlphaFunc", RenderState::AlphaFunc, Group::Cmp},
    {"DitherEnable", RenderState::DitherEnable, Group::Bool},
    {"AlphaBlendEnable", RenderState::AlphaBlendEnable, Group::Bool},
    {"FogEnable", RenderState::FogEnable, Group::Bool},
    {"SpecularEnable", RenderState::SpecularEnable, Group::Bool},
    {"FogColor", RenderState::FogColor, Group::Number},
    {"FogTableMode", RenderState::FogTableMode, Group::Fog},
    {"FogStart", RenderState::FogStart, Group::Float},
    {"FogEnd", RenderState::FogEnd, Group::Float},
    {"FogDensity", RenderState::FogDensity, Group::Float},
    {"RangeFogEnable", RenderState::RangeFogEnable, Group::Bool},
    {"StencilEnable", RenderState::StencilEnable, Group::Bool},
    {"StencilFail", RenderState::StencilFail, Group::StencilOp},
    {"StencilZFail", RenderState::StencilZFail, Group::StencilOp},
    {"StencilPass", RenderState::StencilPass, Group::StencilOp},
    {"StencilFunc", RenderState::StencilFunc, Group::Cmp},
    {"StencilRef", RenderState::StencilRef, Group::Number},
    {"StencilMask", RenderState::StencilMask, Group::Number},
    {"StencilWriteMask", RenderState::StencilWriteMask, Group::Number},
    {"TextureFactor", RenderState::TextureFactor, Group::Number},
    {"Wrap0", RenderState::Wrap0, Group::Number},
    {"Clipping", RenderState::Clipping, Group::Bool},
    {"Lighting", RenderState::Lighting, Group::Bool},
    {"Ambient", RenderState::Ambient, Group::Number},
    {"FogVertexMode", RenderState::FogVertexMode, Group::Fog},
    {"ColorVertex", RenderState::ColorVertex, Group::Bool},
    {"LocalViewer", RenderState::LocalViewer, Group::Bool},
    {"NormalizeNormals", RenderState::NormalizeNormals, Group::Bool},
    {"DiffuseMaterialSource", RenderState::DiffuseMaterialSource, Group::Source},
    {"SpecularMaterialSource", RenderState::SpecularMaterialSource, Group::Source},
    {"AmbientMaterialSource", RenderState::AmbientMaterialSource, Group::Source},
    {"EmissiveMaterialSource", RenderState::EmissiveMaterialSource, Group::Source},
    {"VertexBlend", RenderState::VertexBlend, Group::Number},
    {"ClipPlaneEnable", RenderState::ClipPlaneEnable, Group::Number},
    {"PointSize", RenderState::PointSize, Group::Float},
    {"PointSizeMin", RenderState::PointSizeMin, Group::Float},
    {"PointSpriteEnable", RenderState::PointSpriteEnable, Group::Bool},
    {"PointScaleEnable", RenderState::PointScaleEnable, Group::Bool},
    {"MultisampleAntialias", RenderState::MultisampleAntialias, Group::Bool},
    {"MultisampleMask", RenderState::MultisampleMask, Group::Number},
    {"PointSizeMax", RenderState::PointSizeMax, Group::Float},
    {"IndexedVertexBlendEnable", RenderState::IndexedVertexBlendEnable, Group::Bool},
    {"ColorWriteEnable", RenderState::ColorWriteEnable, Group::Mask},
    {"TweenFactor", RenderState::TweenFactor, Group::Float},
    {"BlendOp", RenderState::BlendOp, Group::BlendOp},
    {"ScissorTestEnable", RenderState::ScissorTestEnable, Group::Bool},
    {"SlopeScaleDepthBias", RenderState::SlopeScaleDepthBias, Group::Float},
    {"AntialiasedLineEnable", RenderState::AntialiasedLineEnable, Group::Bool},
    {"TwoSidedStencilMode", RenderState::TwoSidedStencilMode, Group::Bool},
    {"CcwStencilFail", RenderState::CcwStencilFail, Group::StencilOp},
    {"CcwStencilZFail", RenderState::CcwStencilZFail, Group::StencilOp},
    {"CcwStencilPass", RenderState::CcwStencilPass, Group::StencilOp},
    {"CcwStencilFunc", RenderState::CcwStencilFunc, Group::Cmp},
    {"ColorWriteEnable1", RenderState::ColorWriteEnable1, Group::Mask},
    {"ColorWriteEnable2", RenderState::ColorWriteEnable2, Group::Mask},
    {"ColorWriteEnable3", RenderState::ColorWriteEnable3, Group::Mask},
    {"BlendFactor", RenderState::BlendFactor, Group::Number},
    {"SRGBWriteEnable", RenderState::SrgbWriteEnable, Group::Bool},
    {"DepthBias", RenderState::DepthBias, Group::Float},
    {"SeparateAlphaBlendEnable", RenderState::SeparateAlphaBlendEnable, Group::Bool},
    {"SrcBlendAlpha", RenderState::SrcBlendAlpha, Group::Blend},
    {"DestBlendAlpha", RenderState::DestBlendAlpha, Group::Blend},
    {"BlendOpAlpha", RenderState::BlendOpAlpha, Group::BlendOp},
};

// The kind steers SamplerInit. Kinds 1 and 2 try their word table first and then a number, kind 3
// stores float bits, and kinds 0 and 4 share the path for plain unsigned numbers, where true and
// false read as 1 and 0.
struct SamplerStateName {
  const char* name;
  SamplerState state;
  int kind;  // 0 number, 1 address, 2 filter, 3 float, 4 bool
};
// "Texture" has no row because it names a parameter and not a number; SamplerInit handles it
// before it searches this table.
constexpr SamplerStateName kSamplerStates[] = {
    {"AddressU", SamplerState::AddressU, 1},       {"AddressV", SamplerState::AddressV, 1},
    {"AddressW", SamplerState::AddressW, 1},       {"BorderColor", SamplerState::BorderColor, 0},
    {"MagFilter", SamplerState::MagFilter, 2},     {"MinFilter", SamplerState::MinFilter, 2},
    {"MipFilter", SamplerState::MipFilter, 2},     {"MipMapLodBias", SamplerState::MipMapLodBias, 3},
    {"MaxMipLevel", SamplerState::MaxMipLevel, 0}, {"MaxAnisotropy", SamplerState::MaxAnisotropy, 0},
    {"SRGBTexture", SamplerState::SrgbTexture, 4}, {"ElementIndex", SamplerState::ElementIndex, 0},
    {"DMapOffset", SamplerState::DMapOffset, 0},
};

// ---------------------------------------------------------------- parser
class Parser {
 public:
  // Borrows both the data and the result. The result is filled while parsing goes on, so after a
  // failure it holds a partial file, which ParseEffectFile clears.
  Parser(const char* data, size_t size, FxFile* out) : lex_(data, size), out_(out) {}

  // Reads the header, then declarations until the input ends. It only peeks at the first word,
  // since the parse methods consume their own keyword. Anything other than "technique" or "glsl"
  // is taken for a parameter, whose error message therefore names all three.
  bool Run() {
    Tok t = lex_.Next();
    if (t.kind != Tok::Ident || t.text != "effect") return Fail(t, "the file must begin with 'effect <version>;'");
    Tok v = lex_.Next();
    // Compares the spelling and not the value, so only "1" passes; "1.0" and "01" are refused.
    if (v.kind != Tok::Number || v.text != std::to_string(kFxFormatVersion))
      return Fail(v, "unsupported effect format version '" + v.text + "'");
    out_->version = kFxFormatVersion;
    if (!Expect(";")) return false;
    for (;;) {
      Tok p = lex_.Peek();
      // Has to come before the test for End. A lexer failure also yields End, and without this
      // check a file with an unclosed comment at its end would be accepted as complete.
      if (lex_.failed()) return false;
      if (p.kind == Tok::End) break;
      if (p.kind == Tok::Ident && p.text == "technique") {
        if (!ParseTechnique()) return false;
      } else if (p.kind == Tok::Ident && p.text == "glsl") {
        if (!ParseCode()) return false;
      } else {
        if (!ParseParameter()) return false;
      }
    }
    return Check();
  }

  std::string error() const { return lex_.error(); }

 private:
  bool Fail(const Tok& t, const std::string& message) { return lex_.Fail(t.line, message); }
  // Consumes one token and demands that it is this punctuation. When the lexer has failed, its own
  // message stands, because the End token it returned says nothing about the cause.
  bool Expect(const char* punct) {
    Tok t = lex_.Next();
    if (t.kind != Tok::Punct || t.text != punct) {
      if (lex_.failed()) return false;
      return Fail(t, std::string("'") + punct + "' expected" + (t.kind == Tok::End ? " at the end of the file" : ", found '" + t.text + "'"));
    }
    return true;
  }
  // Also false at the end of the input and after a lexer failure. Loops of the form while
  // (!PeekPunct("}")) therefore end on cut-off input only because their body fails on the End
  // token; new loop bodies must do so too.
  bool PeekPunct(const char* punct) {
    Tok t = lex_.Peek();
    return t.kind == Tok::Punct && t.text == punct;
  }
  // Reads an identifier within the length limit. The token is stored even on failure, and "what"
  // is the start of the message, as in "pass name expected".
  bool Name(Tok* t, const char* what) {
    *t = lex_.Next();
    if (t->kind != Tok::Ident) {
      if (lex_.failed()) return false;
      return Fail(*t, std::string(what) + " name expected");
    }
    if (t->text.size() > kFxMaxNameLength) return Fail(*t, "name longer than 255 characters");
    return true;
  }

  // One number or boolean, possibly signed.
  bool Scalar(double* value) {
    // The lexer gives a sign as its own punctuation token, so it is read here first. Double is
    // wide enough to carry signed and unsigned 32-bit integers exactly until the caller knows the
    // target type.
    Tok t = lex_.Next();
    bool negative = false;
    if (t.kind == Tok::Punct && (t.text == "-" || t.text == "+")) {
      negative = t.text == "-";
      t = lex_.Next();
    }
    // A signed boolean such as "-true" does not match here and ends in the "number expected"
    // message below.
    if (t.kind == Tok::Ident && (t.text == "true" || t.text == "false") && !negative) {
      *value = t.text == "true" ? 1.0 : 0.0;
      return true;
    }
    if (t.kind != Tok::Number) {
      if (lex_.failed()) return false;
      return Fail(t, "number expected, found '" + t.text + "'");
    }
    std::string s = t.text;
    double d;
    char* end = nullptr;
    // Cleared because strtoull reports overflow through errno and does not reset it on success.
    errno = 0;
    // Hexadecimal values are held to 32 bits, so 0xFFFFFFFF passes and 0x100000000 is refused. A
    // bare "0x" is too short for this branch and fails below, where strtod leaves the x unread.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      unsigned long long u = std::strtoull(s.c_str() + 2, &end, 16);
      if (end == s.c_str() + 2 || *end != '\0' || errno || u > 0xFFFFFFFFull) return Fail(t, "bad number '" + s + "'");
      d = static_cast<double>(u);
    } else {
      // The suffix is cut only for decimal numbers, as in "1.5f"; in 0xFF the last f is a digit.
      // The cut is made on a copy, so the message can still show the number as written.
      if (!s.empty() && (s.back() == 'f' || s.back() == 'F')) s.pop_back();
      d = std::strtod(s.c_str(), &end);
      if (end == s.c_str() || *end != '\0') return Fail(t, "bad number '" + t.text + "'");
    }
    *value = negative ? -d : d;
    return true;
  }

  // A list of scalars: "{ a, b, { c } }", "type(a, b)" or one scalar.
  bool ScalarList(std::vector<double>* values, int depth = 0) {
    // Bounds the recursion, so that a long run of opening braces cannot exhaust the stack.
    if (depth > 8) return Fail(lex_.Peek(), "values nested too deeply");
    Tok t = lex_.Peek();
    // Nested braces only group: { {0, 1}, {2, 3} } appends 0, 1, 2, 3 to one flat list. A comma
    // before the closing brace is accepted, and empty braces add nothing, which NumericInit then
    // refuses by count.
    if (t.kind == Tok::Punct && t.text == "{") {
      lex_.Next();
      while (!PeekPunct("}")) {
        if (lex_.failed()) return false;
        if (!ScalarList(values, depth + 1)) return false;
        // The limit is 1024 * 16 = 16384 values, just enough for the largest array of float4x4.
        if (values->size() > kFxMaxElements * 16) return Fail(t, "too many values");
        if (PeekPunct(",")) lex_.Next();
        else if (!PeekPunct("}")) return Expect("}");
      }
      lex_.Next();
      return true;
    }
    // The constructor's type is not compared with the declared type. Only the values between the
    // parentheses are kept, and NumericInit checks their number.
    if (t.kind == Tok::Ident && FindTypeName(t.text)) {
      lex_.Next();
      if (!Expect("(")) return false;
      while (!PeekPunct(")")) {
        if (lex_.failed()) return false;
        double d;
        if (!Scalar(&d)) return false;
        values->push_back(d);
        if (values->size() > kFxMaxElements * 16) return Fail(t, "too many values");
        if (PeekPunct(",")) lex_.Next();
        else if (!PeekPunct(")")) return Expect(")");
      }
      lex_.Next();
      return true;
    }
    double d;
    if (!Scalar(&d)) return false;
    values->push_back(d);
    return true;
  }

  // Fills the words of a numeric parameter or annotation. The type, rows, columns and element
  // count must be set before, as they decide how many values are expected. "at" only supplies the
  // line for messages.
  bool NumericInit(FxDecl* d, const Tok& at) {
    std::vector<double> values;
    if (!ScalarList(&values)) return false;
    uint32_t n = d->Components();
    // Either one value for each component or a single one for them all. A float4 takes { 1, 0, 0,
    // 1 } or just 0.5, which is repeated four times; { 1, 0 } is refused.
    if (values.size() != n && values.size() != 1)
      return Fail(at, "'" + d->name + "' takes " + std::to_string(n) + " values, " + std::to_string(values.size()) +
                          " given");
    d->words.assign(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
      double v = values.size() == 1 ? values[0] : values[i];
      switch (d->type) {
        case FxParamType::Float: d->words[i] = FloatBits(static_cast<float>(v)); break;
        case FxParamType::Int: {
          // The range joins int32 and uint32, so that both -1 and 0xFFFFFFFF can be written; both
          // are stored as the word 0xFFFFFFFF. The step through int64_t matters, because
          // converting a negative double straight to an unsigned type is undefined. Fractions are
          // dropped: 2.7 becomes 2.
          if (!(v >= -2147483648.0 && v <= 4294967295.0)) return Fail(at, "integer out of range in '" + d->name + "'");
          int64_t iv = static_cast<int64_t>(v);
          d->words[i] = static_cast<uint32_t>(iv);
          break;
        }
        // Booleans are normalised to 0 or 1, so 5 is stored as 1.
        default: d->words[i] = v != 0.0 ? 1u : 0u; break;
      }
    }
    return true;
  }

  // TYPE [ '[' N ']' ] handled by the callers; this fills the type fields.
  bool TypeOf(const Tok& t, FxDecl* d) {
    const TypeName* tn = FindTypeName(t.text);
    if (!tn) return Fail(t, "unknown type '" + t.text + "'");
    d->paramClass = tn->cls;
    d->type = tn->type;
    d->rows = tn->rows;
    d->columns = tn->columns;
    return true;
  }

  // Reads an optional "<type name = value; ...>" list. The annotations go into one array for the
  // whole file, and the owner receives only their indices. Without "<" it succeeds and leaves the
  // list empty.
  bool Annotations(std::vector<uint32_t>* list) {
    if (!PeekPunct("<")) return true;
    lex_.Next();
    std::set<std::string> names;
    while (!PeekPunct(">")) {
      if (lex_.failed()) return false;
      Tok type = lex_.Next();
      if (type.kind != Tok::Ident) {
        if (lex_.failed()) return false;
        return Fail(type, "annotation type expected");
      }
      FxDecl a;
      if (!TypeOf(type, &a)) return false;
      if (a.paramClass == FxParamClass::Object && a.type != FxParamType::String)
        return Fail(type, "annotations hold numbers and strings only");
      Tok name;
      if (!Name(&name, "annotation")) return false;
      a.name = name.text;
      a.line = name.line;
      // Names need to be unique only within one object; the set is built anew for each list. The
      // comparison is by exact case.
      if (!names.insert(a.name).second) return Fail(name, "annotation '" + a.name + "' given twice");
      if (!Expect("=")) return false;
      if (a.type == FxParamType::String) {
        Tok s = lex_.Next();
        if (s.kind != Tok::String) {
          if (lex_.failed()) return false;
          return Fail(s, "string expected for annotation '" + a.name + "'");
        }
        a.text = s.text;
      } else if (!NumericInit(&a, name)) {
        return false;
      }
      if (!Expect(";")) return false;
      if (list->size() >= kFxMaxAnnotations) return Fail(name, "too many annotations");
      // The index is the current size, so it must be taken before the push that puts the
      // annotation at that place.
      list->push_back(static_cast<uint32_t>(out_->annotations.size()));
      out_->annotations.push_back(std::move(a));
    }
    lex_.Next();
    return true;
  }

  // Reads "sampler_state { name = value; ... }" into the declaration. States are kept in the order
  // written, repeats included, while a second "Texture" replaces the first.
  bool SamplerInit(FxDecl* d) {
    Tok kw = lex_.Next();
    if (kw.kind != Tok::Ident || kw.text != "sampler_state") {
      if (lex_.failed()) return false;
      return Fail(kw, "'sampler_state' expected for sampler '" + d->name + "'");
    }
    if (!Expect("{")) return false;
    while (!PeekPunct("}")) {
      if (lex_.failed()) return false;
      Tok name = lex_.Next();
      if (name.kind != Tok::Ident) {
        if (lex_.failed()) return false;
        return Fail(name, "sampler state expected");
      }
      if (!Expect("=")) return false;
      if (IEquals(name.text, "Texture")) {
        // The texture may be written as <Tex>, (Tex) or plain Tex, and an opening mark needs its
        // own closing one. Only the name is stored, since the texture may be declared further
        // down; Check resolves it.
        bool angle = PeekPunct("<"), paren = PeekPunct("(");
        if (angle || paren) lex_.Next();
        Tok tex;
        if (!Name(&tex, "texture parameter")) return false;
        if ((angle && !Expect(">")) || (paren && !Expect(")"))) return false;
        d->samplerTexture = tex.text;
      } else {
        const SamplerStateName* s = nullptr;
        for (const auto& e : kSamplerStates)
          if (IEquals(name.text, e.name)) s = &e;
        if (!s) return Fail(name, "unknown sampler state '" + name.text + "'");
        uint32_t value = 0;
        Tok v = lex_.Peek();
        if (v.kind == Tok::Ident && s->kind == 1 && Lookup(kAddress, v.text, &value)) {
          lex_.Next();
        } else if (v.kind == Tok::Ident && s->kind == 2 && Lookup(kFilter, v.text, &value)) {
          lex_.Next();
        } else {
          double dv;
          if (!Scalar(&dv)) return false;
          if (s->kind == 3) {
            value = FloatBits(static_cast<float>(dv));
          } else {
            // Unlike StateValue, this accepts no negative integers. States of kind 3 are stored as
            // float bits before this point and may be negative.
            if (!(dv >= 0.0 && dv <= 4294967295.0)) return Fail(v, "sampler state value out of range");
            value = static_cast<uint32_t>(dv);
          }
        }
        d->samplerStates.emplace_back(s->state, value);
      }
      if (!Expect(";")) return false;
    }
    lex_.Next();
    return true;
  }

  // Reads one declaration in a fixed order: shared, type, name, array size, semantic, annotations,
  // value. The parts after the name are optional. The declaration is added to the file only after
  // its closing semicolon has been read.
  bool ParseParameter() {
    FxDecl d;
    Tok t = lex_.Next();
    if (t.kind == Tok::Ident && t.text == "shared") {
      d.shared = true;
      t = lex_.Next();
    }
    if (t.kind != Tok::Ident) {
      if (lex_.failed()) return false;
      return Fail(t, "parameter, technique or glsl block expected, found '" + t.text + "'");
    }
    if (!TypeOf(t, &d)) return false;
    Tok name;
    if (!Name(&name, "parameter")) return false;
    d.name = name.text;
    d.line = name.line;
    if (PeekPunct("[")) {
      lex_.Next();
      Tok n = lex_.Next();
      if (n.kind != Tok::Number) {
        if (lex_.failed()) return false;
        return Fail(n, "array size expected");
      }
      char* end = nullptr;
      unsigned long count = std::strtoul(n.text.c_str(), &end, 10);
      // A leftover character refuses forms such as "4.0" and "0x10", which strtoul reads only in
      // part. A number too large for the type comes back as the largest unsigned long and fails
      // the upper bound.
      if (*end != '\0' || count == 0 || count > kFxMaxElements)
        return Fail(n, "array size of '" + d.name + "' must lie between 1 and 1024");
      if (d.paramClass == FxParamClass::Object) return Fail(n, "arrays of textures, samplers or strings are not supported");
      d.elements = static_cast<uint32_t>(count);
      if (!Expect("]")) return false;
    }
    if (PeekPunct(":")) {
      lex_.Next();
      Tok s;
      if (!Name(&s, "semantic")) return false;
      d.semantic = s.text;
      d.hasSemantic = true;
    }
    if (!Annotations(&d.annotations)) return false;
    // A numeric parameter without a value is all zeros. With this its word count equals
    // Components() whether or not a value follows, and it must come after the array size, on which
    // that count depends.
    if (d.IsNumeric()) d.words.assign(d.Components(), 0);
    if (PeekPunct("=")) {
      lex_.Next();
      if (d.IsNumeric()) {
        if (!NumericInit(&d, name)) return false;
      } else if (d.type == FxParamType::String) {
        Tok s = lex_.Next();
        if (s.kind != Tok::String) {
          if (lex_.failed()) return false;
          return Fail(s, "string expected for '" + d.name + "'");
        }
        d.text = s.text;
      } else if (d.IsSampler()) {
        if (!SamplerInit(&d)) return false;
      } else {
        return Fail(name, "a texture parameter takes no value");
      }
    }
    if (!Expect(";")) return false;
    if (out_->parameters.size() >= kFxMaxParameters) return Fail(name, "too many parameters");
    out_->parameters.push_back(std::move(d));
    return true;
  }

  // Reads a render state value: words of the group or numbers, joined by "|". "Red | 8" for a
  // write mask gives 1 | 8 = 9.
  bool StateValue(Group g, uint32_t* value) {
    *value = 0;
    for (;;) {
      Tok t = lex_.Peek();
      uint32_t part = 0;
      if (t.kind == Tok::Ident && LookupGroup(g, t.text, &part)) {
        lex_.Next();
      } else if (t.kind == Tok::Ident) {
        // The word is refused here and not passed on to Scalar, so the message speaks of an
        // unknown value instead of a missing number.
        lex_.Next();
        return Fail(t, "unknown value '" + t.text + "'");
      } else {
        double d;
        if (!Scalar(&d)) return false;
        if (g == Group::Float) {
          part = FloatBits(static_cast<float>(d));
        } else {
          if (!(d >= -2147483648.0 && d <= 4294967295.0)) return Fail(t, "value out of range");
          // Goes through int64_t so that a negative number wraps in a defined way: -1 becomes
          // 0xFFFFFFFF, a handy way to write a full mask.
          part = static_cast<uint32_t>(static_cast<int64_t>(d));
        }
      }
      *value |= part;
      // Float values stop after one part, since combining float bits with a bitwise or would give
      // a meaningless number. A "|" after one is left for the caller, whose demand for ";" then
      // fails.
      if (!PeekPunct("|") || g == Group::Float) return true;
      lex_.Next();
    }
  }

  // Accepts "compile profile Entry()", a bare entry point name, or null for no shader. The profile
  // must be an identifier but is not stored. An empty entry means none, and Check skips it.
  bool ShaderValue(std::string* entry) {
    Tok t = lex_.Next();
    if (t.kind == Tok::Ident && t.text == "compile") {
      Tok profile = lex_.Next();
      if (profile.kind != Tok::Ident) {
        if (lex_.failed()) return false;
        return Fail(profile, "shader profile expected");
      }
      Tok e;
      if (!Name(&e, "entry point")) return false;
      if (!Expect("(") || !Expect(")")) return false;
      *entry = e.text;
      return true;
    }
    if (t.kind != Tok::Ident) {
      if (lex_.failed()) return false;
      return Fail(t, "entry point expected");
    }
    if (t.text.size() > kFxMaxNameLength) return Fail(t, "name longer than 255 characters");
    entry->clear();
    if (t.text != "null" && t.text != "NULL") *entry = t.text;
    return true;
  }

  // Reads one pass into the technique. ParseTechnique has already seen the "pass" keyword by
  // peeking, so the first token is taken without a test.
  bool ParsePass(FxTechniqueDecl* tech) {
    Tok kw = lex_.Next();  // "pass"
    FxPassDecl p;
    p.line = kw.line;
    Tok t = lex_.Peek();
    // The name is optional: "pass {" leaves it empty. Only a named pass is compared with the
    // earlier ones, so a technique may hold several without a name.
    if (t.kind == Tok::Ident) {
      Tok name;
      if (!Name(&name, "pass")) return false;
      p.name = name.text;
      for (const auto& other : tech->passes)
        if (!p.name.empty() && other.name == p.name) return Fail(name, "pass '" + p.name + "' given twice");
    }
    if (!Annotations(&p.annotations)) return false;
    if (!Expect("{")) return false;
    while (!PeekPunct("}")) {
      if (lex_.failed()) return false;
      Tok s = lex_.Next();
      if (s.kind != Tok::Ident) {
        if (lex_.failed()) return false;
        return Fail(s, "pass state expected");
      }
      // The two shader entries are tested before the table, because their values are names and not
      // numbers. A repeated shader entry replaces the earlier one, while repeated render states
      // are all kept in the order written.
      if (!Expect("=")) return false;
      if (IEquals(s.text, "VertexShader")) {
        if (!ShaderValue(&p.vertexShader)) return false;
      } else if (IEquals(s.text, "PixelShader")) {
        if (!ShaderValue(&p.pixelShader)) return false;
      } else {
        const StateName* st = nullptr;
        for (const auto& e : kStates)
          if (IEquals(s.text, e.name)) st = &e;
        if (!st) return Fail(s, "unknown render state '" + s.text + "'");
        uint32_t value;
        if (!StateValue(st->group, &value)) return false;
        if (p.states.size() >= 256) return Fail(s, "too many states in one pass");
        p.states.emplace_back(st->state, value);
      }
      if (!Expect(";")) return false;
    }
    lex_.Next();
    if (tech->passes.size() >= kFxMaxPasses) return Fail(kw, "too many passes");
    tech->passes.push_back(std::move(p));
    return true;
  }

  // Reads a technique and its passes. Its name must differ from those already read, and at least
  // one pass is required, so a technique in the finished file has a first pass.
  bool ParseTechnique() {
    lex_.Next();  // "technique"
    FxTechniqueDecl tech;
    Tok name;
    if (!Name(&name, "technique")) return false;
    tech.name = name.text;
    tech.line = name.line;
    for (const auto& other : out_->techniques)
      if (other.name == tech.name) return Fail(name, "technique '" + tech.name + "' given twice");
    if (!Annotations(&tech.annotations)) return false;
    if (!Expect("{")) return false;
    while (!PeekPunct("}")) {
      if (lex_.failed()) return false;
      Tok p = lex_.Peek();
      if (p.kind != Tok::Ident || p.text != "pass") {
        lex_.Next();
        return Fail(p, "'pass' expected in technique '" + tech.name + "'");
      }
      if (!ParsePass(&tech)) return false;
    }
    lex_.Next();
    if (tech.passes.empty()) return Fail(name, "technique '" + tech.name + "' has no pass");
    if (out_->techniques.size() >= kFxMaxTechniques) return Fail(name, "too many techniques");
    out_->techniques.push_back(std::move(tech));
    return true;
  }

  // Reads "glsl stage { ... }". The brace must be consumed by Expect right before RawBlock, which
  // then copies the code without passing it through the tokens of the effect grammar.
  bool ParseCode() {
    lex_.Next();  // "glsl"
    Tok stage = lex_.Next();
    FxCodeBlock block;
    if (stage.kind == Tok::Ident && stage.text == "common") {
      block.stage = FxStage::Common;
    } else if (stage.kind == Tok::Ident && stage.text == "vertex") {
      block.stage = FxStage::Vertex;
    } else if (stage.kind == Tok::Ident && stage.text == "pixel") {
      block.stage = FxStage::Pixel;
    } else {
      if (lex_.failed()) return false;
      return Fail(stage, "'common', 'vertex' or 'pixel' expected after 'glsl'");
    }
    if (!Expect("{")) return false;
    if (!lex_.RawBlock(&block.text, &block.line)) return false;
    std::vector<std::string_view> ids;
    // The identifiers are views into block.text, so they must be used before the block is moved
    // into the file below. Searching tokens and not raw text lets the word "uniform" appear in a
    // comment or within a longer name.
    GlslIdentifiers(block.text, &ids);
    for (const auto& id : ids)
      if (id == "uniform")
        return Fail(stage, "GLSL code declares a uniform: declare it as an effect parameter instead");
    out_->code.push_back(std::move(block));
    return true;
  }

  // Verifies what can be known only once the whole file is read: unique parameter names, sampler
  // textures and entry points. It stops at the first problem.
  bool Check() {
    // Carries nothing but a line number, so that Fail can be used for declarations whose tokens
    // are long gone.
    Tok at;
    std::set<std::string> names;
    for (const auto& p : out_->parameters) {
      at.line = p.line;
      if (!names.insert(p.name).second) return Fail(at, "parameter '" + p.name + "' given twice");
      if (p.name.compare(0, 3, "gl_") == 0 || p.name.compare(0, 3, "pl_") == 0)
        return Fail(at, "parameter names may not begin with 'gl_' or 'pl_'");
    }
    for (const auto& p : out_->parameters) {
      at.line = p.line;
      if (!p.IsSampler() && !p.samplerTexture.empty()) return Fail(at, "only samplers name a texture");
      if (p.IsSampler() && !p.samplerTexture.empty()) {
        const FxDecl* t = nullptr;
        // Searches all parameters and not just the earlier ones, so a sampler may stand before its
        // texture. Names are unique by now, so there is at most one match.
        for (const auto& q : out_->parameters)
          if (q.name == p.samplerTexture) t = &q;
        if (!t || !t->IsTexture())
          return Fail(at, "sampler '" + p.name + "' names '" + p.samplerTexture + "', which is not a texture parameter");
      }
    }
    std::string vertexCode, pixelCode;
    for (const auto& b : out_->code) {
      // Common blocks go to both stages, so an entry point defined there can serve either. The
      // added newline keeps the last token of one block from running into the first token of the
      // next.
      if (b.stage != FxStage::Pixel) vertexCode += b.text + "\n";
      if (b.stage != FxStage::Vertex) pixelCode += b.text + "\n";
    }
    const std::set<std::string> vertexEntries = GlslFunctions(vertexCode), pixelEntries = GlslFunctions(pixelCode);
    for (const auto& t : out_->techniques)
      for (const auto& p : t.passes) {
        at.line = p.line;
        // An entry defined only in a pixel block does not satisfy a vertex shader, and the reverse
        // holds too. The message names the line of the pass, not that of the state.
        if (!p.vertexShader.empty() && !vertexEntries.count(p.vertexShader))
          return Fail(at, "vertex entry point '" + p.vertexShader + "' is not defined");
        if (!p.pixelShader.empty() && !pixelEntries.count(p.pixelShader))
          return Fail(at, "pixel entry point '" + p.pixelShader + "' is not defined");
      }
    return true;
  }

  Lexer lex_;
  FxFile* out_;
};

}  // namespace

// Besides identifiers, it returns other characters outside blanks, comments and numbers as
// one-character views; GlslFunctions relies on this to see "(". The views point into the text, so
// the caller must keep it alive and unchanged while using them.
void GlslIdentifiers(const std::string& text, std::vector<std::string_view>* out) {
  out->clear();
  out->reserve(text.size() / 4 + 16);
  // Cutting from a string_view gives views of the original text. The substr of std::string would
  // give temporary strings, and views of those would dangle.
  const std::string_view all(text);
  size_t i = 0, n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t e = text.find("*/", i + 2);
      // A comment that is not closed runs to the end of the text. This ends the scan without an
      // error.
      i = e == std::string::npos ? n : e + 2;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t s = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
      out->push_back(all.substr(s, i - s));
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {  // numbers, so that 1e5 is no identifier
      while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
      continue;
    }
    out->push_back(all.substr(i, 1));
    ++i;
  }
}

// Looks for three tokens in a row: "void", a name and "(". "void main()" gives "main", however it
// is spaced and even with a comment in between. Functions with another return type are not listed,
// so they cannot serve as entry points.
std::set<std::string> GlslFunctions(const std::string& text) {
  std::vector<std::string_view> t;
  GlslIdentifiers(text, &t);
  std::set<std::string> names;
  // Written as i + 2 < size because size - 2 would wrap around for lists of fewer than two tokens.
  for (size_t i = 0; i + 2 < t.size(); ++i)
    if (t[i] == "void" && t[i + 2] == "(") names.emplace(t[i + 1]);
  return names;
}

// Clears the result first and again on failure, so the caller sees either a complete file or an
// empty one, with nothing left from an earlier call. The error pointer may be null; the result
// pointer may not.
bool ParseEffectFile(const char* data, size_t size, FxFile* out, std::string* error) {
  *out = FxFile();
  // A null pointer is refused only with a size above zero. Null with size zero is read as an empty
  // text, which then fails for want of the "effect" header.
  if (!data && size) {
    if (error) *error = "no data";
    return false;
  }
  Parser parser(data ? data : "", size, out);
  if (!parser.Run()) {
    if (error) *error = parser.error().empty() ? "malformed effect file" : parser.error();
    *out = FxFile();
    return false;
  }
  return true;
}

}  // namespace pl::gfx::detail
