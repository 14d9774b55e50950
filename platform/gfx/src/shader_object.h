// Vertex and pixel shaders as the device holds them: the parsed code blob
// (kind, entry point, GLSL source and its uniforms), built by the backend.
// Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/shader.h"
#include "resource.h"

namespace pl::gfx::detail {

// A parsed uniform of a shader source.
struct UniformInfo {
  std::string name;
  ConstantType type;
  RegisterSet set;
  uint32_t rows, columns, elements;
  uint32_t registerIndex, registerCount;  // float4 registers, or sampler units
  std::vector<float> defaults;            // registerCount * 4 floats
};

// The parsed contents of a code blob.
struct ShaderCode {
  ShaderKind kind;
  std::string entry;
  std::string source;  // the GLSL as written (without #version)
  std::vector<UniformInfo> uniforms;
};
bool ParseShaderCode(const void* code, size_t size, ShaderCode* out);
bool ParseUniforms(const std::string& source, std::vector<UniformInfo>* out, std::string* error);

class ShaderImpl {
 public:
  ShaderImpl(DeviceCore* device, ShaderCode code);
  virtual ~ShaderImpl();
  ResourceCore core;
  ShaderCode code;
};

class VertexShaderImpl final : public Counted<IVertexShader>, public ShaderImpl {
 public:
  using ShaderImpl::ShaderImpl;
  uint32_t GetSerial() override { return core.serial; }
};
class PixelShaderImpl final : public Counted<IPixelShader>, public ShaderImpl {
 public:
  using ShaderImpl::ShaderImpl;
  uint32_t GetSerial() override { return core.serial; }
};

}  // namespace pl::gfx::detail
