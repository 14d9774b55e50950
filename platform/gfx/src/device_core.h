// The device core shared by the backends: resources keep their contents in
// memory, the device keeps every state and validates calls the way the
// renderer's code expects, and a backend mirrors what it needs onto a GPU.
// Internal to the platform layer; includes every device object's header.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "backend.h"
#include "buffer.h"
#include "cube_texture.h"
#include "declaration.h"
#include "pl/gfx/device.h"
#include "pl/gfx/recording.h"
#include "pl/gfx/work_counters.h"
#include "query.h"
#include "recorder.h"
#include "resource.h"
#include "shader_object.h"
#include "surface.h"
#include "swap_chain.h"
#include "texture.h"
#include "texture_2d.h"
#include "volume.h"
#include "volume_texture.h"

namespace pl::gfx::detail {

// One slot of DeviceCore::streams. A default slot has no buffer, offset 0, stride 0 and frequency
// 1, so a null buffer is how an unbound stream shows.
struct StreamBinding {
  VertexBufferImpl* buffer = nullptr;  // one reference
  uint32_t offset = 0;
  uint32_t stride = 0;
  uint32_t frequency = 1;
};

// The largest back buffer edge any device takes (as its largest surface);
// the OpenGL device further refuses what its driver cannot hold.
constexpr uint32_t kMaxBackBufferSize = 16384;

// The current state sits in plain public members that backends read directly, while ownership and
// bookkeeping stay private. Object creation follows one pattern: the call is recorded through Rec,
// its arguments are checked, the object is made, and Created hands it out with its serial noted in
// the record.
class DeviceCore final : public IDevice {
 public:
  // backend_ is still null after construction. Start has to run before GetBackendKind or the
  // Create* calls that consult the backend, because they dereference backend_ without a test.
  DeviceCore(const PresentParams& params, bool recordFromStart);
  ~DeviceCore() override;
  // Installs the backend and creates the implicit swap chain and depth buffer.
  void Start(std::unique_ptr<Backend> backend);

  uint32_t AddRef() override;
  uint32_t Release() override;
  BackendKind GetBackendKind() override { return backend_->Kind(); }
  // The recorder is a member of the device and no reference is taken here, so the pointer must not
  // be kept longer than the device itself.
  IRecorder* GetRecorder() override { return &recorder_; }

  Result TestCooperativeLevel() override;
  Result Reset(PresentParams* params) override;
  Result Present() override;
  // A constant: chains made by CreateAdditionalSwapChain do not raise this number.
  uint32_t GetNumberOfSwapChains() override { return 1; }
  Result GetSwapChain(uint32_t index, ISwapChain** chain) override;
  Result CreateAdditionalSwapChain(PresentParams* params, ISwapChain** chain) override;
  Result GetBackBuffer(uint32_t chain, uint32_t index, ISurface** surface) override;
  Result CheckDeviceFormat(uint32_t usage, ResourceType type, Format format) override;

  // In the Create* calls that return a resource, a null out pointer is refused before anything is
  // recorded. After that the out pointer is cleared, so a caller that gets an error finds null
  // there and not a stale object. CreateQuery differs, since it accepts a null out pointer.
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
  Result GetVertexShader(IVertexShader** shader) override;
  Result GetPixelShader(IPixelShader** shader) override;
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
  void GetWorkCounters(WorkCounters* counters);
  bool SetFragmentCounting(bool on);

  // ---- for resources and backends
  Result Rec(const char* name, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
  // Notes a write into the bound colour targets and/or depth stencil.
  void CountTargetWrites(bool colour, bool depth);
  void Register(ResourceCore& core);
  void Unregister(ResourceCore& core, ResourceType type);
  // Lends the backend without giving up ownership. It returns null until Start has installed one.
  Backend* backend() { return backend_.get(); }
  // A default-constructed thread id matches no running thread, so this answers false everywhere
  // until thread_ has been set.
  bool OnDeviceThread() const { return std::this_thread::get_id() == thread_; }
  // shutDown_ is a plain bool, neither atomic like refs_ nor tied to a lock, so read it on the
  // thread that sets it.
  bool IsShutDown() const { return shutDown_; }

  // Current state, read by the backends.
  uint32_t renderStates[kRenderStateCount];
  // Indexed by sampler first, then by state. Like renderStates, and unlike the pointer arrays
  // below, it has no initialiser here, so both must be filled before anything reads them.
  uint32_t samplerStates[kMaxSamplers][kSamplerStateCount];
  IBaseTexture* textures[kMaxSamplers] = {};
  // Kept as implementation pointers, while SetRenderTarget takes an ISurface; SurfaceOf bridges
  // the two. A null slot has no target bound.
  SurfaceImpl* renderTargets[kMaxRenderTargets] = {};
  SurfaceImpl* depthStencil = nullptr;
  Viewport viewport{};
  Rect scissor{};
  StreamBinding streams[kMaxStreams];
  IndexBufferImpl* indices = nullptr;
  DeclarationImpl* declaration = nullptr;
  VertexShaderImpl* vertexShader = nullptr;
  PixelShaderImpl* pixelShader = nullptr;
  // The size of both constant arrays. A register range fits only while start + count stays at or
  // below 256: from start 250 at most 6 registers remain. Both values are unsigned 32-bit, so a
  // huge sum wraps round to a small one.
  static constexpr uint32_t kConstantRegisters = 256;
  // Four floats per register, stored without gaps, so register n begins at float 4 * n; register
  // 10 begins at float 40. Each array takes 256 * 4 * 4 = 4096 bytes.
  float vsConstants[kConstantRegisters][4] = {};
  float psConstants[kConstantRegisters][4] = {};
  bool inScene = false;
  SwapChainImpl* implicitChain = nullptr;
  SurfaceImpl* autoDepth = nullptr;
  PresentParams presentParams;

 private:
  Result DrawCommon(const DrawCall& call);
  void CountDraw(const DrawCall& call);
  // Counts the draw as a state change when its fragment stage differs from
  // the last draw's (WorkCounters::stateChanges).
  void CountFragmentState();
  // The template bodies of Created and CreateShaderOf are in device_core_create.cpp, so they can
  // be instantiated only there. Using them from another source file with new types would compile
  // but fail to link. T must have a core member with a serial.
  template <class T, class I>
  Result Created(T* made, I** out);
  // Vertex and pixel shaders: parsed, checked for their kind and built by the backend.
  template <class Impl, class I>
  Result CreateShaderOf(const char* name, ShaderKind kind, const void* code, size_t size, I** shader);
  void ShutdownDevice();
  void ResetStates();
  void MaybeDelete();

  // Owned by the device. Members are destroyed in reverse order of declaration, so the backend
  // outlives the other private members unless it is reset earlier. The raw pointers in the public
  // state are not released by member destruction; their references have to be dropped explicitly.
  std::unique_ptr<Backend> backend_;
  Recorder recorder_;
  WorkCounters work_;
  // Starts at 0, so the first draw is compared with 0 and not with a real earlier draw.
  uint64_t fragmentSignature_ = 0;  // the last draw's, as CountFragmentState makes it
  bool countingFragments_ = false;
  // Starts at 1: whoever constructs the device already holds a reference and owes one Release,
  // without calling AddRef first.
  std::atomic<uint32_t> refs_{1};
  std::mutex liveMutex_;
  // Plain pointers that own nothing, so an entry must be removed before its core goes away. Being
  // a set, it holds a core once even if the same one is inserted twice.
  std::set<ResourceCore*> live_;
  // Starts at 1, which leaves 0 free to mean no serial. It is atomic so that threads can draw
  // numbers without sharing a lock.
  std::atomic<uint32_t> nextSerial_{1};
  std::thread::id thread_;
  bool shutDown_ = false;
};

// The texture behind a base-texture pointer of this layer.
TextureCommon* TextureOf(IBaseTexture* texture);
SurfaceImpl* SurfaceOf(ISurface* surface);

}  // namespace pl::gfx::detail
