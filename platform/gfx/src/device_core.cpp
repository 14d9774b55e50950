/*
 * Implements the device: calls that set state or draw are recorded through Rec, checked, and then
 * kept as bindings and state arrays or sent to the backend. A bound object is held by a reference
 * that Assign takes and gives back. Start must follow the constructor, as it supplies the backend
 * and the implicit targets. Registered resources keep the device's memory alive: the last outside
 * Release shuts the GPU side down, and the object is deleted once no registered resource is left.
 * Surface copies run on the surfaces' memory copies.
 */
#include "device_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx_pixels.h"

namespace pl::gfx::detail {

namespace {
// Recorded calls name objects by serial; a null object is written as 0.
template <class T>
uint32_t SerialOf(T* p) {
  return p ? p->GetSerial() : 0;
}
// Points a binding slot at value and moves the reference with it. AddRef comes first because the
// slot may hold the only reference to that same object: releasing first would destroy it before it
// is bound again. A null value just empties the slot.
template <class T>
void Assign(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}
// Shrinks *r to its overlap with by and tells whether anything is left. {-10, 0, 50, 20} clipped
// by {0, 0, 40, 30} becomes {0, 0, 40, 20}. Rectangles that only touch give false, as right and
// bottom are exclusive.
bool ClipRect(Rect* r, const Rect& by) {
  r->left = std::max(r->left, by.left);
  r->top = std::max(r->top, by.top);
  r->right = std::min(r->right, by.right);
  r->bottom = std::min(r->bottom, by.bottom);
  return r->left < r->right && r->top < r->bottom;
}
}  // namespace

// Fills in what the caller left at zero, so 320 by 0 becomes 320 by 480. ResetStates runs last
// because it reads enableAutoDepthStencil from presentParams. There is no backend until Start, so
// nothing here may use backend_.
DeviceCore::DeviceCore(const PresentParams& params, bool recordFromStart) : presentParams(params) {
  recorder_.Enable(recordFromStart);
  thread_ = std::this_thread::get_id();
  if (presentParams.backBufferWidth == 0) presentParams.backBufferWidth = 640;
  if (presentParams.backBufferHeight == 0) presentParams.backBufferHeight = 480;
  if (presentParams.backBufferFormat == Format::Unknown) presentParams.backBufferFormat = Format::X8R8G8B8;
  if (presentParams.backBufferCount == 0) presentParams.backBufferCount = 1;
  ResetStates();
}

DeviceCore::~DeviceCore() = default;

// Second half of construction: makes the implicit swap chain and, if asked for, the depth buffer,
// then binds both. The backend is stored first so that it is in place when the resources are made.
void DeviceCore::Start(std::unique_ptr<Backend> backend) {
  backend_ = std::move(backend);
  implicitChain = new SwapChainImpl(this, presentParams, true);
  if (presentParams.enableAutoDepthStencil) {
    SurfaceDesc sd{presentParams.autoDepthStencilFormat, ResourceType::Surface, kUsageDepthStencil, Pool::Default,
                   presentParams.multiSampleType, 0, presentParams.backBufferWidth, presentParams.backBufferHeight};
    autoDepth = new SurfaceImpl(this, nullptr, 0, 0, sd);
  }
  Assign(renderTargets[0], implicitChain->backBuffers[0]);
  // The device now holds the depth buffer twice, through autoDepth and through the binding, so
  // unbinding it with SetDepthStencilSurface keeps it for the next Reset. Without an automatic
  // depth buffer the binding stays empty.
  Assign(depthStencil, autoDepth);
  viewport = {0, 0, presentParams.backBufferWidth, presentParams.backBufferHeight, 0.0f, 1.0f};
  scissor = {0, 0, static_cast<int32_t>(presentParams.backBufferWidth),
             static_cast<int32_t>(presentParams.backBufferHeight)};
}

void DeviceCore::ResetStates() {
  for (uint32_t i = 0; i < kRenderStateCount; ++i) renderStates[i] = DefaultRenderState(static_cast<RenderState>(i));
  // Without an automatic depth buffer depth testing starts off.
  renderStates[static_cast<uint32_t>(RenderState::ZEnable)] = presentParams.enableAutoDepthStencil ? 1 : 0;
  for (auto& s : samplerStates)
    for (uint32_t i = 0; i < kSamplerStateCount; ++i) s[i] = DefaultSamplerState(static_cast<SamplerState>(i));
}

// Formats one call for the recorder and returns the recorder's result. Callers stop on anything
// but kOk, before they change any state. Where arguments are checked after this call, a refused
// call has still been recorded.
Result DeviceCore::Rec(const char* name, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Result r = recorder_.Record(name, fmt, args);
  va_end(args);
  return r;
}

// Called from a resource's constructor. The serial names the resource in recorded calls, while
// live_ tells when the device itself may be deleted.
void DeviceCore::Register(ResourceCore& core) {
  core.serial = nextSerial_++;
  std::lock_guard<std::mutex> lock(liveMutex_);
  live_.insert(&core);
}

// Called from a resource's destructor. Resources can outlive the last outside reference to the
// device; in that case the last one to go deletes the device here.
void DeviceCore::Unregister(ResourceCore& core, ResourceType type) {
  bool last;
  {
    std::lock_guard<std::mutex> lock(liveMutex_);
    live_.erase(&core);
    if (core.gpu && backend_) backend_->ReleaseGpu(core, type);
    // Without shutDown_ in this test, a release made inside ShutdownDevice, where refs_ is already
    // 0, could delete the device half way through its own shutdown.
    last = shutDown_ && live_.empty() && refs_ == 0;
  }
  // Done outside the block, because the lock must let go of liveMutex_ before the mutex is
  // destroyed with the device.
  if (last) delete this;
}

uint32_t DeviceCore::AddRef() { return ++refs_; }

// The last outside reference starts the shutdown even while callers still hold resources. The
// memory is then freed by MaybeDelete at once or by Unregister later.
uint32_t DeviceCore::Release() {
  uint32_t r = --refs_;
  if (r == 0) {
    ShutdownDevice();
    MaybeDelete();
  }
  return r;
}

void DeviceCore::ShutdownDevice() {
  for (auto& t : textures) SafeRelease(t);
  for (auto& t : renderTargets) SafeRelease(t);
  SafeRelease(depthStencil);
  for (auto& s : streams) {
    SafeRelease(s.buffer);
    s = StreamBinding{};
  }
  SafeRelease(indices);
  SafeRelease(declaration);
  SafeRelease(vertexShader);
  SafeRelease(pixelShader);
  SafeRelease(autoDepth);
  SafeRelease(implicitChain);
  // Taken only now because the releases above can run destructors that lock liveMutex_ in
  // Unregister; holding it earlier would deadlock.
  std::lock_guard<std::mutex> lock(liveMutex_);
  shutDown_ = true;
  // What callers still hold lives on in memory only.
  for (ResourceCore* c : live_)
    if (c->gpu) backend_->ReleaseGpu(*c, ResourceType::Surface);
  // Comes last, because the GPU objects must be dropped while their context still exists.
  backend_->Shutdown();
}

// Frees the device if no resource is left. The answer is carried out of the block so that the
// mutex is unlocked before it is destroyed, and callers must not touch a member afterwards.
void DeviceCore::MaybeDelete() {
  bool empty;
  {
    std::lock_guard<std::mutex> lock(liveMutex_);
    empty = live_.empty();
  }
  if (empty) delete this;
}

// ---- cooperative level, reset, presentation
Result DeviceCore::TestCooperativeLevel() { return Rec("TestCooperativeLevel", "%s", ""); }

// Takes over only size, interval and windowed mode; the other settings stay as they were, and
// *params comes back with the full set in force. A width or height of 0 keeps the current one. An
// oversized request fails before anything has changed.
Result DeviceCore::Reset(PresentParams* params) {
  if (!params) return kErrInvalidCall;
  if (Result r = Rec("Reset", "%u,%u", params->backBufferWidth, params->backBufferHeight); r != kOk) return r;
  PresentParams p = *params;
  if (p.backBufferWidth == 0) p.backBufferWidth = presentParams.backBufferWidth;
  if (p.backBufferHeight == 0) p.backBufferHeight = presentParams.backBufferHeight;
  if (p.backBufferWidth > kMaxBackBufferSize || p.backBufferHeight > kMaxBackBufferSize) return kErrInvalidCall;
  presentParams.backBufferWidth = p.backBufferWidth;
  presentParams.backBufferHeight = p.backBufferHeight;
  presentParams.presentationInterval = p.presentationInterval;
  presentParams.windowed = p.windowed;
  *params = presentParams;
  implicitChain->Resize(presentParams);
  // The depth buffer is resized in place, so pointers that callers hold stay valid. Its GPU object
  // has the old size and is dropped, pitch and rows are worked out again, and the memory copy is
  // emptied because its layout no longer fits.
  if (autoDepth) {
    backend_->ReleaseGpu(autoDepth->core, ResourceType::Surface);
    autoDepth->desc.width = presentParams.backBufferWidth;
    autoDepth->desc.height = presentParams.backBufferHeight;
    SurfaceLayout(autoDepth->desc.format, autoDepth->desc.width, autoDepth->desc.height, &autoDepth->pitch,
                  &autoDepth->rows);
    autoDepth->cpu.clear();
    autoDepth->gpuNewer = false;
  }
  // A reset device starts over: default states, nothing bound but the
  // implicit targets.
  for (auto& t : textures) SafeRelease(t);
  for (auto& t : renderTargets) SafeRelease(t);
  for (auto& s : streams) {
    SafeRelease(s.buffer);
    s = StreamBinding{};
  }
  SafeRelease(indices);
  SafeRelease(declaration);
  SafeRelease(vertexShader);
  SafeRelease(pixelShader);
  // Assign is used instead of SetRenderTarget, so the reset records no further calls and counts no
  // target switches. The next Assign also lets go of a depth buffer bound by the caller, which is
  // why the releases above leave depthStencil alone.
  Assign(renderTargets[0], implicitChain->backBuffers[0]);
  Assign(depthStencil, autoDepth);
  ResetStates();
  viewport = {0, 0, presentParams.backBufferWidth, presentParams.backBufferHeight, 0.0f, 1.0f};
  scissor = {0, 0, static_cast<int32_t>(presentParams.backBufferWidth),
             static_cast<int32_t>(presentParams.backBufferHeight)};
  // A scene left open ends here, so the next BeginScene succeeds.
  inScene = false;
  return kOk;
}

Result DeviceCore::Present() {
  if (Result r = Rec("Present", "%s", ""); r != kOk) return r;
  // Presenting is allowed only between BeginScene and EndScene pairs, not inside one.
  if (inScene) return kErrInvalidCall;
  return backend_->Present(implicitChain);
}

// Only the implicit chain can be fetched, as index 0; the caller gets a reference to release.
Result DeviceCore::GetSwapChain(uint32_t index, ISwapChain** chain) {
  if (index != 0 || !chain) return kErrInvalidCall;
  *chain = implicitChain;
  implicitChain->AddRef();
  return kOk;
}

// Gaps in the request are filled from the implicit chain's settings in a local copy, so *params
// stays unchanged. No pointer to the new chain is kept here: it belongs to the caller.
Result DeviceCore::CreateAdditionalSwapChain(PresentParams* params, ISwapChain** chain) {
  if (!params || !chain) return kErrInvalidCall;
  if (Result r = Rec("CreateAdditionalSwapChain", "%u,%u", params->backBufferWidth, params->backBufferHeight);
      r != kOk)
    return r;
  PresentParams p = *params;
  if (p.backBufferWidth == 0) p.backBufferWidth = presentParams.backBufferWidth;
  if (p.backBufferHeight == 0) p.backBufferHeight = presentParams.backBufferHeight;
  if (p.backBufferFormat == Format::Unknown) p.backBufferFormat = presentParams.backBufferFormat;
  if (p.backBufferWidth > kMaxBackBufferSize || p.backBufferHeight > kMaxBackBufferSize) return kErrInvalidCall;
  *chain = new SwapChainImpl(this, p, false);
  return kOk;
}

Result DeviceCore::GetBackBuffer(uint32_t chain, uint32_t index, ISurface** surface) {
  if (chain != 0) return kErrInvalidCall;
  return implicitChain->GetBackBuffer(index, surface);
}

Result DeviceCore::CheckDeviceFormat(uint32_t usage, ResourceType type, Format format) {
  return backend_->SupportsFormat(usage, type, format) ? kOk : kErrNotAvailable;
}

// ---- render targets
Result DeviceCore::SetRenderTarget(uint32_t index, ISurface* surface) {
  if (Result r = Rec("SetRenderTarget", "%u,%s", index, Ref(SerialOf(surface)).c_str()); r != kOk) return r;
  // Target 0 can be replaced but not emptied, which is why s is used without a null test further
  // down when index is 0. The other slots accept null to unbind.
  if (index >= kMaxRenderTargets || (index == 0 && !surface)) return kErrInvalidCall;
  SurfaceImpl* s = SurfaceOf(surface);
  if (s && !(s->desc.usage & kUsageRenderTarget)) return kErrInvalidCall;
  // Compared before Assign changes the slot. Binding the same surface again is no switch, and
  // targets above 0 are not counted.
  if (index == 0 && renderTargets[0] != s) ++work_.targetSwitches;
  Assign(renderTargets[index], s);
  // Setting target 0 resets viewport and scissor to its full size, even if the surface is the same
  // as before, so callers must set their own viewport after the target.
  if (index == 0) {
    viewport = {0, 0, s->desc.width, s->desc.height, 0.0f, 1.0f};
    scissor = {0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)};
  }
  return kOk;
}

Result DeviceCore::GetRenderTarget(uint32_t index, ISurface** surface) {
  if (index >= kMaxRenderTargets || !surface) return kErrInvalidCall;
  *surface = renderTargets[index];
  // An empty slot is an error here, with *surface already null, whereas GetTexture reports an
  // empty sampler as kOk.
  if (!*surface) return kErrNotAvailable;
  (*surface)->AddRef();
  return kOk;
}

// Null is allowed and leaves no depth buffer bound. Unlike target 0, a new depth buffer does not
// touch viewport or scissor.
Result DeviceCore::SetDepthStencilSurface(ISurface* surface) {
  if (Result r = Rec("SetDepthStencilSurface", "%s", Ref(SerialOf(surface)).c_str()); r != kOk) return r;
  SurfaceImpl* s = SurfaceOf(surface);
  if (s && !(s->desc.usage & kUsageDepthStencil)) return kErrInvalidCall;
  if (depthStencil != s) ++work_.targetSwitches;
  Assign(depthStencil, s);
  return kOk;
}

Result DeviceCore::GetDepthStencilSurface(ISurface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = depthStencil;
  if (!depthStencil) return kErrNotAvailable;
  depthStencil->AddRef();
  return kOk;
}

// ---- frame
Result DeviceCore::BeginScene() {
  if (Result r = Rec("BeginScene", "%s", ""); r != kOk) return r;
  if (inScene) return kErrInvalidCall;
  inScene = true;
  return kOk;
}

Result DeviceCore::EndScene() {
  if (Result r = Rec("EndScene", "%s", ""); r != kOk) return r;
  if (!inScene) return kErrInvalidCall;
  inScene = false;
  return kOk;
}

Result DeviceCore::Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) {
  if (Result r = Rec("Clear", "%u,%u,0x%08X,%g,%u", count, flags, color, z, stencil); r != kOk) return r;
  // At least one known flag must be set and no unknown one, and a count above 0 needs its
  // rectangles.
  if (flags == 0 || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) || (count && !rects))
    return kErrInvalidCall;
  if ((flags & (kClearZBuffer | kClearStencil)) && !depthStencil) return kErrInvalidCall;
  // A stencil clear needs a format with stencil bits. The test above has made sure that
  // depthStencil is not null here.
  if (flags & kClearStencil) {
    Format f = depthStencil->desc.format;
    if (f != Format::D24S8 && f != Format::D24X4S4 && f != Format::D15S1 && f != Format::D24FS8)
      return kErrInvalidCall;
  }
  if (z < 0.0f || z > 1.0f) return kErrInvalidCall;
  // Counted after the checks, so refused clears do not show up in the totals.
  ++work_.clears;
  // A stencil-only clear still counts as a write to the depth buffer, since depth and stencil
  // share one surface.
  CountTargetWrites((flags & kClearTarget) != 0, (flags & (kClearZBuffer | kClearStencil)) != 0);
  return backend_->Clear(count, rects, flags, color, z, stencil);
}

// ---- states
Result DeviceCore::SetRenderState(RenderState state, uint32_t value) {
  uint32_t s = static_cast<uint32_t>(state);
  if (Result r = Rec("SetRenderState", "%u,%u", s, value); r != kOk) return r;
  if (s >= kRenderStateCount) return kErrInvalidCall;
  renderStates[s] = value;
  return kOk;
}

Result DeviceCore::GetRenderState(RenderState state, uint32_t* value) {
  uint32_t s = static_cast<uint32_t>(state);
  if (s >= kRenderStateCount || !value) return kErrInvalidCall;
  *value = renderStates[s];
  return kOk;
}

Result DeviceCore::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
  uint32_t s = static_cast<uint32_t>(state);
  if (Result r = Rec("SetSamplerState", "%u,%u,%u", sampler, s, value); r != kOk) return r;
  // State 0 is refused although the array has a slot for it, so that slot keeps its default.
  if (sampler >= kMaxSamplers || s == 0 || s >= kSamplerStateCount) return kErrInvalidCall;
  samplerStates[sampler][s] = value;
  return kOk;
}

Result DeviceCore::GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) {
  uint32_t s = static_cast<uint32_t>(state);
  if (sampler >= kMaxSamplers || s == 0 || s >= kSamplerStateCount || !value) return kErrInvalidCall;
  *value = samplerStates[sampler][s];
  return kOk;
}

Result DeviceCore::SetTexture(uint32_t sampler, IBaseTexture* texture) {
  if (Result r = Rec("SetTexture", "%u,%s", sampler, Ref(SerialOf(texture)).c_str()); r != kOk) return r;
  if (sampler >= kMaxSamplers) return kErrInvalidCall;
  Assign(textures[sampler], texture);
  return kOk;
}

Result DeviceCore::GetTexture(uint32_t sampler, IBaseTexture** texture) {
  if (sampler >= kMaxSamplers || !texture) return kErrInvalidCall;
  *texture = textures[sampler];
  // An empty sampler gives null and kOk, with no reference to release.
  if (*texture) (*texture)->AddRef();
  return kOk;
}

Result DeviceCore::SetViewport(const Viewport* v) {
  if (!v) return kErrInvalidCall;
  if (Result r = Rec("SetViewport", "%u,%u,%u,%u,%g,%g", v->x, v->y, v->width, v->height, v->minZ, v->maxZ); r != kOk)
    return r;
  // An empty viewport is refused and the one in force stays.
  if (v->width == 0 || v->height == 0) return kErrInvalidCall;
  viewport = *v;
  return kOk;
}

Result DeviceCore::GetViewport(Viewport* v) {
  if (!v) return kErrInvalidCall;
  *v = viewport;
  return kOk;
}

Result DeviceCore::SetScissorRect(const Rect* rect) {
  if (!rect) return kErrInvalidCall;
  if (Result r = Rec("SetScissorRect", "%d,%d,%d,%d", rect->left, rect->top, rect->right, rect->bottom); r != kOk)
    return r;
  // Kept as given, until SetRenderTarget on target 0 or a Reset replaces it with the full size.
  scissor = *rect;
  return kOk;
}

Result DeviceCore::GetScissorRect(Rect* rect) {
  if (!rect) return kErrInvalidCall;
  *rect = scissor;
  return kOk;
}

// ---- shaders
Result DeviceCore::SetVertexShader(IVertexShader* shader) {
  if (Result r = Rec("SetVertexShader", "%s", Ref(SerialOf(shader)).c_str()); r != kOk) return r;
  // The cast requires a shader of this implementation's own class; null unbinds.
  Assign(vertexShader, static_cast<VertexShaderImpl*>(shader));
  return kOk;
}

Result DeviceCore::SetPixelShader(IPixelShader* shader) {
  if (Result r = Rec("SetPixelShader", "%s", Ref(SerialOf(shader)).c_str()); r != kOk) return r;
  Assign(pixelShader, static_cast<PixelShaderImpl*>(shader));
  return kOk;
}

Result DeviceCore::GetVertexShader(IVertexShader** shader) {
  if (!shader) return kErrInvalidCall;
  *shader = vertexShader;
  if (*shader) (*shader)->AddRef();
  return kOk;
}

Result DeviceCore::GetPixelShader(IPixelShader** shader) {
  if (!shader) return kErrInvalidCall;
  *shader = pixelShader;
  if (*shader) (*shader)->AddRef();
  return kOk;
}

// A run of count four-float constant registers from start, with somewhere
// to read or write them.
static bool ConstantsFit(const void* data, uint32_t start, uint32_t count) {
  // Testing start first keeps the subtraction from wrapping, while a plain start + count could
  // wrap: 4294967295 + 2 is 1 in 32 bits. A start equal to the limit passes only with count 0.
  return data && start <= DeviceCore::kConstantRegisters && count <= DeviceCore::kConstantRegisters - start;
}

Result DeviceCore::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  if (Result r = Rec("SetVertexShaderConstantF", "%u,%u", start, count); r != kOk) return r;
  if (!ConstantsFit(data, start, count)) return kErrInvalidCall;
  // A register is four floats, so start 5 with count 2 fills registers 5 and 6, 32 bytes in all.
  std::memcpy(vsConstants[start], data, sizeof(float) * 4 * count);
  return kOk;
}

Result DeviceCore::GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) {
  if (!ConstantsFit(data, start, count)) return kErrInvalidCall;
  std::memcpy(data, vsConstants[start], sizeof(float) * 4 * count);
  return kOk;
}

Result DeviceCore::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  if (Result r = Rec("SetPixelShaderConstantF", "%u,%u", start, count); r != kOk) return r;
  if (!ConstantsFit(data, start, count)) return kErrInvalidCall;
  std::memcpy(psConstants[start], data, sizeof(float) * 4 * count);
  return kOk;
}

Result DeviceCore::GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) {
  if (!ConstantsFit(data, start, count)) return kErrInvalidCall;
  std::memcpy(data, psConstants[start], sizeof(float) * 4 * count);
  return kOk;
}

// ---- geometry
Result DeviceCore::SetVertexDeclaration(IVertexDeclaration* decl) {
  if (Result r = Rec("SetVertexDeclaration", "%s", Ref(SerialOf(decl)).c_str()); r != kOk) return r;
  Assign(declaration, static_cast<DeclarationImpl*>(decl));
  return kOk;
}

Result DeviceCore::SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  if (Result r = Rec("SetStreamSource", "%u,%s,%u,%u", stream, Ref(SerialOf(buffer)).c_str(), offset, stride);
      r != kOk)
    return r;
  if (stream >= kMaxStreams) return kErrInvalidCall;
  // A null buffer unbinds the stream, yet offset and stride are still stored. The frequency set by
  // SetStreamSourceFreq is not touched.
  Assign(streams[stream].buffer, static_cast<VertexBufferImpl*>(buffer));
  streams[stream].offset = offset;
  streams[stream].stride = stride;
  return kOk;
}

Result DeviceCore::GetStreamSource(uint32_t stream, IVertexBuffer** buffer, uint32_t* offset, uint32_t* stride) {
  if (stream >= kMaxStreams || !buffer || !offset || !stride) return kErrInvalidCall;
  *buffer = streams[stream].buffer;
  if (*buffer) (*buffer)->AddRef();
  *offset = streams[stream].offset;
  *stride = streams[stream].stride;
  return kOk;
}

Result DeviceCore::SetStreamSourceFreq(uint32_t stream, uint32_t setting) {
  if (Result r = Rec("SetStreamSourceFreq", "%u,0x%X", stream, setting); r != kOk) return r;
  if (stream >= kMaxStreams) return kErrInvalidCall;
  if ((setting & kStreamIndexedData) && (setting & kStreamInstanceData)) return kErrInvalidCall;
  // The low 30 bits carry a number that must not be 0: 0x40000000 fails here, 0x40000004 passes.
  if ((setting & 0x3FFFFFFFu) == 0) return kErrInvalidCall;
  streams[stream].frequency = setting;
  return kOk;
}

Result DeviceCore::SetIndices(IIndexBuffer* buffer) {
  if (Result r = Rec("SetIndices", "%s", Ref(SerialOf(buffer)).c_str()); r != kOk) return r;
  Assign(indices, static_cast<IndexBufferImpl*>(buffer));
  return kOk;
}

// All four draw calls end here. A missing declaration fails even an empty draw; with one set, zero
// primitives succeed without being counted or reaching the backend.
Result DeviceCore::DrawCommon(const DrawCall& call) {
  if (!declaration) return kErrInvalidCall;
  if (call.primitiveCount == 0) return kOk;
  if (call.vertexCount == 0) return kErrInvalidCall;
  CountDraw(call);
  CountTargetWrites(true, true);
  return backend_->Draw(call);
}

// A draw counts as a write to each bound target whatever the colour-write and depth states say, so
// writes can rise without a pixel changing.
void DeviceCore::CountTargetWrites(bool colour, bool depth) {
  if (colour)
    for (SurfaceImpl* target : renderTargets)
      if (target) ++target->writes;
  if (depth && depthStencil) ++depthStencil->writes;
}

// Runs before the backend draws, so a draw that fails there is counted as well.
void DeviceCore::CountDraw(const DrawCall& call) {
  ++work_.draws;
  work_.primitives += call.primitiveCount;
  CountFragmentState();
  // A viewport-wide quad: what every full-screen pass draws (a sprite in a
  // viewport spanning its target is counted too).
  const SurfaceImpl* target = renderTargets[0];
  const bool triangles = call.type == PrimitiveType::TriangleList || call.type == PrimitiveType::TriangleStrip ||
                         call.type == PrimitiveType::TriangleFan;
  // The viewport must start at 0, 0 and match the target exactly. Two triangles at 1280 by 720 add
  // one quad and 921600 pixels.
  if (target && triangles && call.primitiveCount <= 2 && viewport.x == 0 && viewport.y == 0 &&
      viewport.width == target->desc.width && viewport.height == target->desc.height) {
    ++work_.wideQuads;
    work_.wideQuadPixels += static_cast<uint64_t>(viewport.width) * viewport.height;
  }
}

// Compares by value with the last draw that had both shaders: changing a state and putting it back
// between draws is no change. A draw lacking a shader leaves the signature alone.
void DeviceCore::CountFragmentState() {
  if (!vertexShader || !pixelShader) return;  // nothing is drawn without both
  static constexpr RenderState kFragmentStates[] = {
      RenderState::ZEnable,           RenderState::ZWriteEnable,      RenderState::ZFunc,
      RenderState::AlphaBlendEnable,  RenderState::SrcBlend,          RenderState::DestBlend,
      RenderState::BlendOp,           RenderState::SeparateAlphaBlendEnable,
      RenderState::SrcBlendAlpha,     RenderState::DestBlendAlpha,    RenderState::BlendOpAlpha,
      RenderState::BlendFactor,       RenderState::ColorWriteEnable,  RenderState::ColorWriteEnable1,
      RenderState::ColorWriteEnable2, RenderState::ColorWriteEnable3, RenderState::StencilEnable,
      RenderState::StencilFail,       RenderState::StencilZFail,      RenderState::StencilPass,
      RenderState::StencilFunc,       RenderState::StencilRef,        RenderState::StencilMask,
      RenderState::StencilWriteMask,  RenderState::TwoSidedStencilMode, RenderState::CcwStencilFail,
      RenderState::CcwStencilZFail,   RenderState::CcwStencilPass,    RenderState::CcwStencilFunc,
      RenderState::AlphaTestEnable,   RenderState::AlphaFunc,         RenderState::AlphaRef};
  // One signature of what the fragment stage draws with (FNV-1a): the
  // shader pair (a program links the two), the pixel shader's constants,
  // its textures and their sampler states, and the blending, depth,
  // stencil, colour-write and alpha-test states.
  uint64_t h = 14695981039346656037ull;
  // The hash depends on order, so the same bytes mixed in another order give another signature.
  // The multiplication is meant to wrap in 64 bits.
  auto mix = [&h](const void* data, size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(&vertexShader->core.serial, sizeof vertexShader->core.serial);
  mix(&pixelShader->core.serial, sizeof pixelShader->core.serial);
  // Only registers and samplers that the pixel shader declares go in, so changing a constant it
  // does not use is not counted. Vertex-shader constants stay out, as they do not belong to the
  // fragment stage.
  for (const UniformInfo& u : pixelShader->code.uniforms) {
    if (u.set == RegisterSet::Float4) {
      // The clamps cut off a range that reaches past the last register, and make one that starts
      // beyond it hash nothing.
      const uint32_t first = std::min(u.registerIndex, kConstantRegisters);
      const uint32_t count = std::min(u.registerCount, kConstantRegisters - first);
      mix(psConstants[first], count * sizeof psConstants[0]);
    } else if (u.set == RegisterSet::Sampler) {
      for (uint32_t unit = u.registerIndex; unit < u.registerIndex + u.registerCount && unit < kMaxSamplers; ++unit) {
        mix(&textures[unit], sizeof textures[unit]);
        mix(samplerStates[unit], sizeof samplerStates[unit]);
      }
    }
  }
  for (RenderState s : kFragmentStates) mix(&renderStates[static_cast<uint32_t>(s)], sizeof renderStates[0]);
  if (h != fragmentSignature_) ++work_.stateChanges;
  fragmentSignature_ = h;
}

void DeviceCore::GetWorkCounters(WorkCounters* counters) {
  if (!counters) return;
  // Passing true keeps counting on while the backend adds what it has counted since the last call.
  // After shutdown the backend is not asked and the totals so far are returned.
  if (countingFragments_ && !IsShutDown()) backend_->CountFragments(true, &work_.fragments);
  *counters = work_;
}

// Asking for the state already in force succeeds without a backend call. Switching off also
// collects the fragments still uncollected. If the backend cannot count, the flag stays off and
// GetWorkCounters does not ask it.
bool DeviceCore::SetFragmentCounting(bool on) {
  if (IsShutDown()) return false;
  if (on == countingFragments_) return true;
  const bool ok = backend_->CountFragments(on, &work_.fragments);
  countingFragments_ = on && ok;
  return ok;
}

Result DeviceCore::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  if (Result r = Rec("DrawPrimitive", "%u,%u,%u", static_cast<uint32_t>(type), startVertex, primitiveCount); r != kOk)
    return r;
  // Zeroed, so the fields that belong to other kinds of draw are 0 or null.
  DrawCall c{};
  c.kind = DrawCall::Kind::Plain;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.vertexCount = VertexCountOf(type, primitiveCount);
  c.startVertex = startVertex;
  return DrawCommon(c);
}

Result DeviceCore::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                        uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) {
  if (Result r = Rec("DrawIndexedPrimitive", "%u,%d,%u,%u,%u,%u", static_cast<uint32_t>(type), baseVertex, minIndex,
                     numVertices, startIndex, primitiveCount);
      r != kOk)
    return r;
  if (!indices) return kErrInvalidCall;
  DrawCall c{};
  c.kind = DrawCall::Kind::Indexed;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.vertexCount = VertexCountOf(type, primitiveCount);
  c.baseVertex = baseVertex;
  c.startIndex = startIndex;
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  uint32_t indexSize = indices->format == Format::Index32 ? 4 : 2;
  // The sum is made in 64 bits so that a large startIndex cannot wrap past the test. With 16-bit
  // indices, startIndex 6 and vertexCount 6 need (6 + 6) * 2 = 24 bytes.
  if ((static_cast<uint64_t>(startIndex) + c.vertexCount) * indexSize > indices->cpu.size()) return kErrInvalidCall;
  return DrawCommon(c);
}

Result DeviceCore::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) {
  if (Result r = Rec("DrawPrimitiveUP", "%u,%u,%u", static_cast<uint32_t>(type), primitiveCount, stride); r != kOk)
    return r;
  // A refusal here returns with stream 0 still bound; once DrawCommon has run, the stream is
  // emptied even if the draw failed.
  if (!vertices || stride == 0) return kErrInvalidCall;
  DrawCall c{};
  c.kind = DrawCall::Kind::UserPlain;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.vertexCount = VertexCountOf(type, primitiveCount);
  c.userVertices = vertices;
  c.userStride = stride;
  Result r = DrawCommon(c);
  // The user-memory draws leave stream 0 empty.
  SafeRelease(streams[0].buffer);
  streams[0].offset = streams[0].stride = 0;
  return r;
}

Result DeviceCore::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                          const void* vertices, uint32_t stride) {
  if (Result r = Rec("DrawIndexedPrimitiveUP", "%u,%u,%u,%u,%u,%u", static_cast<uint32_t>(type), minIndex,
                     numVertices, primitiveCount, static_cast<uint32_t>(indexFormat), stride);
      r != kOk)
    return r;
  if (!vertices || !indexData || stride == 0 || numVertices == 0 ||
      (indexFormat != Format::Index16 && indexFormat != Format::Index32))
    return kErrInvalidCall;
  DrawCall c{};
  c.kind = DrawCall::Kind::UserIndexed;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.vertexCount = VertexCountOf(type, primitiveCount);
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  c.userVertices = vertices;
  c.userStride = stride;
  c.userIndices = indexData;
  c.userIndexFormat = indexFormat;
  Result r = DrawCommon(c);
  SafeRelease(streams[0].buffer);
  streams[0].offset = streams[0].stride = 0;
  // The index buffer goes too, so DrawIndexedPrimitive fails until SetIndices is called again.
  SafeRelease(indices);
  return r;
}

// ---- surface copies (done on the memory copies)
Result DeviceCore::StretchRect(ISurface* source, const Rect* sourceRect, ISurface* dest, const Rect* destRect,
                               TextureFilter filter) {
  if (Result r = Rec("StretchRect", "%s,%s,%u", Ref(SerialOf(source)).c_str(), Ref(SerialOf(dest)).c_str(),
                     static_cast<uint32_t>(filter));
      r != kOk)
    return r;
  SurfaceImpl* s = SurfaceOf(source);
  SurfaceImpl* d = SurfaceOf(dest);
  if (!s || !d || s == d) return kErrInvalidCall;
  Rect sr = sourceRect ? *sourceRect
                       : Rect{0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)};
  Rect dr = destRect ? *destRect : Rect{0, 0, static_cast<int32_t>(d->desc.width), static_cast<int32_t>(d->desc.height)};
  // Rectangles are not clipped as in ColorFill: one that is empty or reaches outside its surface
  // fails the call.
  if (sr.left < 0 || sr.top < 0 || sr.right > static_cast<int32_t>(s->desc.width) ||
      sr.bottom > static_cast<int32_t>(s->desc.height) || sr.left >= sr.right || sr.top >= sr.bottom ||
      dr.left < 0 || dr.top < 0 || dr.right > static_cast<int32_t>(d->desc.width) ||
      dr.bottom > static_cast<int32_t>(d->desc.height) || dr.left >= dr.right || dr.top >= dr.bottom)
    return kErrInvalidCall;
  // The destination needs its latest pixels too, because the whole surface is decoded and encoded
  // again, including what lies around destRect.
  s->SyncToCpu();
  d->SyncToCpu();
  std::vector<float> src, dst;
  // Going through four floats a pixel lets the two formats differ. A format that cannot be decoded
  // fails before any pixel is written.
  if (!DecodeSurface(s->desc.format, s->cpu.data(), s->cpu.size(), s->pitch, s->desc.width, s->desc.height, &src) ||
      !DecodeSurface(d->desc.format, d->cpu.data(), d->cpu.size(), d->pitch, d->desc.width, d->desc.height, &dst))
    return kErrInvalidCall;
  uint32_t sw = static_cast<uint32_t>(sr.right - sr.left), sh = static_cast<uint32_t>(sr.bottom - sr.top);
  uint32_t dw = static_cast<uint32_t>(dr.right - dr.left), dh = static_cast<uint32_t>(dr.bottom - dr.top);
  // At equal sizes each destination pixel falls exactly on one source pixel, so filtering would
  // change nothing and the plain copy is used.
  bool linear = filter == TextureFilter::Linear && (sw != dw || sh != dh);
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw; ++x) {
      float px[4];
      if (linear) {
        // Maps pixel centres, not corners. From 4 pixels to 2, x = 0 gives 0.5 * 4 / 2 - 0.5 =
        // 0.5, halfway between source pixels 0 and 1.
        float fx = (static_cast<float>(x) + 0.5f) * static_cast<float>(sw) / static_cast<float>(dw) - 0.5f;
        float fy = (static_cast<float>(y) + 0.5f) * static_cast<float>(sh) / static_cast<float>(dh) - 0.5f;
        // Near the edges the mapping leaves the source: from 2 pixels to 4, x = 0 gives -0.25 and
        // x = 3 gives 1.25, clamped to 0 and 1. This also keeps pixels outside sourceRect from
        // bleeding in.
        fx = std::clamp(fx, 0.0f, static_cast<float>(sw - 1));
        fy = std::clamp(fy, 0.0f, static_cast<float>(sh - 1));
        uint32_t x0 = static_cast<uint32_t>(fx), y0 = static_cast<uint32_t>(fy);
        uint32_t x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
        float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
        // xx and yy count from the corner of sourceRect, while rows are as long as the whole
        // surface.
        auto at = [&](uint32_t xx, uint32_t yy, int c) {
          return src[((static_cast<size_t>(sr.top) + yy) * s->desc.width + static_cast<size_t>(sr.left) + xx) * 4 + c];
        };
        for (int c = 0; c < 4; ++c)
          px[c] = (at(x0, y0, c) * (1 - ax) + at(x1, y0, c) * ax) * (1 - ay) +
                  (at(x0, y1, c) * (1 - ax) + at(x1, y1, c) * ax) * ay;
      } else {
        // Rounds down: from 4 pixels to 2, x = 1 reads source pixel 2. As x is below dw, sx stays
        // below sw.
        uint32_t sx = x * sw / dw, sy = y * sh / dh;
        std::memcpy(px, &src[((static_cast<size_t>(sr.top) + sy) * s->desc.width + static_cast<size_t>(sr.left) + sx) * 4],
                    16);
      }
      std::memcpy(&dst[((static_cast<size_t>(dr.top) + y) * d->desc.width + static_cast<size_t>(dr.left) + x) * 4], px,
                  16);
    }
  if (!EncodeSurface(d->desc.format, dst.data(), d->desc.width, d->desc.height, d->cpu.data(), d->pitch))
    return kErrInvalidCall;
  d->cpuDirty = true;
  return kOk;
}

Result DeviceCore::GetRenderTargetData(ISurface* renderTarget, ISurface* dest) {
  if (Result r = Rec("GetRenderTargetData", "%s,%s", Ref(SerialOf(renderTarget)).c_str(), Ref(SerialOf(dest)).c_str());
      r != kOk)
    return r;
  SurfaceImpl* s = SurfaceOf(renderTarget);
  SurfaceImpl* d = SurfaceOf(dest);
  // Size and format must match because the bytes are copied whole, with no conversion or scaling.
  if (!s || !d || s->desc.width != d->desc.width || s->desc.height != d->desc.height ||
      s->desc.format != d->desc.format)
    return kErrInvalidCall;
  s->SyncToCpu();
  d->EnsureCpu();
  d->cpu = s->cpu;
  d->cpuDirty = true;
  // The memory copy is now the current version, whatever the GPU had rendered into the destination
  // before.
  d->gpuNewer = false;
  return kOk;
}

Result DeviceCore::ColorFill(ISurface* surface, const Rect* rect, Color color) {
  if (Result r = Rec("ColorFill", "%s,0x%08X", Ref(SerialOf(surface)).c_str(), color); r != kOk) return r;
  SurfaceImpl* s = SurfaceOf(surface);
  if (!s) return kErrInvalidCall;
  Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)};
  // A rectangle with no pixel on the surface is a success with nothing to do.
  if (!ClipRect(&r, Rect{0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)}))
    return kOk;
  uint8_t px[16];
  uint32_t bytes = 0;
  // The colour is packed once and its bytes are repeated for each pixel. A format that cannot be
  // packed fails before the surface is touched.
  if (!PackColor(s->desc.format, color, px, &bytes)) return kErrInvalidCall;
  // Only part of the memory copy may be overwritten, so it must first hold the latest pixels for
  // the rest.
  s->SyncToCpu();
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      std::memcpy(&s->cpu[static_cast<size_t>(y) * s->pitch + static_cast<size_t>(x) * bytes], px, bytes);
  s->cpuDirty = true;
  return kOk;
}

}  // namespace pl::gfx::detail

namespace pl::gfx {

// The device core is the one implementation of IDevice.
void GetWorkCounters(IDevice* device, WorkCounters* counters) {
  // With a null device *counters is left unwritten.
  if (device) static_cast<detail::DeviceCore*>(device)->GetWorkCounters(counters);
}

bool SetFragmentCounting(IDevice* device, bool on) {
  // A null device answers false before the cast pointer is used.
  return device && static_cast<detail::DeviceCore*>(device)->SetFragmentCounting(on);
}

}  // namespace pl::gfx
