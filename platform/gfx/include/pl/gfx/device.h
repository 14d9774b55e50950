// The graphics device layer: one device, its swap chains and resources.
//
// Objects are reference counted: a creating call hands out one reference,
// and Get... calls that return an object add one (release it when done).
// The device itself holds a reference on everything bound to it (targets,
// textures, streams, indices, declaration, shaders) until it is unbound.
// Surfaces and volumes of a texture share the texture's reference count.
//
// Two backends implement the interface:
//  - the recording backend has no GPU: resources keep their contents in
//    memory, clears fill them, draws only record; every state-changing call
//    is written to the device's recorder so that tests can compare the
//    sequence of calls exactly;
//  - the OpenGL backend (3.3 core or later) renders headless through EGL or
//    into a window (see framework.h); it keeps the same record when asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pl/export.h"
#include "pl/gfx/types.h"

namespace pl::gfx {

class IDevice;
class IRecorder;

class PL_API IObject {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IObject() = default;
};

// Releases and clears a pointer when it is set.
template <class T>
inline void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

class PL_API IResource : public IObject {
 public:
  virtual IDevice* GetDevice() = 0;  // no reference added
  virtual ResourceType GetType() = 0;
  virtual Pool GetPool() = 0;
  // Number of the object in its device's record ("#12"); unique per device.
  virtual uint32_t GetSerial() = 0;
};

class IBaseTexture;

class PL_API ISurface : public IResource {
 public:
  virtual Result GetDesc(SurfaceDesc* desc) = 0;
  // A null rectangle locks the whole surface. Render targets may be locked
  // for reading: their current contents are read back first.
  virtual Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect() = 0;
  // The texture the surface belongs to, or null (no reference added).
  virtual IBaseTexture* GetContainer() = 0;
  // How many clears and draws have written the surface while it was bound
  // as a target: a caller that notes it after drawing can tell later
  // whether anything else has written the surface since.
  virtual uint64_t GetWriteCount() = 0;
};

class PL_API IVolume : public IResource {
 public:
  virtual Result GetDesc(VolumeDesc* desc) = 0;
  virtual Result LockBox(LockedBox* locked, const Box* box, uint32_t flags) = 0;
  virtual Result UnlockBox() = 0;
};

class PL_API IBaseTexture : public IResource {
 public:
  virtual uint32_t GetLevelCount() = 0;
  // Rebuilds the smaller levels from level 0 (textures with automatic
  // mip-map generation).
  virtual void GenerateMipSubLevels() = 0;
};

class PL_API ITexture : public IBaseTexture {
 public:
  virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
  virtual Result GetSurfaceLevel(uint32_t level, ISurface** surface) = 0;
  virtual Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect(uint32_t level) = 0;
};

class PL_API ICubeTexture : public IBaseTexture {
 public:
  virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
  virtual Result GetCubeMapSurface(CubeFace face, uint32_t level, ISurface** surface) = 0;
  virtual Result LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect(CubeFace face, uint32_t level) = 0;
};

class PL_API IVolumeTexture : public IBaseTexture {
 public:
  virtual Result GetLevelDesc(uint32_t level, VolumeDesc* desc) = 0;
  virtual Result GetVolumeLevel(uint32_t level, IVolume** volume) = 0;
  virtual Result LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags) = 0;
  virtual Result UnlockBox(uint32_t level) = 0;
};

class PL_API IVertexBuffer : public IResource {
 public:
  virtual Result GetDesc(BufferDesc* desc) = 0;
  // offset and size in bytes; size 0 locks to the end.
  virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual Result Unlock() = 0;
};

class PL_API IIndexBuffer : public IResource {
 public:
  virtual Result GetDesc(BufferDesc* desc) = 0;
  virtual Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
  virtual Result Unlock() = 0;
};

class PL_API IVertexDeclaration : public IObject {
 public:
  // Copies the elements, end marker included; *count gets their number
  // (with the end marker). elements may be null to ask for the count.
  virtual Result GetDeclaration(VertexElement* elements, uint32_t* count) = 0;
  virtual uint32_t GetSerial() = 0;
};

class PL_API IVertexShader : public IObject {
 public:
  virtual uint32_t GetSerial() = 0;
};

class PL_API IPixelShader : public IObject {
 public:
  virtual uint32_t GetSerial() = 0;
};

class PL_API IQuery : public IObject {
 public:
  virtual QueryType GetType() = 0;
  virtual uint32_t GetDataSize() = 0;
  virtual Result Issue(uint32_t flags) = 0;
  // kOk with the answer (occlusion: the number of samples as uint32),
  // kFalse while it is not ready, kErrDeviceLost after a loss.
  virtual Result GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

class PL_API ISwapChain : public IObject {
 public:
  virtual Result GetBackBuffer(uint32_t index, ISurface** surface) = 0;
  virtual Result GetPresentParameters(PresentParams* params) = 0;
  virtual Result Present() = 0;
};

enum class BackendKind : uint32_t { Recording = 0, OpenGL = 1 };

class PL_API IDevice : public IObject {
 public:
  virtual BackendKind GetBackendKind() = 0;
  // The call record of this device (never null). The recording backend
  // records from the start; the OpenGL backend records once enabled.
  virtual IRecorder* GetRecorder() = 0;

  // ---- cooperative level, reset, presentation
  virtual Result TestCooperativeLevel() = 0;
  // Resizes the implicit swap chain and its automatic depth buffer. The
  // back-buffer and depth surface objects stay the same objects.
  virtual Result Reset(PresentParams* params) = 0;
  virtual Result Present() = 0;
  virtual uint32_t GetNumberOfSwapChains() = 0;
  virtual Result GetSwapChain(uint32_t index, ISwapChain** chain) = 0;
  virtual Result CreateAdditionalSwapChain(PresentParams* params, ISwapChain** chain) = 0;
  virtual Result GetBackBuffer(uint32_t chain, uint32_t index, ISurface** surface) = 0;
  // Whether a format can be created for a usage and resource type.
  virtual Result CheckDeviceFormat(uint32_t usage, ResourceType type, Format format) = 0;

  // ---- resources
  virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                               Pool pool, ITexture** texture) = 0;
  virtual Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                   ICubeTexture** texture) = 0;
  virtual Result CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                     Format format, Pool pool, IVolumeTexture** texture) = 0;
  virtual Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultisampleType ms,
                                    uint32_t quality, bool lockable, ISurface** surface) = 0;
  virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultisampleType ms,
                                           uint32_t quality, bool discard, ISurface** surface) = 0;
  virtual Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                             ISurface** surface) = 0;
  virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                    IVertexBuffer** buffer) = 0;
  virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                   IIndexBuffer** buffer) = 0;
  virtual Result CreateVertexDeclaration(const VertexElement* elements, IVertexDeclaration** declaration) = 0;
  // code: the output of CompileShader (shader.h).
  virtual Result CreateVertexShader(const void* code, size_t size, IVertexShader** shader) = 0;
  virtual Result CreatePixelShader(const void* code, size_t size, IPixelShader** shader) = 0;
  // A null query pointer asks only whether the kind is supported.
  virtual Result CreateQuery(QueryType type, IQuery** query) = 0;

  // ---- render targets
  virtual Result SetRenderTarget(uint32_t index, ISurface* surface) = 0;
  virtual Result GetRenderTarget(uint32_t index, ISurface** surface) = 0;
  virtual Result SetDepthStencilSurface(ISurface* surface) = 0;
  virtual Result GetDepthStencilSurface(ISurface** surface) = 0;

  // ---- frame
  virtual Result BeginScene() = 0;
  virtual Result EndScene() = 0;
  // Clears the viewport (intersected with the rectangles when given, and
  // with the scissor rectangle when scissor testing is on).
  virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) = 0;

  // ---- states
  virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
  virtual Result GetRenderState(RenderState state, uint32_t* value) = 0;
  virtual Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) = 0;
  virtual Result GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) = 0;
  virtual Result SetTexture(uint32_t sampler, IBaseTexture* texture) = 0;
  virtual Result GetTexture(uint32_t sampler, IBaseTexture** texture) = 0;
  virtual Result SetViewport(const Viewport* viewport) = 0;
  virtual Result GetViewport(Viewport* viewport) = 0;
  virtual Result SetScissorRect(const Rect* rect) = 0;
  virtual Result GetScissorRect(Rect* rect) = 0;

  // ---- shaders and their constants (four floats per register)
  virtual Result SetVertexShader(IVertexShader* shader) = 0;
  virtual Result SetPixelShader(IPixelShader* shader) = 0;
  // The bound shaders, with a reference added for the caller (null when
  // none is bound).
  virtual Result GetVertexShader(IVertexShader** shader) = 0;
  virtual Result GetPixelShader(IPixelShader** shader) = 0;
  virtual Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
  virtual Result GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) = 0;
  virtual Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) = 0;
  virtual Result GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) = 0;

  // ---- geometry
  virtual Result SetVertexDeclaration(IVertexDeclaration* declaration) = 0;
  virtual Result SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
  virtual Result GetStreamSource(uint32_t stream, IVertexBuffer** buffer, uint32_t* offset, uint32_t* stride) = 0;
  virtual Result SetStreamSourceFreq(uint32_t stream, uint32_t setting) = 0;
  virtual Result SetIndices(IIndexBuffer* indices) = 0;
  virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  virtual Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t startIndex, uint32_t primitiveCount) = 0;
  // The user-memory draws leave stream 0 (and the indices) unbound.
  virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) = 0;
  virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t primitiveCount, const void* indices, Format indexFormat,
                                        const void* vertices, uint32_t stride) = 0;

  // ---- surface copies
  virtual Result StretchRect(ISurface* source, const Rect* sourceRect, ISurface* dest, const Rect* destRect,
                             TextureFilter filter) = 0;
  virtual Result GetRenderTargetData(ISurface* renderTarget, ISurface* dest) = 0;
  virtual Result ColorFill(ISurface* surface, const Rect* rect, Color color) = 0;
};

// Number of vertices a primitive count covers.
PL_API uint32_t VertexCountOf(PrimitiveType type, uint32_t primitiveCount);

// Bytes per pixel of an uncompressed format, per 4x4 block of a compressed
// one; 0 for formats without storage.
struct FormatInfo {
  uint32_t bitsPerPixel;  // 4 for DXT1, 8 for DXT2..5
  bool compressed;        // 4x4 blocks
  bool depth;
  bool hasAlpha;
};
PL_API FormatInfo GetFormatInfo(Format format);
// Bytes of one row (or one row of blocks) and the number of rows (of blocks)
// of a surface of the format.
PL_API void SurfaceLayout(Format format, uint32_t width, uint32_t height, uint32_t* pitch, uint32_t* rows);
// Number of levels of a full chain down to 1 x 1 (x 1).
PL_API uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth = 1);

// ---------------------------------------------------------------- backends
// A device without a GPU (see above). Never fails for valid parameters.
PL_API Result CreateRecordingDevice(const PresentParams& params, IDevice** device);

// A headless OpenGL device (EGL, Mesa's surfaceless platform or the default
// display). kErrNotAvailable when no OpenGL 3.3 core context can be made;
// *reason then says why.
PL_API Result CreateHeadlessGLDevice(const PresentParams& params, IDevice** device, std::string* reason);

}  // namespace pl::gfx
