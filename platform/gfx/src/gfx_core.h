// The device core shared by the backends: resources keep their contents in
// memory, the device keeps every state and validates calls the way the
// renderer's code expects, and a backend mirrors what it needs onto a GPU.
// Internal to the platform layer.
#pragma once

#include <atomic>
#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"
#include "pl/gfx/shader.h"

namespace pl::gfx::detail {

// Declares a graphics device with its textures, buffers, shaders, queries and swap chains, and the
// Backend interface that does the GPU work for them. Set calls leave their values in DeviceCore's
// public fields; a draw is packed into a DrawCall and handed to the backend, which reads the rest
// of the state from those fields. Each GPU-backed object embeds a ResourceCore that links it to
// its device and to the backend's object. Dirty flags on the resources tell which copy of the
// contents is ahead. A device is built in two steps, the constructor and then Start, because the
// backend is installed only by the second.
class DeviceCore;
class TextureCommon;

// ---------------------------------------------------------------- recorder
class Recorder final : public IRecorder {
 public:
  void Enable(bool enable) override;
  bool IsEnabled() const override;
  // Hands out the recorder's own list rather than a copy, so its contents change with later
  // recording. CallsStartingWith returns a separate vector.
  const std::vector<std::string>& Calls() const override { return calls_; }
  std::vector<std::string> CallsStartingWith(const char* prefix) const override;
  void Clear() override;
  void FailCall(const char* name, Result result, uint32_t times) override;
  void Note(const std::string& line) override;

  // Records "name(args)"; answers the injected failure for the name or kOk.
  Result Record(const char* name, const char* fmt, va_list args);
  // The injected answer for an operation that is not recorded (a getter),
  // or kOk.
  Result Injected(const char* name);

 private:
  // Mutable so that const methods can lock it too.
  mutable std::mutex mutex_;
  bool enabled_ = false;
  std::vector<std::string> calls_;
  struct Failure {
    Result result;
    uint32_t times;
  };
  // Keyed by call name, so a name has at most one pending failure entry at a time.
  std::map<std::string, Failure> failures_;
};

// "#serial" or "null".
std::string Ref(uint32_t serial);

// ---------------------------------------------------------------- resources
// What every device object shares: its device, record number and the slot a
// backend keeps its own object in.
struct ResourceCore {
  // A plain pointer that holds no reference by itself.
  DeviceCore* device = nullptr;
  // The device's counter starts at 1, so 0 marks an object that has not been numbered yet.
  uint32_t serial = 0;
  // Untyped because each backend stores its own kind of object here. Only the backend can
  // interpret it, and it is dropped through Backend::ReleaseGpu.
  void* gpu = nullptr;  // the backend's object
};

// One two-dimensional image, either a level of a texture or a surface standing alone. The memory
// copy in cpu is laid out by pitch and rows, while cpuDirty and gpuNewer track news in opposite
// directions between it and the GPU.
class SurfaceImpl final : public ISurface {
 public:
  // owner null: a surface of its own (render target, depth stencil, back
  // buffer, offscreen plain surface) with its own reference count.
  SurfaceImpl(DeviceCore* device, TextureCommon* owner, uint32_t level, uint32_t face, const SurfaceDesc& desc);
  ~SurfaceImpl() override;

  uint32_t AddRef() override;
  uint32_t Release() override;
  IDevice* GetDevice() override;
  ResourceType GetType() override { return ResourceType::Surface; }
  Pool GetPool() override { return desc.pool; }
  uint32_t GetSerial() override;
  Result GetDesc(SurfaceDesc* out) override;
  Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
  Result UnlockRect() override;
  IBaseTexture* GetContainer() override;

  // Allocates the memory copy (zero-filled) when missing.
  void EnsureCpu();
  // Brings the memory copy up to date with what the GPU rendered.
  void SyncToCpu();
  // The cast comes before the multiplication so that the product is formed in size_t. With 64-bit
  // sizes, a pitch of 65536 and 65536 rows give 4294967296, where a 32-bit product would wrap to
  // 0.
  size_t ByteSize() const { return static_cast<size_t>(pitch) * rows; }

  ResourceCore core;
  // When set, the texture holds this surface in a unique_ptr, so the surface lives exactly as long
  // as its place in that texture and must not be deleted through a count of its own.
  TextureCommon* owner;
  uint32_t level;
  uint32_t face;
  SurfaceDesc desc;
  uint32_t pitch = 0;
  uint32_t rows = 0;
  // May be empty until EnsureCpu has run, so call that before taking a pointer into it.
  std::vector<uint8_t> cpu;
  bool locked = false;
  // Kept from the lock because UnlockRect receives no flags and has to learn here how the surface
  // was locked.
  uint32_t lockFlags = 0;
  bool cpuDirty = false;  // the memory copy holds news for the GPU
  bool gpuNewer = false;  // the GPU copy holds news for the memory copy
  bool isBackBuffer = false;

 private:
  // Starts at 1: the creator already holds the first reference.
  std::atomic<uint32_t> refs_{1};
};

// One level of a volume texture. It has no reference count, serial or device pointer of its own,
// so the methods that deal with those depend on owner, which therefore cannot be null as it can
// for a surface.
class VolumeImpl final : public IVolume {
 public:
  VolumeImpl(TextureCommon* owner, uint32_t level, const VolumeDesc& desc);
  uint32_t AddRef() override;
  uint32_t Release() override;
  IDevice* GetDevice() override;
  ResourceType GetType() override { return ResourceType::Volume; }
  Pool GetPool() override { return desc.pool; }
  uint32_t GetSerial() override;
  Result GetDesc(VolumeDesc* out) override;
  Result LockBox(LockedBox* locked, const Box* box, uint32_t flags) override;
  Result UnlockBox() override;

  void EnsureCpu();
  TextureCommon* owner;
  uint32_t level;
  VolumeDesc desc;
  // One figure more than a surface needs, because the memory copy also has to be stepped through
  // slice by slice.
  uint32_t rowPitch = 0, rows = 0, slicePitch = 0;
  std::vector<uint8_t> cpu;
  bool locked = false;
  uint32_t lockFlags = 0;
  // There is no gpuNewer beside it: a volume tracks news only from memory towards the GPU.
  bool cpuDirty = false;
};

// The storage and state shared by 2d, cube and volume textures.
class TextureCommon {
 public:
  TextureCommon(DeviceCore* device, ResourceType type, uint32_t width, uint32_t height, uint32_t depth,
                uint32_t levels, uint32_t usage, Format format, Pool pool);
  // Virtual so that deleting a texture through a TextureCommon pointer also runs the derived
  // class's destructor.
  virtual ~TextureCommon();
  // TextureCommon does not derive from IBaseTexture, so code holding only the common part needs
  // this call to reach the public interface. TextureOf goes the other way.
  virtual IBaseTexture* AsBase() = 0;

  uint32_t AddRefT() { return ++refs_; }
  uint32_t ReleaseT();
  void GenerateMips();
  // Turns a face and level into one index: with 5 levels, face 2 level 3 is entry 2 * 5 + 3 = 13.
  // Nothing is range-checked, so callers must first make sure that the index lies within surfaces.
  // The pointer comes without an added reference.
  SurfaceImpl* Surface(uint32_t face, uint32_t level) { return surfaces[face * levels + level].get(); }
  bool AnyDirty() const;

  ResourceCore core;
  ResourceType type;
  uint32_t width, height, depth, levels, usage;
  Format format;
  Pool pool;
  // The constructor takes no face count, so this has to follow from the resource type.
  uint32_t faces;
  std::vector<std::unique_ptr<SurfaceImpl>> surfaces;  // face-major: face * levels + level
  // The levels of a volume texture, owned by it just as surfaces are owned by the other kinds.
  std::vector<std::unique_ptr<VolumeImpl>> volumes;
  bool mipsDirty = false;  // level 0 changed on a texture with automatic mip-maps

 private:
  std::atomic<uint32_t> refs_{1};
};

// Joins a public texture interface to the shared storage. The helpers in TextureCommon carry names
// of their own, such as AddRefT and GenerateMips, so that the interface's virtual methods can be
// overridden here and simply forward to them.
template <class I>
class TextureT : public I, public TextureCommon {
 public:
  using TextureCommon::TextureCommon;
  uint32_t AddRef() override { return AddRefT(); }
  uint32_t Release() override { return ReleaseT(); }
  IDevice* GetDevice() override;
  ResourceType GetType() override { return type; }
  Pool GetPool() override { return pool; }
  uint32_t GetSerial() override { return core.serial; }
  uint32_t GetLevelCount() override { return levels; }
  void GenerateMipSubLevels() override { GenerateMips(); }
  // The conversion moves the pointer to the interface part of the object, which need not share an
  // address with the TextureCommon part. A reinterpret_cast between the two would therefore be
  // wrong.
  IBaseTexture* AsBase() override { return this; }
};

class Texture2dImpl final : public TextureT<ITexture> {
 public:
  using TextureT::TextureT;
  Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
  Result GetSurfaceLevel(uint32_t level, ISurface** surface) override;
  Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
  Result UnlockRect(uint32_t level) override;
};

// Every level call here also names a face, since the face and the level together select an entry
// in the face-major surface list.
class CubeTextureImpl final : public TextureT<ICubeTexture> {
 public:
  using TextureT::TextureT;
  Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
  Result GetCubeMapSurface(CubeFace face, uint32_t level, ISurface** surface) override;
  Result LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
  Result UnlockRect(CubeFace face, uint32_t level) override;
};

// Levels are boxes rather than rectangles, so they are described, locked and handed out as IVolume
// instead of ISurface.
class VolumeTextureImpl final : public TextureT<IVolumeTexture> {
 public:
  using TextureT::TextureT;
  Result GetLevelDesc(uint32_t level, VolumeDesc* desc) override;
  Result GetVolumeLevel(uint32_t level, IVolume** volume) override;
  Result LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags) override;
  Result UnlockBox(uint32_t level) override;
};

// Vertex and index buffers: a memory copy, mirrored by the backend.
class BufferCommon {
 public:
  // The size is not stored in a field of its own; the length of cpu is what records it.
  BufferCommon(DeviceCore* device, ResourceType type, uint32_t size, uint32_t usage, Format format, Pool pool);
  virtual ~BufferCommon();
  uint32_t AddRefB() { return ++refs_; }
  uint32_t ReleaseB();
  Result LockB(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  Result UnlockB();
  Result GetDescB(BufferDesc* desc);

  ResourceCore core;
  ResourceType type;
  std::vector<uint8_t> cpu;
  uint32_t usage;
  Format format;
  Pool pool;
  bool locked = false;
  // Remembered for UnlockB, which is given no flags.
  uint32_t lockFlags = 0;
  // Starts true, unlike the flag of a surface or volume, so a new buffer counts as not yet
  // mirrored even if nobody has locked it.
  bool cpuDirty = true;

 private:
  std::atomic<uint32_t> refs_{1};
};

// One class for vertex and index buffers: they differ only in the interface
// they answer to.
template <class I>
class BufferT final : public I, public BufferCommon {
 public:
  using BufferCommon::BufferCommon;
  uint32_t AddRef() override { return AddRefB(); }
  uint32_t Release() override { return ReleaseB(); }
  IDevice* GetDevice() override;
  ResourceType GetType() override { return type; }
  Pool GetPool() override { return pool; }
  uint32_t GetSerial() override { return core.serial; }
  Result GetDesc(BufferDesc* desc) override { return GetDescB(desc); }
  Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override {
    return LockB(offset, size, data, flags);
  }
  Result Unlock() override { return UnlockB(); }
};
using VertexBufferImpl = BufferT<IVertexBuffer>;
using IndexBufferImpl = BufferT<IIndexBuffer>;

// Plain reference counting for the small objects.
template <class I>
class Counted : public I {
 public:
  uint32_t AddRef() override { return ++refs_; }
  // The new count is kept in a local because the member is gone once the object is deleted. With
  // two holders the first call returns 1, and the second reaches 0, deletes the object and returns
  // 0. Objects must come from new, and a caller may not touch its pointer after giving up its
  // reference.
  uint32_t Release() override {
    uint32_t r = --refs_;
    if (r == 0) delete this;
    return r;
  }

 private:
  // The creator's reference is counted from the start, so a new object needs no AddRef.
  std::atomic<uint32_t> refs_{1};
};

class DeclarationImpl final : public Counted<IVertexDeclaration> {
 public:
  DeclarationImpl(DeviceCore* device, std::vector<VertexElement> elements);
  ~DeclarationImpl() override;
  Result GetDeclaration(VertexElement* elements, uint32_t* count) override;
  uint32_t GetSerial() override { return core.serial; }
  ResourceCore core;
  // The vector's size is the number of real elements, so code walking it need not look for a
  // terminator.
  std::vector<VertexElement> elements;  // without the end marker
};

// A parsed uniform of a shader source.
struct UniformInfo {
  std::string name;
  ConstantType type;
  RegisterSet set;
  uint32_t rows, columns, elements;
  uint32_t registerIndex, registerCount;  // float4 registers, or sampler units
  // A uniform covering 4 registers, for example, has 16 floats here.
  std::vector<float> defaults;            // registerCount * 4 floats
};

// The parsed contents of a code blob.
struct ShaderCode {
  ShaderKind kind;
  std::string entry;
  // GLSL accepts #version only ahead of other statements, so a backend that wants one has to put
  // it in front of this text.
  std::string source;  // the GLSL as written (without #version)
  std::vector<UniformInfo> uniforms;
};
// Failure is reported only as false, with no text, whereas ParseUniforms also has a string for the
// reason.
bool ParseShaderCode(const void* code, size_t size, ShaderCode* out);
bool ParseUniforms(const std::string& source, std::vector<UniformInfo>* out, std::string* error);

// The part that vertex and pixel shaders have in common. Backend::CreateShader takes this type, so
// one backend method builds both kinds and tells them apart by code.kind.
class ShaderImpl {
 public:
  ShaderImpl(DeviceCore* device, ShaderCode code);
  virtual ~ShaderImpl();
  ResourceCore core;
  ShaderCode code;
};

// Counted supplies the interface and lifetime, ShaderImpl the device link and parsed code. The two
// bases sit at different addresses within the object, so conversions between them must go through
// this class.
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

class QueryImpl final : public Counted<IQuery> {
 public:
  QueryImpl(DeviceCore* device, QueryType type);
  ~QueryImpl() override;
  QueryType GetType() override { return type; }
  uint32_t GetDataSize() override { return type == QueryType::Occlusion ? 4 : 4; }
  Result Issue(uint32_t flags) override;
  Result GetData(void* data, uint32_t size, uint32_t flags) override;
  ResourceCore core;
  QueryType type;
  // A new query is Idle until something has been issued on it.
  enum class Phase { Idle, Begun, Ended } phase = Phase::Idle;
  uint32_t result = 0;  // the recording backend's answer (settable by tests)
};

class SwapChainImpl final : public Counted<ISwapChain> {
 public:
  SwapChainImpl(DeviceCore* device, const PresentParams& params, bool implicit);
  ~SwapChainImpl() override;
  Result GetBackBuffer(uint32_t index, ISurface** surface) override;
  Result GetPresentParameters(PresentParams* params) override;
  Result Present() override;
  void Resize(const PresentParams& params);

  DeviceCore* device;
  PresentParams params;
  // Sets the chain that the device creates for itself in Start apart from those of
  // CreateAdditionalSwapChain.
  bool implicit;
  // Because these are counted references, the chain must release its buffers rather than delete
  // them; a buffer that someone else still holds outlives the chain.
  std::vector<SurfaceImpl*> backBuffers;  // each holds one reference
};

// ---------------------------------------------------------------- backend
struct DrawCall {
  // Selects which of the fields below carry meaning. None of them has a default, so a DrawCall
  // created without an initializer leaves the unused ones indeterminate.
  enum class Kind { Plain, Indexed, UserPlain, UserIndexed } kind;
  PrimitiveType type;
  uint32_t primitiveCount;
  // It depends on the primitive type as well as the count: 10 triangles cover 30 vertices as a
  // list but 12 as a strip.
  uint32_t vertexCount;  // vertices the primitive count covers
  // Added to each index before the vertex is fetched, so index 5 with a base of 100 reads vertex
  // 105. It is signed because the base itself may be negative.
  int32_t baseVertex;    // Indexed
  uint32_t startVertex;  // Plain
  uint32_t startIndex;   // Indexed
  // The range of vertices the indices refer to, as stated by the caller: minIndex 10 with
  // numVertices 20 means indices 10 to 29.
  uint32_t minIndex, numVertices;
  // Borrowed from the caller for the duration of the draw. A backend that needs the data later has
  // to copy it before Draw returns.
  const void* userVertices;
  uint32_t userStride;
  const void* userIndices;
  // Needed for UserIndexed because there is no index buffer whose format could be asked.
  Format userIndexFormat;
};

// What a GPU implementation has to provide. Clear and Draw are not passed the bound state; the
// backend reads it from the device's public fields, so those must be current before either is
// called.
class Backend {
 public:
  // The device owns its backend through a unique_ptr to this base, so destruction has to be
  // virtual.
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
  // The answer is a single 32-bit number, while QueryImpl::GetData faces the caller with an
  // untyped pointer and a size.
  virtual Result QueryGetData(QueryImpl* query, uint32_t* value, uint32_t flags) = 0;
  // The device's last outside reference is gone: release the GPU context.
  virtual void Shutdown() = 0;
};

// ---------------------------------------------------------------- device
struct StreamBinding {
  VertexBufferImpl* buffer = nullptr;  // one reference
  uint32_t offset = 0;
  uint32_t stride = 0;
  // 1 is the ordinary setting, without instancing.
  uint32_t frequency = 1;
};

// Holds the state, creates the resources and passes work on to the backend. Two things bear on its
// lifetime: outside references, counted in refs_, and registered resources in live_, which point
// back here through ResourceCore::device.
class DeviceCore final : public IDevice {
 public:
  DeviceCore(const PresentParams& params, bool recordFromStart);
  ~DeviceCore() override;
  // Installs the backend and creates the implicit swap chain and depth buffer.
  void Start(std::unique_ptr<Backend> backend);

  uint32_t AddRef() override;
  uint32_t Release() override;
  // Uses backend_ without a null check, so it may be called only after Start has installed one.
  BackendKind GetBackendKind() override { return backend_->Kind(); }
  // The recorder is a member of the device, so the pointer is valid only while the device exists
  // and carries no reference to release.
  IRecorder* GetRecorder() override { return &recorder_; }

  Result TestCooperativeLevel() override;
  Result Reset(PresentParams* params) override;
  Result Present() override;
  // Counts the implicit chain alone; chains from CreateAdditionalSwapChain do not change the
  // answer.
  uint32_t GetNumberOfSwapChains() override { return 1; }
  Result GetSwapChain(uint32_t index, ISwapChain** chain) override;
  Result CreateAdditionalSwapChain(PresentParams* params, ISwapChain** chain) override;
  Result GetBackBuffer(uint32_t chain, uint32_t index, ISurface** surface) override;
  Result CheckDeviceFormat(uint32_t usage, ResourceType type, Format format) override;

  Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                       ITexture** texture) override;
  Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                           ICubeTexture** texture) override;
  Result CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                             Format format, Pool pool, IVolumeTexture** texture) override;
  Result CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultisampleType ms, uint32_t quality,
                            bool lockable, ISurface** surface) override;
  Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultisampleType ms,
                                   uint32_t quality, bool discard, ISurface** surface) override;
  Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                     ISurface** surface) override;
  Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, IVertexBuffer** buffer) override;
  Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IIndexBuffer** buffer) override;
  // No length is passed, so the array must finish with the end marker. DeclarationImpl keeps the
  // elements without it.
  Result CreateVertexDeclaration(const VertexElement* elements, IVertexDeclaration** declaration) override;
  Result CreateVertexShader(const void* code, size_t size, IVertexShader** shader) override;
  Result CreatePixelShader(const void* code, size_t size, IPixelShader** shader) override;
  Result CreateQuery(QueryType type, IQuery** query) override;

  Result SetRenderTarget(uint32_t index, ISurface* surface) override;
  Result GetRenderTarget(uint32_t index, ISurface** surface) override;
  Result SetDepthStencilSurface(ISurface* surface) override;
  Result GetDepthStencilSurface(ISurface** surface) override;

  Result BeginScene() override;
  Result EndScene() override;
  Result Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) override;

  Result SetRenderState(RenderState state, uint32_t value) override;
  Result GetRenderState(RenderState state, uint32_t* value) override;
  Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) override;
  Result GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) override;
  Result SetTexture(uint32_t sampler, IBaseTexture* texture) override;
  Result GetTexture(uint32_t sampler, IBaseTexture** texture) override;
  Result SetViewport(const Viewport* viewport) override;
  Result GetViewport(Viewport* viewport) override;
  Result SetScissorRect(const Rect* rect) override;
  Result GetScissorRect(Rect* rect) override;

  Result SetVertexShader(IVertexShader* shader) override;
  Result SetPixelShader(IPixelShader* shader) override;
  // start and count are in registers of four floats, so a count of 3 reads 12 floats from data.
  // The file holds 256 registers: start 254 with count 2 just reaches the last one, number 255.
  Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
  Result GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) override;
  Result SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) override;
  Result GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) override;

  Result SetVertexDeclaration(IVertexDeclaration* declaration) override;
  Result SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
  Result GetStreamSource(uint32_t stream, IVertexBuffer** buffer, uint32_t* offset, uint32_t* stride) override;
  Result SetStreamSourceFreq(uint32_t stream, uint32_t setting) override;
  Result SetIndices(IIndexBuffer* indices) override;
  Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
  Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                              uint32_t startIndex, uint32_t primitiveCount) override;
  Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
  Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t primitiveCount,
                                const void* indices, Format indexFormat, const void* vertices,
                                uint32_t stride) override;

  Result StretchRect(ISurface* source, const Rect* sourceRect, ISurface* dest, const Rect* destRect,
                     TextureFilter filter) override;
  Result GetRenderTargetData(ISurface* renderTarget, ISurface* dest) override;
  Result ColorFill(ISurface* surface, const Rect* rect, Color color) override;

  // ---- for resources and backends
  Result Rec(const char* name, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  // live_ stores the address of the core, so a registered object must neither move nor be
  // destroyed before Unregister.
  void Register(ResourceCore& core);
  // The type is passed separately because ResourceCore does not record it and Backend::ReleaseGpu
  // asks for it.
  void Unregister(ResourceCore& core, ResourceType type);
  Backend* backend() { return backend_.get(); }
  // Reference counts are atomic, so a last Release may come from another thread; this lets such
  // code find out whether it runs on the thread stored in thread_.
  bool OnDeviceThread() const { return std::this_thread::get_id() == thread_; }
  // For objects that outlast the shutdown: they still have their device pointer and can ask here
  // before turning to the backend.
  bool IsShutDown() const { return shutDown_; }

  // Current state, read by the backends.
  uint32_t renderStates[kRenderStateCount];
  // Neither this array nor renderStates has an initializer, unlike the bindings that follow, so
  // both must be filled before anything reads them.
  uint32_t samplerStates[kMaxSamplers][kSamplerStateCount];
  // Null means nothing is bound to the sampler. The entries are interface pointers, so a backend
  // needs TextureOf to get at the storage.
  IBaseTexture* textures[kMaxSamplers] = {};
  SurfaceImpl* renderTargets[kMaxRenderTargets] = {};
  SurfaceImpl* depthStencil = nullptr;
  Viewport viewport{};
  Rect scissor{};
  StreamBinding streams[kMaxStreams];
  // Kept as the concrete class, like the declaration and shaders below, so that a backend can read
  // its contents without a cast.
  IndexBufferImpl* indices = nullptr;
  DeclarationImpl* declaration = nullptr;
  VertexShaderImpl* vertexShader = nullptr;
  PixelShaderImpl* pixelShader = nullptr;
  // Per shader stage; at four floats each, one stage's constants take 256 * 16 = 4096 bytes.
  static constexpr uint32_t kConstantRegisters = 256;
  float vsConstants[kConstantRegisters][4] = {};
  float psConstants[kConstantRegisters][4] = {};
  bool inScene = false;
  SwapChainImpl* implicitChain = nullptr;
  SurfaceImpl* autoDepth = nullptr;
  PresentParams presentParams;

 private:
  // The shared path of the four draw methods, whose differences are carried by DrawCall::kind:
  // DrawPrimitive corresponds to Plain, DrawIndexedPrimitiveUP to UserIndexed.
  Result DrawCommon(const DrawCall& call);
  // Vertex and pixel shaders: parsed, checked for their kind and built by the backend.
  template <class Impl, class I>
  Result CreateShaderOf(const char* name, ShaderKind kind, const void* code, size_t size, I** shader);
  void ShutdownDevice();
  void ResetStates();
  // Reaching zero outside references is not enough by itself to delete the device, because a
  // resource still in live_ would be left with a dangling device pointer.
  void MaybeDelete();

  std::unique_ptr<Backend> backend_;
  Recorder recorder_;
  std::atomic<uint32_t> refs_{1};
  // Guards live_, since std::set cannot be changed from several threads at once and resources may
  // be released away from the device thread.
  std::mutex liveMutex_;
  std::set<ResourceCore*> live_;
  std::atomic<uint32_t> nextSerial_{1};
  std::thread::id thread_;
  bool shutDown_ = false;
};

// The texture behind a base-texture pointer of this layer.
TextureCommon* TextureOf(IBaseTexture* texture);
// The surface counterpart of TextureOf; it likewise applies only to surfaces that this layer
// created.
SurfaceImpl* SurfaceOf(ISurface* surface);

}  // namespace pl::gfx::detail
