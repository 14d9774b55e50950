// Shaders of the graphics device layer: GLSL sources with named constants.
//
// A shader source is GLSL (the layer supplies the #version line and drops
// one the source carries) with these conventions:
//  - the entry point is `void <entry>()`, named when compiling;
//  - vertex inputs are named by their semantic and index: `in vec3
//    POSITION;`, `in vec2 TEXCOORD0;`, `in vec4 COLOR0;` (POSITION,
//    BLENDWEIGHT, BLENDINDICES, NORMAL, PSIZE, TEXCOORD, TANGENT, BINORMAL,
//    COLOR, FOG; a missing index is 0); packed colours arrive as (r, g, b, a);
//  - a vertex shader writes gl_Position in the layer's clip space (x right,
//    y up, depth 0..w); the layer maps it onto the target;
//  - a pixel shader writes pl_FragColor (render target 0) and pl_FragData1
//    to pl_FragData3 (targets 1 to 3);
//  - constants are plain `uniform` declarations (float, vec2..vec4,
//    mat2..mat4, int, bool and their arrays; matrices multiply row vectors:
//    write `v * m`), numbered into four-float registers in declaration order;
//    samplers (sampler2D, samplerCube, sampler3D, sampler2DShadow) take
//    sampler units in declaration order;
//  - fixed-function states that a core profile lacks are handed to the
//    shaders as uniforms: pl_AlphaTest (enable, function, reference 0..1)
//    is applied by the layer after the pixel shader; pl_Fog (enable, table
//    mode, vertex mode, range), pl_FogParams (start, end, density),
//    pl_FogColor, pl_ShadeMode, pl_ColorVertex, pl_MaterialSources
//    (diffuse, specular, ambient, emissive), pl_LocalViewer and
//    pl_NormalizeNormals are there for shaders that want them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pl/export.h"
#include "pl/gfx/device.h"
#include "pl/gfx/types.h"

namespace pl::gfx {

class PL_API IBlob : public IObject {
 public:
  virtual const void* GetBufferPointer() = 0;
  virtual size_t GetBufferSize() = 0;
};

// A blob holding a copy of the bytes.
PL_API Result CreateBlob(const void* data, size_t size, IBlob** blob);

enum class ShaderKind : uint32_t { Vertex = 0, Pixel = 1 };

enum class ConstantType : uint32_t { Bool = 1, Int = 2, Float = 3, Sampler2D = 12, Sampler3D = 13, SamplerCube = 14 };
enum class RegisterSet : uint32_t { Float4 = 2, Sampler = 3 };

struct ConstantDesc {
  const char* name;
  ConstantType type;
  RegisterSet registerSet;
  uint32_t registerIndex;
  uint32_t registerCount;
  uint32_t rows;      // 1 for scalars and vectors
  uint32_t columns;   // components of a vector, columns of a matrix
  uint32_t elements;  // array size, 1 when not an array
};

using ConstantHandle = uintptr_t;  // 0: no such constant

class PL_API IConstantTable : public IObject {
 public:
  virtual ShaderKind GetKind() = 0;
  virtual uint32_t GetConstantCount() = 0;
  virtual ConstantHandle GetConstant(uint32_t index) = 0;
  virtual ConstantHandle GetConstantByName(const char* name) = 0;
  virtual Result GetConstantDesc(ConstantHandle handle, ConstantDesc* desc) = 0;
  // The sampler unit of a sampler constant, or -1.
  virtual int32_t GetSamplerIndex(ConstantHandle handle) = 0;
  // Writes the constants' registers on the device (vertex or pixel set).
  virtual Result SetFloat(IDevice* device, ConstantHandle handle, float value) = 0;
  virtual Result SetInt(IDevice* device, ConstantHandle handle, int32_t value) = 0;
  virtual Result SetBool(IDevice* device, ConstantHandle handle, bool value) = 0;
  virtual Result SetVector(IDevice* device, ConstantHandle handle, const float value[4]) = 0;
  virtual Result SetMatrix(IDevice* device, ConstantHandle handle, const Matrix& value) = 0;
  virtual Result SetFloatArray(IDevice* device, ConstantHandle handle, const float* values, uint32_t count) = 0;
  virtual Result SetMatrixArray(IDevice* device, ConstantHandle handle, const Matrix* values, uint32_t count) = 0;
  // Writes every constant's initial value (0 when the source gives none).
  virtual Result SetDefaults(IDevice* device) = 0;
};

// Checks and packs a shader. profile: "vs..." / "ps..." (e.g. "vs_2_0").
// Fails with kErrFail (and a message in *errors when given) when the
// source has no entry point of that name or its constants cannot be read;
// GLSL errors of the body are reported by the device that creates the
// shader. The code blob is what CreateVertexShader/CreatePixelShader take.
PL_API Result CompileShader(const char* source, size_t length, const char* entry, const char* profile, uint32_t flags,
                            IBlob** code, IBlob** errors, IConstantTable** table);
PL_API Result GetShaderConstantTable(const void* code, size_t size, IConstantTable** table);

}  // namespace pl::gfx
