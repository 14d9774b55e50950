/*
 * Turns the device's shader code into complete GLSL and links compiled shaders into a Program.
 * FullShaderSource wraps a shader's source between a prelude of uniforms and an epilogue whose
 * main calls the renamed entry point. Once both stages are compiled, LinkProgram links them, uses
 * ParseSemantic to turn attribute names into vertex usages and WrittenOutputs to find the colour
 * outputs, and records the uniform locations. The pl_ names in the preludes must match those
 * looked up in LinkProgram.
 */
#include "gl_program.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pl::gfx::detail {

namespace {

const char* kVertexPrelude = R"(
uniform vec4 pl_PosFix;
)";
const char* kCommonPrelude = R"(
uniform vec4 pl_Fog;
uniform vec4 pl_FogParams;
uniform vec4 pl_FogColor;
uniform int pl_ShadeMode;
uniform bool pl_ColorVertex;
uniform ivec4 pl_MaterialSources;
uniform bool pl_LocalViewer;
uniform bool pl_NormalizeNormals;
)";
const char* kPixelPrelude = R"(
uniform vec4 pl_AlphaTest;
layout(location = 0) out vec4 pl_FragColor;
layout(location = 1) out vec4 pl_FragData1;
layout(location = 2) out vec4 pl_FragData2;
layout(location = 3) out vec4 pl_FragData3;
)";
// The offset is scaled by w so that it is a constant shift after the perspective divide, and it is
// added before y is mirrored, so it is mirrored too. When pl_PosFix.z is set, depth moves from the
// range 0..w to -w..w: z = 0 becomes -w and z = w stays w.
const char* kVertexEpilogue = R"(
void main() {
  pl_entry();
  vec4 p = gl_Position;
  p.xy += pl_PosFix.xy * p.w;
  p.y = -p.y;
  if (pl_PosFix.z != 0.0) p.z = 2.0 * p.z - p.w;
  gl_Position = p;
}
)";
// Pixel shaders are built twice: with the alpha test, for draws that have
// it on, and without, for every other draw. A software rasteriser cannot
// write depth before shading a shader that may discard, nor skip a test
// it only learns is off from a uniform, so opaque draws take the plain one.
const char* kPixelPlainEpilogue = R"(
void main() {
  pl_entry();
}
)";
// Alpha is rounded to a whole number from 0 to 255 before comparing, so 0.5 becomes 128 and the
// equality tests are exact; pl_AlphaTest.z must use the same scale. A function code outside 2 to 8
// passes nothing.
const char* kPixelEpilogue = R"(
void main() {
  pl_entry();
  if (pl_AlphaTest.x != 0.0) {
    float a = floor(clamp(pl_FragColor.a, 0.0, 1.0) * 255.0 + 0.5);
    float r = pl_AlphaTest.z;
    int f = int(pl_AlphaTest.y);
    bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||
                (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);
    if (!pass) discard;
  }
}
)";

}  // namespace

// Splits a name into a known prefix and an optional index: COLOR gives index 0, TEXCOORD3 gives 3.
// TEXCOORD16 returns false although the outputs are already written, so callers must check the
// result before using them.
bool ParseSemantic(const std::string& name, DeclUsage* usage, uint32_t* index) {
  static const struct {
    const char* text;
    DeclUsage usage;
  } kNames[] = {{"POSITIONT", DeclUsage::PositionT}, {"POSITION", DeclUsage::Position},
                {"BLENDWEIGHT", DeclUsage::BlendWeight}, {"BLENDINDICES", DeclUsage::BlendIndices},
                {"NORMAL", DeclUsage::Normal},         {"PSIZE", DeclUsage::PSize},
                {"TEXCOORD", DeclUsage::TexCoord},     {"TANGENT", DeclUsage::Tangent},
                {"BINORMAL", DeclUsage::Binormal},     {"COLOR", DeclUsage::Color},
                {"FOG", DeclUsage::Fog},               {"DEPTH", DeclUsage::Depth}};
  for (const auto& n : kNames) {
    size_t len = std::strlen(n.text);
    if (name.compare(0, len, n.text) != 0) continue;
    std::string rest = name.substr(len);
    if (rest.empty()) {
      *usage = n.usage;
      *index = 0;
      return true;
    }
    // At most two digits reach stoul, so it cannot throw; the empty case was handled above.
    if (rest.size() <= 2 && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      *usage = n.usage;
      *index = static_cast<uint32_t>(std::stoul(rest));
      return *index <= 15;
    }
  }
  return false;
}

uint32_t WrittenOutputs(const std::string& source) {
  // Comments out first: a note about an output is no write.
  std::string code;
  code.reserve(source.size());
  for (size_t i = 0; i < source.size(); ++i) {
    if (source.compare(i, 2, "//") == 0) {
      // Stops on the newline, which is then copied, so the lines before and after stay apart.
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (source.compare(i, 2, "/*") == 0) {
      // The search starts past the opening mark, so its star cannot also close the comment. A
      // space replaces the comment to keep neighbouring tokens from joining.
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      code += ' ';
      continue;
    }
    code += source[i];
  }
  const auto identifier = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  uint32_t outputs = 1;
  for (uint32_t n = 1; n < 4; ++n) {
    const std::string name = "pl_FragData" + std::to_string(n);
    for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
      const size_t end = at + name.size();
      // Both neighbours must be non-identifier characters, so pl_FragData12 does not count as
      // pl_FragData1. Any whole-word mention sets the bit, even a read: naming only pl_FragData2
      // gives 1 | 4 = 5.
      if ((at == 0 || !identifier(code[at - 1])) && (end == code.size() || !identifier(code[end]))) {
        outputs |= 1u << n;
        break;
      }
    }
  }
  return outputs;
}

std::string FullShaderSource(const ShaderCode& c, int version, bool alphaTest) {
  // GLSL wants #version ahead of everything but comments and white space, so it starts the string.
  std::string s = version >= 45 ? "#version 450 core\n" : "#version 330 core\n";
  s += c.kind == ShaderKind::Vertex ? kVertexPrelude : kPixelPrelude;
  s += kCommonPrelude;
  // The macro renames the entry point, which may itself be called main, to the name the epilogue
  // calls. The #line restarts numbering so compile errors refer to the shader's own lines.
  s += "#define " + c.entry + " pl_entry\n#line 1\n";
  s += c.source;
  // Must precede the epilogue, or an entry named main would rename the epilogue's main as well.
  // The leading newline ends a last source line that has none.
  s += "\n#undef " + c.entry + "\n";
  s += c.kind == ShaderKind::Vertex ? kVertexEpilogue : alphaTest ? kPixelEpilogue : kPixelPlainEpilogue;
  return s;
}

// Appends to the lists in p without clearing them, so p should be fresh. A failed link returns
// before p is touched.
bool LinkProgram(GLuint vertexShader, GLuint pixelShader, const ShaderCode& vs, const ShaderCode& ps, Program* p,
                 std::string* error) {
  GLuint prog = glCreateProgram();
  glAttachShader(prog, vertexShader);
  glAttachShader(prog, pixelShader);
  glLinkProgram(prog);
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(prog, sizeof log - 1, nullptr, log);
    if (error) *error = log;
    glDeleteProgram(prog);
    return false;
  }
  p->name = prog;
  // Scans the shader's own source, since the pixel prelude declares every pl_FragData name and
  // would set all the bits.
  p->outputs = WrittenOutputs(ps.source);
  GLint count = 0;
  glGetProgramiv(prog, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[128];
    GLsizei len = 0;
    GLint size;
    GLenum type;
    glGetActiveAttrib(prog, static_cast<GLuint>(i), sizeof name, &len, &size, &type, name);
    DeclUsage usage;
    uint32_t index;
    // Skips active attributes that are no known semantic, such as gl_VertexID.
    if (!ParseSemantic(std::string(name, static_cast<size_t>(len)), &usage, &index)) continue;
    GLint loc = glGetAttribLocation(prog, name);
    if (loc >= 0) p->attribs.push_back({loc, usage, index});
  }
  // glUniform1iv acts on the current program, so this must come before the samplers are set. The
  // program stays current on return.
  glUseProgram(prog);
  auto collect = [&](const ShaderCode& code, std::vector<ProgramUniform>* out) {
    for (const auto& u : code.uniforms) {
      GLint loc = glGetUniformLocation(prog, u.name.c_str());
      if (loc < 0) continue;
      if (u.set == RegisterSet::Sampler) {
        std::vector<GLint> units(u.elements);
        // Sampler arrays take consecutive texture units: register 2 with 3 elements uses units 2,
        // 3 and 4.
        for (uint32_t e = 0; e < u.elements; ++e) units[e] = static_cast<GLint>(u.registerIndex + e);
        glUniform1iv(loc, static_cast<GLsizei>(u.elements), units.data());
      }
      // Keeps a pointer into code.uniforms, so both ShaderCode objects must outlive p with their
      // uniform lists unchanged.
      out->push_back({loc, &u, {}, false});
    }
  };
  collect(vs, &p->vsUniforms);
  collect(ps, &p->psUniforms);
  // A uniform named by both stages has one location in the linked program, so equal locations mark
  // both entries as shared.
  for (ProgramUniform& v : p->vsUniforms)
    for (ProgramUniform& f : p->psUniforms)
      if (v.location == f.location) v.shared = f.shared = true;
  // A uniform the linker dropped gives -1, which glUniform calls ignore; pl_AlphaTest does so with
  // the plain pixel epilogue unless the shader uses it itself.
  p->posFix = glGetUniformLocation(prog, "pl_PosFix");
  p->alphaTest = glGetUniformLocation(prog, "pl_AlphaTest");
  p->fog = glGetUniformLocation(prog, "pl_Fog");
  p->fogParams = glGetUniformLocation(prog, "pl_FogParams");
  p->fogColor = glGetUniformLocation(prog, "pl_FogColor");
  p->shadeMode = glGetUniformLocation(prog, "pl_ShadeMode");
  p->colorVertex = glGetUniformLocation(prog, "pl_ColorVertex");
  p->materialSources = glGetUniformLocation(prog, "pl_MaterialSources");
  p->localViewer = glGetUniformLocation(prog, "pl_LocalViewer");
  p->normalizeNormals = glGetUniformLocation(prog, "pl_NormalizeNormals");
  return true;
}

}  // namespace pl::gfx::detail
