// What a backend does for the device core: mirror resources on a GPU (or
// record them), draw, present and answer queries. The recording backend and
// the OpenGL backend implement it. Internal.
#pragma once

#include <cstdint>
#include <string>

#include "pl/gfx/device.h"
#include "resource.h"

namespace pl::gfx::detail {

class SurfaceImpl;
class ShaderImpl;
class QueryImpl;
class SwapChainImpl;

struct DrawCall {
  enum class Kind { Plain, Indexed, UserPlain, UserIndexed } kind;
  PrimitiveType type;
  uint32_t primitiveCount;
  uint32_t vertexCount;  // vertices the primitive count covers
  int32_t baseVertex;    // Indexed
  uint32_t startVertex;  // Plain
  uint32_t startIndex;   // Indexed
  uint32_t minIndex, numVertices;
  const void* userVertices;
  uint32_t userStride;
  const void* userIndices;
  Format userIndexFormat;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual BackendKind Kind() const = 0;
  virtual bool SupportsFormat(uint32_t usage, ResourceType type, Format format) = 0;
  // The resource is going away (or the device shuts down): drop its GPU object.
  virtual void ReleaseGpu(ResourceCore& core, ResourceType type) = 0;
  // Copies what the GPU rendered into the surface's memory copy.
  virtual void ReadBack(SurfaceImpl* surface) = 0;
  // true when the backend rebuilt the levels itself (they become GPU-newer).
  virtual bool GenerateMips(TextureCommon* texture) = 0;
  virtual Result CreateShader(ShaderImpl* shader, std::string* error) = 0;
  virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) = 0;
  virtual Result Draw(const DrawCall& call) = 0;
  virtual Result Present(SwapChainImpl* chain) = 0;
  virtual Result QueryIssue(QueryImpl* query, uint32_t flags) = 0;
  virtual Result QueryGetData(QueryImpl* query, uint32_t* value, uint32_t flags) = 0;
  // Switches fragment-shader invocation counting on or off (false when the
  // backend cannot count) and adds what was counted since the last call to
  // *counted, waiting for the queued work.
  virtual bool CountFragments(bool on, uint64_t* counted) {
    (void)counted;
    return !on;
  }
  // The device's last outside reference is gone: release the GPU context.
  virtual void Shutdown() = 0;
};

}  // namespace pl::gfx::detail
