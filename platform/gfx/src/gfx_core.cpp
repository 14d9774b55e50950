/*
 * Implements a graphics device whose state, resources and argument checks live in ordinary memory,
 * while a Backend does the GPU work. A device call that sets state, creates an object or draws
 * passes through Rec, which logs it and may return a planted failure, before it is validated and
 * stored or handed to the backend. Surfaces, volumes and buffers keep a CPU copy of their bytes;
 * cpuDirty marks it as changed, and a surface's gpuNewer marks it as stale until SyncToCpu.
 * Resources register with the device on construction and unregister on destruction, and a
 * shut-down device stays in memory until the last one has gone. Start must supply the backend
 * before the device is used, because later calls use it without a null test.
 */
#include "gfx_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx_pixels.h"

namespace pl::gfx::detail {

// ================================================================ recorder
void Recorder::Enable(bool enable) {
  // Each Recorder method takes mutex_ for its whole body. std::mutex is not recursive, so one of
  // these methods must not call another.
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_ = enable;
}
bool Recorder::IsEnabled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return enabled_;
}
// Returns copies, so the caller can read them after the lock is gone. Entries begin with the call
// name and an opening parenthesis: the prefix "SetVertexShader" also finds
// SetVertexShaderConstantF, while "SetVertexShader(" does not.
std::vector<std::string> Recorder::CallsStartingWith(const char* prefix) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  size_t n = std::strlen(prefix);
  for (const auto& c : calls_)
    if (c.compare(0, n, prefix) == 0) out.push_back(c);
  return out;
}
void Recorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.clear();
}
// Plants a failure: the next times calls recorded under name return result. Planting again
// replaces the earlier entry instead of adding to it, and times 0 removes it.
void Recorder::FailCall(const char* name, Result result, uint32_t times) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (times == 0)
    failures_.erase(name);
  else
    failures_[name] = {result, times};
}
void Recorder::Note(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (enabled_) calls_.push_back(line);
}

// Uses up one planted failure for name, or returns kOk when there is none. With times 2, two
// lookups return the result and the third finds the entry erased.
Result Recorder::Injected(const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failures_.find(name);
  if (it == failures_.end()) return kOk;
  // Copied out first, because the erase on the next line destroys the entry it comes from.
  const Result result = it->second.result;
  if (--it->second.times == 0) failures_.erase(it);
  return result;
}

// Uses up a planted failure and, if recording is on, stores one line such as SetTexture(0,#5),
// with the result code appended in hex when it is a failure. The failure lookup is written out
// here because Injected would take mutex_ a second time.
Result Recorder::Record(const char* name, const char* fmt, va_list args) {
  std::lock_guard<std::mutex> lock(mutex_);
  Result result = kOk;
  if (!failures_.empty()) {
    auto it = failures_.find(name);
    if (it != failures_.end()) {
      result = it->second.result;
      if (--it->second.times == 0) failures_.erase(it);
    }
  }
  // Tested after the failure lookup, so planted failures also work while recording is off.
  if (!enabled_) return result;
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, "%s(", name);
  if (n < 0) n = 0;
  size_t used = std::min(static_cast<size_t>(n), sizeof buf - 1);
  int m = std::vsnprintf(buf + used, sizeof buf - used, fmt, args);
  // vsnprintf returns the length it wanted, not what it wrote, so the sum is clamped to the 511
  // characters the buffer can hold. Longer argument lists are cut there and still get their
  // closing parenthesis.
  if (m > 0) used = std::min(used + static_cast<size_t>(m), sizeof buf - 1);
  std::string line(buf, used);
  line += ')';
  if (result != kOk) {
    char code[16];
    std::snprintf(code, sizeof code, "=0x%08X", static_cast<uint32_t>(result));
    line += code;
  }
  calls_.push_back(std::move(line));
  return result;
}

// Names an object in the log by its serial, for example #12. SerialOf gives 0 for a null pointer,
// which prints as null.
std::string Ref(uint32_t serial) { return serial ? "#" + std::to_string(serial) : std::string("null"); }

namespace {
template <class T>
uint32_t SerialOf(T* p) {
  return p ? p->GetSerial() : 0;
}
template <class T>
void Assign(T*& slot, T* value) {
  // The new value gains its reference before the old one loses its own. Rebinding the object
  // already in the slot would otherwise drop its last reference and leave a dead pointer behind.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}
// Shrinks r to its overlap with by and returns whether anything is left. For example {-5,0,10,10}
// against {0,0,8,8} becomes {0,0,8,8}. On false, r has still been changed and is empty or
// inverted.
bool ClipRect(Rect* r, const Rect& by) {
  r->left = std::max(r->left, by.left);
  r->top = std::max(r->top, by.top);
  r->right = std::min(r->right, by.right);
  r->bottom = std::min(r->bottom, by.bottom);
  return r->left < r->right && r->top < r->bottom;
}
}  // namespace

// The cast is checked at run time, so a texture object not built on TextureCommon gives null.
TextureCommon* TextureOf(IBaseTexture* texture) { return texture ? dynamic_cast<TextureCommon*>(texture) : nullptr; }
// This cast is unchecked: the pointer must be null or a SurfaceImpl. Null stays null, which
// callers test for afterwards.
SurfaceImpl* SurfaceOf(ISurface* surface) { return static_cast<SurfaceImpl*>(surface); }

// ================================================================ surfaces
SurfaceImpl::SurfaceImpl(DeviceCore* device, TextureCommon* owner_, uint32_t level_, uint32_t face_,
                         const SurfaceDesc& d)
    : owner(owner_), level(level_), face(face_), desc(d) {
  core.device = device;
  SurfaceLayout(desc.format, desc.width, desc.height, &pitch, &rows);
  // A texture level is not registered on its own. It shares the serial, reference count and
  // lifetime of its owner, so only standalone surfaces appear in the device's live set.
  if (!owner) device->Register(core);
}

SurfaceImpl::~SurfaceImpl() {
  // Unregister can delete the device when this is the last live resource after shutdown, so the
  // device must not be touched after this call.
  if (!owner) core.device->Unregister(core, ResourceType::Surface);
}

// References to a texture level are counted on the texture, so holding one level keeps the whole
// texture and its other levels alive.
uint32_t SurfaceImpl::AddRef() { return owner ? owner->AddRefT() : ++refs_; }
uint32_t SurfaceImpl::Release() {
  if (owner) return owner->ReleaseT();
  uint32_t r = --refs_;
  if (r == 0) delete this;
  return r;
}
IDevice* SurfaceImpl::GetDevice() { return core.device; }
// All levels and faces of a texture report the texture's serial, so the log does not tell them
// apart.
uint32_t SurfaceImpl::GetSerial() { return owner ? owner->core.serial : core.serial; }
Result SurfaceImpl::GetDesc(SurfaceDesc* out) {
  if (!out) return kErrInvalidCall;
  *out = desc;
  return kOk;
}
IBaseTexture* SurfaceImpl::GetContainer() { return owner ? owner->AsBase() : nullptr; }

// Allocates the CPU copy on first use, filled with zeros. A size mismatch also reallocates and
// wipes it, which is how a surface gets its new storage after a resize has cleared it.
void SurfaceImpl::EnsureCpu() {
  if (cpu.size() != ByteSize()) cpu.assign(ByteSize(), 0);
}

// Brings the CPU copy up to date if the GPU holds newer pixels. After shutdown or on another
// thread no readback happens: the old bytes stay and gpuNewer remains set, so a later call on the
// device thread can still fetch them.
void SurfaceImpl::SyncToCpu() {
  EnsureCpu();
  if (gpuNewer && !core.device->IsShutDown() && core.device->OnDeviceThread()) {
    core.device->backend()->ReadBack(this);
    gpuNewer = false;
  }
}

// Hands out a pointer into the CPU copy. One lock may be open per surface, and a rectangle must be
// non-empty and lie wholly inside, as it is not clipped.
Result SurfaceImpl::LockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
  if (!out || locked) return kErrInvalidCall;
  if (rect && (rect->left < 0 || rect->top < 0 || rect->right > static_cast<int32_t>(desc.width) ||
               rect->bottom > static_cast<int32_t>(desc.height) || rect->left >= rect->right ||
               rect->top >= rect->bottom))
    return kErrInvalidCall;
  // Needed here as well as in SyncToCpu, because the discard path skips that call and still needs
  // memory to point at.
  EnsureCpu();
  // A discarding caller gives up the old contents, so the readback is skipped and the GPU version
  // is forgotten.
  if (flags & kLockDiscard)
    gpuNewer = false;
  else
    SyncToCpu();
  size_t offset = 0;
  if (rect) {
    // Compressed formats store blocks of 4x4 pixels, so positions are divided by 4 and pitch is
    // one row of blocks. For DXT1, left 8 and top 4 give pitch + 16 bytes. A corner inside a block
    // rounds down to the block's start. For 32-bit pixels with pitch 1024, left 10 and top 2 give
    // 2048 + 40 = 2088.
    FormatInfo info = GetFormatInfo(desc.format);
    if (info.compressed)
      offset = static_cast<size_t>(rect->top / 4) * pitch +
               static_cast<size_t>(rect->left / 4) * (desc.format == Format::DXT1 ? 8 : 16);
    else
      offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * info.bitsPerPixel / 8;
  }
  out->pitch = static_cast<int32_t>(pitch);
  out->bits = cpu.data() + offset;
  locked = true;
  // Kept for UnlockRect, which gets no flags and must know whether the lock was read-only.
  lockFlags = flags;
  return kOk;
}

Result SurfaceImpl::UnlockRect() {
  if (!locked) return kErrInvalidCall;
  locked = false;
  // After a writable lock the CPU copy counts as the newest version, even if the caller wrote
  // nothing. Clearing gpuNewer keeps a later sync from overwriting it with old GPU pixels.
  if (!(lockFlags & kLockReadOnly)) {
    cpuDirty = true;
    gpuNewer = false;
    // The smaller levels are derived from level 0, so only a change there makes the chain stale.
    if (owner && (owner->usage & kUsageAutoGenMipMap) && level == 0) owner->mipsDirty = true;
  }
  return kOk;
}

// ================================================================ volumes
VolumeImpl::VolumeImpl(TextureCommon* owner_, uint32_t level_, const VolumeDesc& d)
    : owner(owner_), level(level_), desc(d) {
  SurfaceLayout(desc.format, desc.width, desc.height, &rowPitch, &rows);
  // One slice is laid out like a surface, and the slices follow each other without gaps. The
  // memory for level n is therefore slicePitch times its depth.
  slicePitch = rowPitch * rows;
}
// A volume has an owner in every case, unlike a surface, and so has no count of its own.
uint32_t VolumeImpl::AddRef() { return owner->AddRefT(); }
uint32_t VolumeImpl::Release() { return owner->ReleaseT(); }
IDevice* VolumeImpl::GetDevice() { return owner->core.device; }
uint32_t VolumeImpl::GetSerial() { return owner->core.serial; }
Result VolumeImpl::GetDesc(VolumeDesc* out) {
  if (!out) return kErrInvalidCall;
  *out = desc;
  return kOk;
}
void VolumeImpl::EnsureCpu() {
  size_t n = static_cast<size_t>(slicePitch) * desc.depth;
  if (cpu.size() != n) cpu.assign(n, 0);
}
// Works like SurfaceImpl::LockRect with a third axis, but there is no GPU version to fetch, so the
// discard flag changes nothing here.
Result VolumeImpl::LockBox(LockedBox* out, const Box* box, uint32_t flags) {
  if (!out || locked) return kErrInvalidCall;
  if (box && (box->right > desc.width || box->bottom > desc.height || box->back > desc.depth ||
              box->left >= box->right || box->top >= box->bottom || box->front >= box->back))
    return kErrInvalidCall;
  EnsureCpu();
  size_t offset = 0;
  if (box) {
    FormatInfo info = GetFormatInfo(desc.format);
    // Slices come first, then rows, then pixels. With row pitch 64, slice pitch 1024 and 32-bit
    // pixels, a box at front 2, top 3, left 1 starts at 2048 + 192 + 4 = 2244.
    offset = static_cast<size_t>(box->front) * slicePitch;
    if (info.compressed)
      offset += static_cast<size_t>(box->top / 4) * rowPitch + (box->left / 4) * (desc.format == Format::DXT1 ? 8 : 16);
    else
      offset += static_cast<size_t>(box->top) * rowPitch + static_cast<size_t>(box->left) * info.bitsPerPixel / 8;
  }
  out->rowPitch = static_cast<int32_t>(rowPitch);
  out->slicePitch = static_cast<int32_t>(slicePitch);
  out->bits = cpu.data() + offset;
  locked = true;
  lockFlags = flags;
  return kOk;
}
Result VolumeImpl::UnlockBox() {
  if (!locked) return kErrInvalidCall;
  locked = false;
  // A read-only lock leaves the flags alone, so it causes no upload and no new mip chain.
  if (!(lockFlags & kLockReadOnly)) {
    cpuDirty = true;
    if ((owner->usage & kUsageAutoGenMipMap) && level == 0) owner->mipsDirty = true;
  }
  return kOk;
}

// ================================================================ textures
TextureCommon::TextureCommon(DeviceCore* device, ResourceType type_, uint32_t w, uint32_t h, uint32_t d,
                             uint32_t lv, uint32_t usage_, Format format_, Pool pool_)
    : type(type_), width(w), height(h), depth(d), levels(lv), usage(usage_), format(format_), pool(pool_) {
  core.device = device;
  // A volume texture has no faces, so its surfaces list stays empty and the loop further down
  // fills volumes instead.
  faces = type == ResourceType::CubeTexture ? 6 : (type == ResourceType::Texture ? 1 : 0);
  // Levels are appended face by face, which puts face f, level l at position f * levels + l. With
  // 5 levels, face 2 level 3 sits at 13. Changing the loop order would break any lookup that
  // relies on this.
  for (uint32_t f = 0; f < faces; ++f)
    for (uint32_t l = 0; l < levels; ++l) {
      // Each level halves the one before and stops at 1. A 256x64 texture has level 7 at 2x1,
      // because 64 >> 7 is 0 and is raised to 1. Cube faces are square and use width for both
      // sides.
      SurfaceDesc sd{format, ResourceType::Surface, usage, pool, 0, 0, std::max(1u, width >> l),
                     std::max(1u, (type == ResourceType::CubeTexture ? width : height) >> l)};
      surfaces.push_back(std::make_unique<SurfaceImpl>(device, this, l, f, sd));
    }
  if (type == ResourceType::VolumeTexture)
    for (uint32_t l = 0; l < levels; ++l) {
      VolumeDesc vd{format, ResourceType::Volume, usage, pool, std::max(1u, width >> l), std::max(1u, height >> l),
                    std::max(1u, depth >> l)};
      volumes.push_back(std::make_unique<VolumeImpl>(this, l, vd));
    }
  // Registers once for all levels; its core carries the serial that they report.
  device->Register(core);
}

// Runs before the member levels are destroyed and may delete the device. That works because a
// level with an owner does not touch the device in its destructor.
TextureCommon::~TextureCommon() { core.device->Unregister(core, type); }

// The count is copied to a local, since the object no longer exists once it has deleted itself.
uint32_t TextureCommon::ReleaseT() {
  uint32_t r = --refs_;
  if (r == 0) delete this;
  return r;
}

// True if any level holds CPU changes or the mip chain is stale, so one test covers the whole
// texture.
bool TextureCommon::AnyDirty() const {
  if (mipsDirty) return true;
  for (const auto& s : surfaces)
    if (s->cpuDirty) return true;
  for (const auto& v : volumes)
    if (v->cpuDirty) return true;
  return false;
}

// Rebuilds levels 1 and up from level 0. The backend is tried first; if it declines, or the device
// is shut down or on another thread, the levels are computed from the CPU copies.
void TextureCommon::GenerateMips() {
  // Cleared before the work, so a texture with one level or a format that cannot be decoded is not
  // tried again until level 0 changes.
  mipsDirty = false;
  if (levels < 2) return;
  if (!core.device->IsShutDown() && core.device->OnDeviceThread() && core.device->backend()->GenerateMips(this))
    return;
  std::vector<float> a, b;
  if (type == ResourceType::VolumeTexture) {
    VolumeImpl* v0 = volumes[0].get();
    v0->EnsureCpu();
    // The slices lie one below another in memory, so they are decoded as a single tall image:
    // 8x8x4 is read as 8 wide and 32 high.
    if (!DecodeSurface(format, v0->cpu.data(), v0->cpu.size(), v0->rowPitch, v0->desc.width,
                       v0->desc.height * v0->desc.depth, &a))
      return;
    uint32_t w = v0->desc.width, h = v0->desc.height, d = v0->desc.depth;
    for (uint32_t l = 1; l < levels; ++l) {
      // Takes the current size by value and writes the next size back into the same variables, so
      // w, h and d describe b afterwards.
      Downsample(a, w, h, d, &b, &w, &h, &d);
      VolumeImpl* v = volumes[l].get();
      v->EnsureCpu();
      EncodeSurface(format, b.data(), w, h * d, v->cpu.data(), v->rowPitch);
      v->cpuDirty = true;
      // The fresh level becomes the source for the next one. Working on from the floats, not from
      // the encoded bytes, keeps rounding losses from adding up down the chain.
      a.swap(b);
    }
    return;
  }
  for (uint32_t f = 0; f < faces; ++f) {
    SurfaceImpl* s0 = Surface(f, 0);
    // Level 0 may have been drawn to on the GPU, so its pixels must be fetched before they are
    // reduced.
    s0->SyncToCpu();
    if (!DecodeSurface(format, s0->cpu.data(), s0->cpu.size(), s0->pitch, s0->desc.width, s0->desc.height, &a))
      return;
    uint32_t w = s0->desc.width, h = s0->desc.height, d = 1;
    for (uint32_t l = 1; l < levels; ++l) {
      Downsample(a, w, h, 1, &b, &w, &h, &d);
      SurfaceImpl* s = Surface(f, l);
      s->EnsureCpu();
      EncodeSurface(format, b.data(), w, h, s->cpu.data(), s->pitch);
      s->cpuDirty = true;
      // Without this, the next SyncToCpu would replace the new level with the outdated GPU
      // contents.
      s->gpuNewer = false;
      a.swap(b);
    }
  }
}

template <class I>
IDevice* TextureT<I>::GetDevice() {
  return core.device;
}
// The member template is defined in this source file, so the interfaces in use are instantiated
// here for other translation units to link against.
template class TextureT<ITexture>;
template class TextureT<ICubeTexture>;
template class TextureT<IVolumeTexture>;

Result Texture2dImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
  if (level >= levels || !desc) return kErrInvalidCall;
  return Surface(0, level)->GetDesc(desc);
}
// The caller receives a reference that it must release. It counts on the texture, which therefore
// outlives other releases as long as the level is held.
Result Texture2dImpl::GetSurfaceLevel(uint32_t level, ISurface** out) {
  if (level >= levels || !out) return kErrInvalidCall;
  *out = Surface(0, level);
  (*out)->AddRef();
  return kOk;
}
// Only the level is checked here, as it is used as an index. A null output or a bad rectangle is
// refused by the surface.
Result Texture2dImpl::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (level >= levels) return kErrInvalidCall;
  return Surface(0, level)->LockRect(locked, rect, flags);
}
Result Texture2dImpl::UnlockRect(uint32_t level) {
  if (level >= levels) return kErrInvalidCall;
  return Surface(0, level)->UnlockRect();
}

// The faces are identical in size and format, so face 0 answers for all six.
Result CubeTextureImpl::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
  if (level >= levels || !desc) return kErrInvalidCall;
  return Surface(0, level)->GetDesc(desc);
}
Result CubeTextureImpl::GetCubeMapSurface(CubeFace face, uint32_t level, ISurface** out) {
  // After the conversion to unsigned a negative face becomes a huge number, so the single
  // comparison with 6 rejects both ends.
  uint32_t f = static_cast<uint32_t>(face);
  if (f >= 6 || level >= levels || !out) return kErrInvalidCall;
  *out = Surface(f, level);
  (*out)->AddRef();
  return kOk;
}
Result CubeTextureImpl::LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  uint32_t f = static_cast<uint32_t>(face);
  if (f >= 6 || level >= levels) return kErrInvalidCall;
  return Surface(f, level)->LockRect(locked, rect, flags);
}
Result CubeTextureImpl::UnlockRect(CubeFace face, uint32_t level) {
  uint32_t f = static_cast<uint32_t>(face);
  if (f >= 6 || level >= levels) return kErrInvalidCall;
  return Surface(f, level)->UnlockRect();
}

Result VolumeTextureImpl::GetLevelDesc(uint32_t level, VolumeDesc* desc) {
  if (level >= levels || !desc) return kErrInvalidCall;
  return volumes[level]->GetDesc(desc);
}
// Gives the caller a reference counted on the texture, just as GetSurfaceLevel does for 2D levels.
Result VolumeTextureImpl::GetVolumeLevel(uint32_t level, IVolume** out) {
  if (level >= levels || !out) return kErrInvalidCall;
  *out = volumes[level].get();
  (*out)->AddRef();
  return kOk;
}
Result VolumeTextureImpl::LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags) {
  if (level >= levels) return kErrInvalidCall;
  return volumes[level]->LockBox(locked, box, flags);
}
Result VolumeTextureImpl::UnlockBox(uint32_t level) {
  if (level >= levels) return kErrInvalidCall;
  return volumes[level]->UnlockBox();
}

// ================================================================ buffers
BufferCommon::BufferCommon(DeviceCore* device, ResourceType type_, uint32_t size, uint32_t usage_, Format format_,
                           Pool pool_)
    : type(type_), cpu(size, 0), usage(usage_), format(format_), pool(pool_) {
  // The byte array is created at full size and zeroed in the initialiser list, so a buffer needs
  // no lazy allocation and its size stays fixed.
  core.device = device;
  device->Register(core);
}
BufferCommon::~BufferCommon() { core.device->Unregister(core, type); }
uint32_t BufferCommon::ReleaseB() {
  uint32_t r = --refs_;
  if (r == 0) delete this;
  return r;
}
// Returns a pointer into the buffer's memory. A size of 0 skips the length check, so just the
// offset has to be in range. One lock may be open at a time.
Result BufferCommon::LockB(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!data || locked) return kErrInvalidCall;
  // Subtracting after the offset test avoids a sum that could wrap. In a 100-byte buffer, offset
  // 60 with size 50 fails because 50 exceeds the 40 bytes left.
  if (offset > cpu.size() || (size && size > cpu.size() - offset)) return kErrInvalidCall;
  *data = cpu.data() + offset;
  locked = true;
  lockFlags = flags;
  return kOk;
}
Result BufferCommon::UnlockB() {
  if (!locked) return kErrInvalidCall;
  locked = false;
  // A buffer has no GPU-side changes to track, so marking the CPU copy is all a writable lock
  // needs.
  if (!(lockFlags & kLockReadOnly)) cpuDirty = true;
  return kOk;
}
Result BufferCommon::GetDescB(BufferDesc* desc) {
  if (!desc) return kErrInvalidCall;
  *desc = {format, type, usage, pool, static_cast<uint32_t>(cpu.size())};
  return kOk;
}
template <class I>
IDevice* BufferT<I>::GetDevice() {
  return core.device;
}
template class BufferT<IVertexBuffer>;
template class BufferT<IIndexBuffer>;

// ================================================================ small objects
DeclarationImpl::DeclarationImpl(DeviceCore* device, std::vector<VertexElement> e) : elements(std::move(e)) {
  core.device = device;
  device->Register(core);
}
DeclarationImpl::~DeclarationImpl() { core.device->Unregister(core, ResourceType::Surface); }
// Can be called twice: first with a null out to learn the count, then with an array of that size.
// The count includes the end marker, so 3 elements report 4 and write 4 entries. The incoming
// value of count is not read as a capacity, so out must be large enough.
Result DeclarationImpl::GetDeclaration(VertexElement* out, uint32_t* count) {
  if (!count) return kErrInvalidCall;
  if (out) {
    std::copy(elements.begin(), elements.end(), out);
    // The marker is not kept in elements, so it is added here to make the copy a complete
    // declaration that CreateVertexDeclaration accepts.
    out[elements.size()] = kDeclEnd;
  }
  *count = static_cast<uint32_t>(elements.size() + 1);
  return kOk;
}

ShaderImpl::ShaderImpl(DeviceCore* device, ShaderCode c) : code(std::move(c)) {
  core.device = device;
  device->Register(core);
}
ShaderImpl::~ShaderImpl() { core.device->Unregister(core, ResourceType::Surface); }

QueryImpl::QueryImpl(DeviceCore* device, QueryType t) : type(t) {
  core.device = device;
  device->Register(core);
}
QueryImpl::~QueryImpl() { core.device->Unregister(core, ResourceType::Surface); }

// Moves the query to Begun or Ended and tells the backend. If both flags are set, begin wins.
Result QueryImpl::Issue(uint32_t flags) {
  DeviceCore* d = core.device;
  if (Result r = d->Rec("Issue", "%s,%u", Ref(core.serial).c_str(), flags); r != kOk) return r;
  if (d->IsShutDown()) return kErrDeviceLost;
  if (flags & kIssueBegin) {
    // An event query marks a single point, so it accepts only an end.
    if (type != QueryType::Occlusion) return kErrInvalidCall;
    phase = Phase::Begun;
  } else if (flags & kIssueEnd) {
    phase = Phase::Ended;
  } else {
    return kErrInvalidCall;
  }
  return d->backend()->QueryIssue(this, flags);
}

// Polls for the result of an ended query. While the backend returns anything but kOk the phase
// stays Ended and the caller can ask again. Before any issue, or after the result has been
// fetched, the call returns kOk and leaves data alone; between begin and end it is an error.
Result QueryImpl::GetData(void* data, uint32_t size, uint32_t flags) {
  DeviceCore* d = core.device;
  if (d->IsShutDown()) return kErrDeviceLost;
  if (phase != Phase::Ended) return phase == Phase::Idle ? kOk : kErrInvalidCall;
  uint32_t value = 0;
  Result r = d->backend()->QueryGetData(this, &value, flags);
  if (r == kOk) {
    phase = Phase::Idle;
    // The result is one 32-bit value. A null or too small buffer gets nothing, yet the query still
    // counts as read.
    if (data && size >= 4) std::memcpy(data, &value, 4);
  }
  return r;
}

SwapChainImpl::SwapChainImpl(DeviceCore* d, const PresentParams& p, bool impl) : device(d), params(p), implicit(impl) {
  // At least one back buffer is made, because Start and Reset bind backBuffers[0] without
  // checking.
  uint32_t count = std::max(1u, params.backBufferCount);
  for (uint32_t i = 0; i < count; ++i) {
    SurfaceDesc sd{params.backBufferFormat, ResourceType::Surface, kUsageRenderTarget, Pool::Default,
                   params.multiSampleType, params.multiSampleQuality, params.backBufferWidth, params.backBufferHeight};
    // Back buffers have no owner texture, so each registers with the device and is counted by
    // itself.
    auto* s = new SurfaceImpl(device, nullptr, 0, 0, sd);
    s->isBackBuffer = true;
    backBuffers.push_back(s);
  }
}
SwapChainImpl::~SwapChainImpl() {
  // Drops the chain's own references; a back buffer a caller still holds lives on. Releasing the
  // last one after shutdown may delete the device, so device must not be used after the loop.
  for (auto* s : backBuffers) s->Release();
}
Result SwapChainImpl::GetBackBuffer(uint32_t index, ISurface** out) {
  if (index >= backBuffers.size() || !out) return kErrInvalidCall;
  *out = backBuffers[index];
  (*out)->AddRef();
  return kOk;
}
Result SwapChainImpl::GetPresentParameters(PresentParams* out) {
  if (!out) return kErrInvalidCall;
  *out = params;
  return kOk;
}
Result SwapChainImpl::Present() {
  // The log shows 0 for the device's own chain and extra for an additional one.
  if (Result r = device->Rec("Present", "%s", implicit ? "0" : "extra"); r != kOk) return r;
  if (device->IsShutDown()) return kErrDeviceLost;
  return device->backend()->Present(this);
}
// Changes the back buffers in place, so surface pointers held by callers and the device remain
// valid. The format and the number of buffers are kept; size, interval and windowed mode are taken
// over.
void SwapChainImpl::Resize(const PresentParams& p) {
  params.backBufferWidth = p.backBufferWidth;
  params.backBufferHeight = p.backBufferHeight;
  params.presentationInterval = p.presentationInterval;
  params.windowed = p.windowed;
  for (auto* s : backBuffers) {
    // The GPU object was made for the old size and has to go before the description changes.
    // Clearing the CPU copy makes EnsureCpu allocate zeros at the new size.
    device->backend()->ReleaseGpu(s->core, ResourceType::Surface);
    s->desc.width = p.backBufferWidth;
    s->desc.height = p.backBufferHeight;
    SurfaceLayout(s->desc.format, s->desc.width, s->desc.height, &s->pitch, &s->rows);
    s->cpu.clear();
    s->cpuDirty = false;
    s->gpuNewer = false;
  }
}

// ================================================================ device
DeviceCore::DeviceCore(const PresentParams& params, bool recordFromStart) : presentParams(params) {
  recorder_.Enable(recordFromStart);
  // Remembers the creating thread as the device thread; readback and backend mip generation are
  // limited to it.
  thread_ = std::this_thread::get_id();
  // Missing values are filled in before Start builds the swap chain, depth buffer and viewport
  // from them.
  if (presentParams.backBufferWidth == 0) presentParams.backBufferWidth = 640;
  if (presentParams.backBufferHeight == 0) presentParams.backBufferHeight = 480;
  if (presentParams.backBufferFormat == Format::Unknown) presentParams.backBufferFormat = Format::X8R8G8B8;
  if (presentParams.backBufferCount == 0) presentParams.backBufferCount = 1;
  ResetStates();
}

DeviceCore::~DeviceCore() = default;

// Second half of construction: creates the implicit swap chain and optional depth buffer, then
// binds them as the default targets.
void DeviceCore::Start(std::unique_ptr<Backend> backend) {
  backend_ = std::move(backend);
  implicitChain = new SwapChainImpl(this, presentParams, true);
  if (presentParams.enableAutoDepthStencil) {
    SurfaceDesc sd{presentParams.autoDepthStencilFormat, ResourceType::Surface, kUsageDepthStencil, Pool::Default,
                   presentParams.multiSampleType, 0, presentParams.backBufferWidth, presentParams.backBufferHeight};
    autoDepth = new SurfaceImpl(this, nullptr, 0, 0, sd);
  }
  // Assign adds a reference for the binding, separate from the one held by the chain or autoDepth.
  // An application can thus unbind a target without destroying it.
  Assign(renderTargets[0], implicitChain->backBuffers[0]);
  Assign(depthStencil, autoDepth);
  viewport = {0, 0, presentParams.backBufferWidth, presentParams.backBufferHeight, 0.0f, 1.0f};
  scissor = {0, 0, static_cast<int32_t>(presentParams.backBufferWidth),
             static_cast<int32_t>(presentParams.backBufferHeight)};
}

// Reads presentParams, so those must be settled before it runs. The constructor and Reset share
// it, which gives a reset device the same starting states as a new one.
void DeviceCore::ResetStates() {
  for (uint32_t i = 0; i < kRenderStateCount; ++i) renderStates[i] = DefaultRenderState(static_cast<RenderState>(i));
  // Without an automatic depth buffer depth testing starts off.
  renderStates[static_cast<uint32_t>(RenderState::ZEnable)] = presentParams.enableAutoDepthStencil ? 1 : 0;
  for (auto& s : samplerStates)
    for (uint32_t i = 0; i < kSamplerStateCount; ++i) s[i] = DefaultSamplerState(static_cast<SamplerState>(i));
}

// Passes the call to the recorder. Callers return at once on anything but kOk, so a planted
// failure leaves the device as it was.
Result DeviceCore::Rec(const char* name, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Result r = recorder_.Record(name, fmt, args);
  va_end(args);
  return r;
}

void DeviceCore::Register(ResourceCore& core) {
  core.serial = nextSerial_++;
  std::lock_guard<std::mutex> lock(liveMutex_);
  // Stores the address of the core inside the resource, so a registered resource must stay at that
  // address until it unregisters.
  live_.insert(&core);
}

// Forgets a resource, frees its GPU object and, if the device was already shut down and this was
// the last resource, deletes the device.
void DeviceCore::Unregister(ResourceCore& core, ResourceType type) {
  bool last;
  {
    std::lock_guard<std::mutex> lock(liveMutex_);
    live_.erase(&core);
    // Runs while liveMutex_ is held, so the backend must not create or destroy registered
    // resources from ReleaseGpu, or it would lock the mutex twice.
    if (core.gpu && backend_) backend_->ReleaseGpu(core, type);
    last = shutDown_ && live_.empty() && refs_ == 0;
  }
  // Done after the block has released the lock, because the mutex is part of the object being
  // deleted.
  if (last) delete this;
}

uint32_t DeviceCore::AddRef() { return ++refs_; }

// The last reference shuts the device down at once, but the memory is freed only if no resources
// are left. Otherwise the final Unregister does it.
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
    // Resets offset, stride and frequency as well. The buffer is released first, since the
    // assignment would just overwrite its pointer.
    s = StreamBinding{};
  }
  SafeRelease(indices);
  SafeRelease(declaration);
  SafeRelease(vertexShader);
  SafeRelease(pixelShader);
  SafeRelease(autoDepth);
  SafeRelease(implicitChain);
  // Taken after the releases above, because a destroyed resource locks the same mutex in
  // Unregister.
  std::lock_guard<std::mutex> lock(liveMutex_);
  // Set after the releases, so that Unregister does not see a finished shutdown with an empty live
  // set and delete the device in the middle of this method.
  shutDown_ = true;
  // What callers still hold lives on in memory only.
  for (ResourceCore* c : live_)
    if (c->gpu) backend_->ReleaseGpu(*c, ResourceType::Surface);
  // Comes last, as the loop above still needs the backend to free the GPU objects of surviving
  // resources.
  backend_->Shutdown();
}

void DeviceCore::MaybeDelete() {
  bool empty;
  {
    std::lock_guard<std::mutex> lock(liveMutex_);
    // Read under the lock but acted on outside it, so the mutex is not held when it is destroyed.
    empty = live_.empty();
  }
  if (empty) delete this;
}

// ---- cooperative level, reset, presentation
Result DeviceCore::TestCooperativeLevel() { return Rec("TestCooperativeLevel", "%s", ""); }

// Takes over size, interval and windowed mode, resizes the implicit surfaces in place and returns
// the bindings and states to their defaults.
Result DeviceCore::Reset(PresentParams* params) {
  if (!params) return kErrInvalidCall;
  if (Result r = Rec("Reset", "%u,%u", params->backBufferWidth, params->backBufferHeight); r != kOk) return r;
  PresentParams p = *params;
  // A zero size keeps the current one, not the constructor's 640x480. The values in effect are
  // written back to the caller below.
  if (p.backBufferWidth == 0) p.backBufferWidth = presentParams.backBufferWidth;
  if (p.backBufferHeight == 0) p.backBufferHeight = presentParams.backBufferHeight;
  presentParams.backBufferWidth = p.backBufferWidth;
  presentParams.backBufferHeight = p.backBufferHeight;
  presentParams.presentationInterval = p.presentationInterval;
  presentParams.windowed = p.windowed;
  *params = presentParams;
  implicitChain->Resize(presentParams);
  if (autoDepth) {
    // Same order as in SwapChainImpl::Resize: drop the GPU object, change the size and layout,
    // then clear the CPU copy so it is reallocated.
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
  // Bound again after the slots were emptied. The surfaces are the same objects as before, now
  // with the new size.
  Assign(renderTargets[0], implicitChain->backBuffers[0]);
  Assign(depthStencil, autoDepth);
  ResetStates();
  viewport = {0, 0, presentParams.backBufferWidth, presentParams.backBufferHeight, 0.0f, 1.0f};
  scissor = {0, 0, static_cast<int32_t>(presentParams.backBufferWidth),
             static_cast<int32_t>(presentParams.backBufferHeight)};
  // A scene left open is abandoned, so BeginScene works right after a reset.
  inScene = false;
  return kOk;
}

Result DeviceCore::Present() {
  if (Result r = Rec("Present", "%s", ""); r != kOk) return r;
  // Frames are shown between scenes, so EndScene must come first.
  if (inScene) return kErrInvalidCall;
  return backend_->Present(implicitChain);
}

// Index 0 is the implicit chain; additional chains are known just to the caller who created them.
Result DeviceCore::GetSwapChain(uint32_t index, ISwapChain** chain) {
  if (index != 0 || !chain) return kErrInvalidCall;
  *chain = implicitChain;
  implicitChain->AddRef();
  return kOk;
}

Result DeviceCore::CreateAdditionalSwapChain(PresentParams* params, ISwapChain** chain) {
  if (!params || !chain) return kErrInvalidCall;
  if (Result r = Rec("CreateAdditionalSwapChain", "%u,%u", params->backBufferWidth, params->backBufferHeight);
      r != kOk)
    return r;
  // Works on a copy: zero size or an unknown format is taken from the device, and the caller's
  // structure is left unchanged.
  PresentParams p = *params;
  if (p.backBufferWidth == 0) p.backBufferWidth = presentParams.backBufferWidth;
  if (p.backBufferHeight == 0) p.backBufferHeight = presentParams.backBufferHeight;
  if (p.backBufferFormat == Format::Unknown) p.backBufferFormat = presentParams.backBufferFormat;
  *chain = new SwapChainImpl(this, p, false);
  return kOk;
}

Result DeviceCore::GetBackBuffer(uint32_t chain, uint32_t index, ISurface** surface) {
  if (chain != 0) return kErrInvalidCall;
  return implicitChain->GetBackBuffer(index, surface);
}

Result DeviceCore::CheckDeviceFormat(uint32_t usage, ResourceType type, Format format) {
  // Asks the backend the same question the texture creators ask, so a caller can find out
  // beforehand without creating anything.
  return backend_->SupportsFormat(usage, type, format) ? kOk : kErrNotAvailable;
}

// ---- resources
namespace {
// Zero bits per pixel marks a format with no defined pixel layout, for which no pitch or size
// could be computed.
bool ValidTextureFormat(Format f) { return GetFormatInfo(f).bitsPerPixel != 0; }
}  // namespace

// The creators share one pattern: clear the output so a failure leaves null, record the call,
// validate, ask the backend where needed, then construct and log the serial.
Result DeviceCore::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, ITexture** texture) {
  if (!texture) return kErrInvalidCall;
  *texture = nullptr;
  if (Result r = Rec("CreateTexture", "%u,%u,%u,0x%X,%u,%u", width, height, levels, usage,
                     static_cast<uint32_t>(format), static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !ValidTextureFormat(format))
    return kErrInvalidCall;
  // Targets the GPU writes to are accepted in the default pool only.
  if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != Pool::Default) return kErrInvalidCall;
  if (!backend_->SupportsFormat(usage, ResourceType::Texture, format)) return kErrNotAvailable;
  uint32_t full = FullMipCount(width, height);
  // Zero asks for the full chain and larger requests are cut to it. A 256x64 texture has 9 levels,
  // from 256 down to 1, so asking for 12 gives 9.
  if (levels == 0 || levels > full) levels = full;
  auto* t = new Texture2dImpl(this, ResourceType::Texture, width, height, 1, levels, usage, format, pool);
  *texture = t;
  // Logged as its own line below the call, for example "  =#7", which links the call to the serial
  // used in later lines.
  recorder_.Note("  =" + Ref(t->core.serial));
  return kOk;
}

Result DeviceCore::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                     ICubeTexture** texture) {
  if (!texture) return kErrInvalidCall;
  *texture = nullptr;
  if (Result r = Rec("CreateCubeTexture", "%u,%u,0x%X,%u,%u", edge, levels, usage, static_cast<uint32_t>(format),
                     static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  // A single edge length serves both sides, so the mip count depends on that one value.
  if (edge == 0 || edge > 16384 || !ValidTextureFormat(format)) return kErrInvalidCall;
  if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != Pool::Default) return kErrInvalidCall;
  if (!backend_->SupportsFormat(usage, ResourceType::CubeTexture, format)) return kErrNotAvailable;
  uint32_t full = FullMipCount(edge, edge);
  if (levels == 0 || levels > full) levels = full;
  auto* t = new CubeTextureImpl(this, ResourceType::CubeTexture, edge, edge, 1, levels, usage, format, pool);
  *texture = t;
  recorder_.Note("  =" + Ref(t->core.serial));
  return kOk;
}

Result DeviceCore::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                       uint32_t usage, Format format, Pool pool, IVolumeTexture** texture) {
  if (!texture) return kErrInvalidCall;
  *texture = nullptr;
  if (Result r = Rec("CreateVolumeTexture", "%u,%u,%u,%u,0x%X,%u,%u", width, height, depth, levels, usage,
                     static_cast<uint32_t>(format), static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  // Volumes have a smaller limit per side than flat textures and cannot be render or depth
  // targets.
  if (width == 0 || height == 0 || depth == 0 || width > 2048 || height > 2048 || depth > 2048 ||
      !ValidTextureFormat(format) || (usage & (kUsageRenderTarget | kUsageDepthStencil)))
    return kErrInvalidCall;
  if (!backend_->SupportsFormat(usage, ResourceType::VolumeTexture, format)) return kErrNotAvailable;
  uint32_t full = FullMipCount(width, height, depth);
  if (levels == 0 || levels > full) levels = full;
  auto* t = new VolumeTextureImpl(this, ResourceType::VolumeTexture, width, height, depth, levels, usage, format, pool);
  *texture = t;
  recorder_.Note("  =" + Ref(t->core.serial));
  return kOk;
}

Result DeviceCore::CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultisampleType ms,
                                      uint32_t quality, bool lockable, ISurface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (Result r = Rec("CreateRenderTarget", "%u,%u,%u,%u,%u,%d", width, height, static_cast<uint32_t>(format), ms,
                     quality, lockable ? 1 : 0);
      r != kOk)
    return r;
  // Depth formats belong to CreateDepthStencilSurface, and compressed blocks cannot be drawn to.
  // The lockable argument is just logged.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !ValidTextureFormat(format) ||
      GetFormatInfo(format).depth || GetFormatInfo(format).compressed)
    return kErrInvalidCall;
  if (!backend_->SupportsFormat(kUsageRenderTarget, ResourceType::Surface, format)) return kErrNotAvailable;
  SurfaceDesc sd{format, ResourceType::Surface, kUsageRenderTarget, Pool::Default, ms, quality, width, height};
  auto* s = new SurfaceImpl(this, nullptr, 0, 0, sd);
  *surface = s;
  recorder_.Note("  =" + Ref(s->core.serial));
  return kOk;
}

Result DeviceCore::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultisampleType ms,
                                             uint32_t quality, bool discard, ISurface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (Result r = Rec("CreateDepthStencilSurface", "%u,%u,%u,%u,%u,%d", width, height, static_cast<uint32_t>(format),
                     ms, quality, discard ? 1 : 0);
      r != kOk)
    return r;
  // A format without depth bits is refused. The discard argument goes to the log and changes
  // nothing else.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !GetFormatInfo(format).depth)
    return kErrInvalidCall;
  SurfaceDesc sd{format, ResourceType::Surface, kUsageDepthStencil, Pool::Default, ms, quality, width, height};
  auto* s = new SurfaceImpl(this, nullptr, 0, 0, sd);
  *surface = s;
  recorder_.Note("  =" + Ref(s->core.serial));
  return kOk;
}

Result DeviceCore::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                               ISurface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (Result r = Rec("CreateOffscreenPlainSurface", "%u,%u,%u,%u", width, height, static_cast<uint32_t>(format),
                     static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !ValidTextureFormat(format) ||
      pool == Pool::Managed)
    return kErrInvalidCall;
  // Usage 0 means SetRenderTarget and SetDepthStencilSurface will refuse this surface; it serves
  // for locking and copying.
  SurfaceDesc sd{format, ResourceType::Surface, 0, pool, 0, 0, width, height};
  auto* s = new SurfaceImpl(this, nullptr, 0, 0, sd);
  *surface = s;
  recorder_.Note("  =" + Ref(s->core.serial));
  return kOk;
}

Result DeviceCore::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      IVertexBuffer** buffer) {
  if (!buffer) return kErrInvalidCall;
  *buffer = nullptr;
  if (Result r = Rec("CreateVertexBuffer", "%u,0x%X,%u,%u", length, usage, fvf, static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  // The full length is allocated and zeroed at once, so the limit of 1 GiB also bounds that
  // allocation. The fvf value is just logged.
  if (length == 0 || length > (1u << 30)) return kErrInvalidCall;
  auto* b = new VertexBufferImpl(this, ResourceType::VertexBuffer, length, usage, Format::VertexData, pool);
  *buffer = b;
  recorder_.Note("  =" + Ref(b->core.serial));
  return kOk;
}

Result DeviceCore::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IIndexBuffer** buffer) {
  if (!buffer) return kErrInvalidCall;
  *buffer = nullptr;
  if (Result r = Rec("CreateIndexBuffer", "%u,0x%X,%u,%u", length, usage, static_cast<uint32_t>(format),
                     static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  // The two index formats fix the element size that DrawIndexedPrimitive later uses for its bounds
  // check.
  if (length == 0 || length > (1u << 30) || (format != Format::Index16 && format != Format::Index32))
    return kErrInvalidCall;
  auto* b = new IndexBufferImpl(this, ResourceType::IndexBuffer, length, usage, format, pool);
  *buffer = b;
  recorder_.Note("  =" + Ref(b->core.serial));
  return kOk;
}

Result DeviceCore::CreateVertexDeclaration(const VertexElement* elements, IVertexDeclaration** declaration) {
  // The log text is built from the elements, so this test and the copying loop come before Rec,
  // unlike in the other creators.
  if (!elements || !declaration) return kErrInvalidCall;
  *declaration = nullptr;
  std::vector<VertexElement> list;
  std::string text;
  for (uint32_t i = 0; !IsDeclEnd(elements[i]); ++i) {
    // Stops reading when an array lacks its end marker. Exactly kMaxVertexElements elements
    // followed by the marker still pass.
    if (i >= kMaxVertexElements) return kErrInvalidCall;
    list.push_back(elements[i]);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s{%u,%u,%u,%u,%u,%u}", i ? "," : "", elements[i].stream, elements[i].offset,
                  static_cast<uint32_t>(elements[i].type), static_cast<uint32_t>(elements[i].method),
                  static_cast<uint32_t>(elements[i].usage), elements[i].usageIndex);
    text += buf;
  }
  if (Result r = Rec("CreateVertexDeclaration", "%s", text.c_str()); r != kOk) return r;
  for (size_t i = 0; i < list.size(); ++i) {
    const VertexElement& e = list[i];
    if (e.stream >= kMaxStreams || !IsDeclarableType(e.type) ||
        static_cast<uint32_t>(e.usage) > static_cast<uint32_t>(DeclUsage::Sample) || e.usageIndex > 15)
      return kErrInvalidCall;
    // A usage and index pair names one vertex input, so two elements with the same pair would be
    // ambiguous, even on different streams.
    for (size_t j = 0; j < i; ++j)
      if (list[j].usage == e.usage && list[j].usageIndex == e.usageIndex) return kErrInvalidCall;
  }
  auto* d = new DeclarationImpl(this, std::move(list));
  *declaration = d;
  recorder_.Note("  =" + Ref(d->core.serial));
  return kOk;
}

template <class Impl, class I>
Result DeviceCore::CreateShaderOf(const char* name, ShaderKind kind, const void* code, size_t size, I** shader) {
  if (!shader) return kErrInvalidCall;
  *shader = nullptr;
  if (Result r = Rec(name, "%zu", size); r != kOk) return r;
  ShaderCode parsed;
  // Code of the other shader kind parses but is refused, so a pixel shader cannot end up in the
  // vertex slot.
  if (!code || !ParseShaderCode(code, size, &parsed) || parsed.kind != kind) return kErrInvalidCall;
  auto* s = new Impl(this, std::move(parsed));
  std::string error;
  // The object must exist first, since the backend attaches its result to it. On failure the error
  // text is logged, and releasing the sole reference destroys and unregisters the shader.
  if (Result r = backend_->CreateShader(s, &error); Failed(r)) {
    recorder_.Note("  error: " + error);
    s->Release();
    return r;
  }
  *shader = s;
  recorder_.Note("  =" + Ref(s->core.serial));
  return kOk;
}

Result DeviceCore::CreateVertexShader(const void* code, size_t size, IVertexShader** shader) {
  return CreateShaderOf<VertexShaderImpl>("CreateVertexShader", ShaderKind::Vertex, code, size, shader);
}

Result DeviceCore::CreatePixelShader(const void* code, size_t size, IPixelShader** shader) {
  return CreateShaderOf<PixelShaderImpl>("CreatePixelShader", ShaderKind::Pixel, code, size, shader);
}

// A null query asks whether the type is supported: kOk for the two known types, kErrNotAvailable
// for others, with nothing created.
Result DeviceCore::CreateQuery(QueryType type, IQuery** query) {
  if (Result r = Rec("CreateQuery", "%u,%s", static_cast<uint32_t>(type), query ? "out" : "null"); r != kOk)
    return r;
  if (type != QueryType::Occlusion && type != QueryType::Event) return kErrNotAvailable;
  if (!query) return kOk;
  auto* q = new QueryImpl(this, type);
  *query = q;
  recorder_.Note("  =" + Ref(q->core.serial));
  return kOk;
}

// ---- render targets
Result DeviceCore::SetRenderTarget(uint32_t index, ISurface* surface) {
  if (Result r = Rec("SetRenderTarget", "%u,%s", index, Ref(SerialOf(surface)).c_str()); r != kOk) return r;
  // Target 0 must stay bound, as the viewport is derived from it. Null on a higher index unbinds
  // that target.
  if (index >= kMaxRenderTargets || (index == 0 && !surface)) return kErrInvalidCall;
  SurfaceImpl* s = SurfaceOf(surface);
  if (s && !(s->desc.usage & kUsageRenderTarget)) return kErrInvalidCall;
  Assign(renderTargets[index], s);
  // A new main target resets viewport and scissor to its full size, so a caller wanting a smaller
  // area must set it after this call.
  if (index == 0) {
    viewport = {0, 0, s->desc.width, s->desc.height, 0.0f, 1.0f};
    scissor = {0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)};
  }
  return kOk;
}

// An empty slot sets the output to null and returns kErrNotAvailable, unlike GetTexture, where an
// empty slot is a success.
Result DeviceCore::GetRenderTarget(uint32_t index, ISurface** surface) {
  if (index >= kMaxRenderTargets || !surface) return kErrInvalidCall;
  *surface = renderTargets[index];
  if (!*surface) return kErrNotAvailable;
  (*surface)->AddRef();
  return kOk;
}

Result DeviceCore::SetDepthStencilSurface(ISurface* surface) {
  if (Result r = Rec("SetDepthStencilSurface", "%s", Ref(SerialOf(surface)).c_str()); r != kOk) return r;
  SurfaceImpl* s = SurfaceOf(surface);
  if (s && !(s->desc.usage & kUsageDepthStencil)) return kErrInvalidCall;
  // Null is allowed and leaves no depth buffer; Clear then refuses the depth and stencil flags.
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
  // Scenes do not nest: a second begin without an end is an error, and so is an end without a
  // begin.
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

// Checks flags, bound depth buffer and depth value, then leaves the clearing to the backend.
Result DeviceCore::Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) {
  if (Result r = Rec("Clear", "%u,%u,0x%08X,%g,%u", count, flags, color, z, stencil); r != kOk) return r;
  if (flags == 0 || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil)) || (count && !rects))
    return kErrInvalidCall;
  if ((flags & (kClearZBuffer | kClearStencil)) && !depthStencil) return kErrInvalidCall;
  // Clearing stencil needs a format that has stencil bits. The test above already made sure
  // depthStencil is not null.
  if (flags & kClearStencil) {
    Format f = depthStencil->desc.format;
    if (f != Format::D24S8 && f != Format::D24X4S4 && f != Format::D15S1 && f != Format::D24FS8)
      return kErrInvalidCall;
  }
  if (z < 0.0f || z > 1.0f) return kErrInvalidCall;
  return backend_->Clear(count, rects, flags, color, z, stencil);
}

// ---- states
Result DeviceCore::SetRenderState(RenderState state, uint32_t value) {
  uint32_t s = static_cast<uint32_t>(state);
  if (Result r = Rec("SetRenderState", "%u,%u", s, value); r != kOk) return r;
  // Only the index is checked, since it addresses the array. The value is stored as given.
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
  // Sampler states are numbered from 1, so 0 is refused although the array has a slot for it.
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
  // The slot holds its own reference, so the application may release a texture while it is bound.
  // Null empties the slot.
  Assign(textures[sampler], texture);
  return kOk;
}

Result DeviceCore::GetTexture(uint32_t sampler, IBaseTexture** texture) {
  if (sampler >= kMaxSamplers || !texture) return kErrInvalidCall;
  *texture = textures[sampler];
  if (*texture) (*texture)->AddRef();
  return kOk;
}

Result DeviceCore::SetViewport(const Viewport* v) {
  // Tested before Rec, because the log line reads the structure's fields.
  if (!v) return kErrInvalidCall;
  if (Result r = Rec("SetViewport", "%u,%u,%u,%u,%g,%g", v->x, v->y, v->width, v->height, v->minZ, v->maxZ); r != kOk)
    return r;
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
  // Stored without checks against the render target.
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
  // The cast is unchecked, so the shader must come from CreateVertexShader. Null unbinds.
  Assign(vertexShader, static_cast<VertexShaderImpl*>(shader));
  return kOk;
}

Result DeviceCore::SetPixelShader(IPixelShader* shader) {
  if (Result r = Rec("SetPixelShader", "%s", Ref(SerialOf(shader)).c_str()); r != kOk) return r;
  Assign(pixelShader, static_cast<PixelShaderImpl*>(shader));
  return kOk;
}

// A run of count four-float constant registers from start, with somewhere
// to read or write them.
static bool ConstantsFit(const void* data, uint32_t start, uint32_t count) {
  // Subtracting avoids overflow: with start 4 and count 0xFFFFFFFF the sum would wrap to 3 and
  // appear to fit. A count of 0 passes if data is not null.
  return data && start <= DeviceCore::kConstantRegisters && count <= DeviceCore::kConstantRegisters - start;
}

Result DeviceCore::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  if (Result r = Rec("SetVertexShaderConstantF", "%u,%u", start, count); r != kOk) return r;
  if (!ConstantsFit(data, start, count)) return kErrInvalidCall;
  // A register is four floats, so setting 3 registers copies 12 floats, or 48 bytes, from data.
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
  // DrawCommon refuses to draw while this slot is empty.
  Assign(declaration, static_cast<DeclarationImpl*>(decl));
  return kOk;
}

Result DeviceCore::SetStreamSource(uint32_t stream, IVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  if (Result r = Rec("SetStreamSource", "%u,%s,%u,%u", stream, Ref(SerialOf(buffer)).c_str(), offset, stride);
      r != kOk)
    return r;
  if (stream >= kMaxStreams) return kErrInvalidCall;
  // Null unbinds the buffer, but offset and stride are stored either way. The stream's frequency
  // is set apart and not changed here.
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
  // The low 30 bits must not be zero, so 1 passes while 0x40000000 alone fails.
  if ((setting & 0x3FFFFFFFu) == 0) return kErrInvalidCall;
  streams[stream].frequency = setting;
  return kOk;
}

Result DeviceCore::SetIndices(IIndexBuffer* buffer) {
  if (Result r = Rec("SetIndices", "%s", Ref(SerialOf(buffer)).c_str()); r != kOk) return r;
  Assign(indices, static_cast<IndexBufferImpl*>(buffer));
  return kOk;
}

// Last checks shared by the draw calls. Without a declaration the vertex layout is unknown.
// Drawing nothing succeeds without reaching the backend, and a vertex count of 0 for a nonzero
// primitive count is an error.
Result DeviceCore::DrawCommon(const DrawCall& call) {
  if (!declaration) return kErrInvalidCall;
  if (call.primitiveCount == 0) return kOk;
  if (call.vertexCount == 0) return kErrInvalidCall;
  return backend_->Draw(call);
}

Result DeviceCore::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  if (Result r = Rec("DrawPrimitive", "%u,%u,%u", static_cast<uint32_t>(type), startVertex, primitiveCount); r != kOk)
    return r;
  DrawCall c{};
  c.kind = DrawCall::Kind::Plain;
  c.type = type;
  c.primitiveCount = primitiveCount;
  // The backend gets the vertex count ready-made; 2 triangles in a list need 6.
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
  // For indexed draws this is the number of indices read, not of distinct vertices, which
  // numVertices gives.
  c.vertexCount = VertexCountOf(type, primitiveCount);
  c.baseVertex = baseVertex;
  c.startIndex = startIndex;
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  uint32_t indexSize = indices->format == Format::Index32 ? 4 : 2;
  // Computed in 64 bits so a large startIndex cannot wrap. A 12-byte buffer of 16-bit indices
  // holds 6: one triangle from index 3 needs (3 + 3) * 2 = 12 bytes and passes, from index 4 it
  // needs 14 and fails.
  if ((static_cast<uint64_t>(startIndex) + c.vertexCount) * indexSize > indices->cpu.size()) return kErrInvalidCall;
  return DrawCommon(c);
}

Result DeviceCore::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) {
  if (Result r = Rec("DrawPrimitiveUP", "%u,%u,%u", static_cast<uint32_t>(type), primitiveCount, stride); r != kOk)
    return r;
  if (!vertices || stride == 0) return kErrInvalidCall;
  DrawCall c{};
  c.kind = DrawCall::Kind::UserPlain;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.vertexCount = VertexCountOf(type, primitiveCount);
  // The pointer is passed on without copying the vertices, so the memory must stay valid for the
  // duration of the call.
  c.userVertices = vertices;
  c.userStride = stride;
  Result r = DrawCommon(c);
  // The user-memory draws leave stream 0 empty.
  SafeRelease(streams[0].buffer);
  // Happens even if the draw itself failed, but not when the arguments were refused earlier. A
  // caller must bind stream 0 again before its next buffered draw.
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
  // The index buffer binding is dropped as well, so DrawIndexedPrimitive fails until SetIndices is
  // called again.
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
  // Copying a surface onto itself is refused. Two levels of one texture are separate surfaces and
  // may be copied between.
  if (!s || !d || s == d) return kErrInvalidCall;
  Rect sr = sourceRect ? *sourceRect
                       : Rect{0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)};
  Rect dr = destRect ? *destRect : Rect{0, 0, static_cast<int32_t>(d->desc.width), static_cast<int32_t>(d->desc.height)};
  if (sr.left < 0 || sr.top < 0 || sr.right > static_cast<int32_t>(s->desc.width) ||
      sr.bottom > static_cast<int32_t>(s->desc.height) || sr.left >= sr.right || sr.top >= sr.bottom ||
      dr.left < 0 || dr.top < 0 || dr.right > static_cast<int32_t>(d->desc.width) ||
      dr.bottom > static_cast<int32_t>(d->desc.height) || dr.left >= dr.right || dr.top >= dr.bottom)
    return kErrInvalidCall;
  s->SyncToCpu();
  // The destination is fetched too, because the whole surface is encoded again at the end and
  // pixels outside destRect must keep their values.
  d->SyncToCpu();
  std::vector<float> src, dst;
  // Both surfaces are expanded to four floats per pixel, which lets the copy convert between
  // formats. Nothing has been written yet if either one cannot be decoded.
  if (!DecodeSurface(s->desc.format, s->cpu.data(), s->cpu.size(), s->pitch, s->desc.width, s->desc.height, &src) ||
      !DecodeSurface(d->desc.format, d->cpu.data(), d->cpu.size(), d->pitch, d->desc.width, d->desc.height, &dst))
    return kErrInvalidCall;
  uint32_t sw = static_cast<uint32_t>(sr.right - sr.left), sh = static_cast<uint32_t>(sr.bottom - sr.top);
  uint32_t dw = static_cast<uint32_t>(dr.right - dr.left), dh = static_cast<uint32_t>(dr.bottom - dr.top);
  // At equal size each pixel maps onto exactly one source pixel, so filtering is skipped.
  bool linear = filter == TextureFilter::Linear && (sw != dw || sh != dh);
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw; ++x) {
      float px[4];
      if (linear) {
        // Maps pixel centres, not corners. Stretching 2 pixels to 4 gives source positions -0.25,
        // 0.25, 0.75 and 1.25, which the clamp turns into 0, 0.25, 0.75 and 1.
        float fx = (static_cast<float>(x) + 0.5f) * static_cast<float>(sw) / static_cast<float>(dw) - 0.5f;
        float fy = (static_cast<float>(y) + 0.5f) * static_cast<float>(sh) / static_cast<float>(dh) - 0.5f;
        fx = std::clamp(fx, 0.0f, static_cast<float>(sw - 1));
        fy = std::clamp(fy, 0.0f, static_cast<float>(sh - 1));
        uint32_t x0 = static_cast<uint32_t>(fx), y0 = static_cast<uint32_t>(fy);
        // At the last column or row the neighbour is the pixel itself, so nothing is read from
        // outside the source rectangle.
        uint32_t x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
        float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
        auto at = [&](uint32_t xx, uint32_t yy, int c) {
          return src[((static_cast<size_t>(sr.top) + yy) * s->desc.width + static_cast<size_t>(sr.left) + xx) * 4 + c];
        };
        for (int c = 0; c < 4; ++c)
          px[c] = (at(x0, y0, c) * (1 - ax) + at(x1, y0, c) * ax) * (1 - ay) +
                  (at(x0, y1, c) * (1 - ax) + at(x1, y1, c) * ax) * ay;
      } else {
        // Multiplying before dividing keeps the fraction: 2 pixels stretched to 4 pick 0, 0, 1, 1.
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
  // Size and format must match because the bytes are copied as they are, without conversion or
  // scaling.
  if (!s || !d || s->desc.width != d->desc.width || s->desc.height != d->desc.height ||
      s->desc.format != d->desc.format)
    return kErrInvalidCall;
  s->SyncToCpu();
  // No readback for the destination: all of its bytes are about to be replaced.
  d->EnsureCpu();
  d->cpu = s->cpu;
  d->cpuDirty = true;
  // The copy is now the newest version; leaving the flag set would let the next sync overwrite it.
  d->gpuNewer = false;
  return kOk;
}

Result DeviceCore::ColorFill(ISurface* surface, const Rect* rect, Color color) {
  if (Result r = Rec("ColorFill", "%s,0x%08X", Ref(SerialOf(surface)).c_str(), color); r != kOk) return r;
  SurfaceImpl* s = SurfaceOf(surface);
  if (!s) return kErrInvalidCall;
  Rect r = rect ? *rect : Rect{0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)};
  // The rectangle is clipped, unlike in StretchRect, where one reaching outside is an error. If
  // nothing remains the call succeeds without touching the surface.
  if (!ClipRect(&r, Rect{0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)}))
    return kOk;
  uint8_t px[16];
  uint32_t bytes = 0;
  // The colour is packed once and its bytes repeated per pixel. A format PackColor cannot handle
  // is refused before the surface is changed.
  if (!PackColor(s->desc.format, color, px, &bytes)) return kErrInvalidCall;
  // The fill may cover just a part, so the other pixels must be current before the CPU copy is
  // marked as changed.
  s->SyncToCpu();
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      std::memcpy(&s->cpu[static_cast<size_t>(y) * s->pitch + static_cast<size_t>(x) * bytes], px, bytes);
  s->cpuDirty = true;
  return kOk;
}

}  // namespace pl::gfx::detail
