// Shader programs of the OpenGL backend: the GLSL the device's shader code
// becomes (preludes for the device's fixed states, the entry point wrapped
// for the y mirror and half-pixel move), and a linked vertex and pixel
// shader pair with the locations of its attributes and uniforms. Internal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gl_api.h"
#include "pl/gfx/device.h"
#include "shader_object.h"

namespace pl::gfx::detail {

struct ProgramAttrib {
  GLint location;
  DeclUsage usage;
  uint32_t index;
};
struct ProgramUniform {
  GLint location;
  const UniformInfo* info;
  // The registers last sent to the location (a program keeps its uniforms),
  // so that unchanged values are not sent again; never kept for a location
  // both stages name, which two register files feed.
  std::vector<float> sent;
  bool shared = false;
};
struct Program {
  GLuint name = 0;
  uint32_t vs = 0, ps = 0;  // serials
  std::vector<ProgramAttrib> attribs;
  std::vector<ProgramUniform> vsUniforms, psUniforms;
  GLint posFix = -1, alphaTest = -1, fog = -1, fogParams = -1, fogColor = -1, shadeMode = -1, colorVertex = -1,
        materialSources = -1, localViewer = -1, normalizeNormals = -1;
  // Bit i: the pixel shader writes colour output i (pl_FragColor is 0,
  // pl_FragDataN is N). Output 0 always counts as written.
  uint32_t outputs = 1;
};

// The colour outputs a pixel shader's own source writes (the bits of
// Program::outputs): pl_FragDataN named outside comments.
uint32_t WrittenOutputs(const std::string& source);

// The complete GLSL of a shader for a context of the given version
// (major * 10 + minor); a pixel shader with the fixed-function alpha test
// (pl_AlphaTest, discarding what fails it) or without any.
std::string FullShaderSource(const ShaderCode& code, int version, bool alphaTest);

// Links two compiled shaders into p (p->name 0 and the log in *error when
// linking fails) and finds its attributes and uniforms.
bool LinkProgram(GLuint vertexShader, GLuint pixelShader, const ShaderCode& vs, const ShaderCode& ps, Program* p,
                 std::string* error);

}  // namespace pl::gfx::detail
