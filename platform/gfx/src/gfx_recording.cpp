// The recording backend: no GPU. Resources live in memory only; clears fill
// the bound targets' memory, draws are recorded and otherwise ignored.
#include <algorithm>
#include <cstring>

#include "device_core.h"
#include "gfx_pixels.h"

namespace pl::gfx::detail {

namespace {

// Shrinks *r to its overlap with by and tells whether anything is left. right and bottom are
// exclusive, so rectangles that merely touch give false; *r is changed in that case too.
bool Clip(Rect* r, const Rect& by) {
  r->left = std::max(r->left, by.left);
  r->top = std::max(r->top, by.top);
  r->right = std::min(r->right, by.right);
  r->bottom = std::min(r->bottom, by.bottom);
  return r->left < r->right && r->top < r->bottom;
}

// Writes depth, stencil or both into the surface's memory. r must already be clipped to the
// surface, as there are no bounds checks here, and z is expected in 0..1. Formats that share a
// word between depth and stencil are read, changed and written back, so a part not named in flags
// survives.
void FillDepth(SurfaceImpl* s, const Rect& r, uint32_t flags, float z, uint32_t stencil) {
  s->EnsureCpu();
  bool depth = (flags & kClearZBuffer) != 0, sten = (flags & kClearStencil) != 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) {
      uint8_t* p = &s->cpu[static_cast<size_t>(y) * s->pitch];
      switch (s->desc.format) {
        case Format::D16:
        case Format::D16Lockable: {
          if (!depth) break;
          uint16_t v = static_cast<uint16_t>(static_cast<double>(z) * 65535.0 + 0.5);
          std::memcpy(p + x * 2, &v, 2);
          break;
        }
        case Format::D15S1: {
          uint16_t v;
          std::memcpy(&v, p + x * 2, 2);
          // Depth fills the upper 15 bits and stencil is bit 0. A depth of 1 becomes 32767 << 1 =
          // 0xFFFE with the old stencil bit kept.
          if (depth) v = static_cast<uint16_t>((v & 1u) | (static_cast<uint32_t>(z * 32767.0f + 0.5f) << 1));
          if (sten) v = static_cast<uint16_t>((v & ~1u) | (stencil & 1u));
          std::memcpy(p + x * 2, &v, 2);
          break;
        }
        case Format::D32: {
          if (!depth) break;
          // Needs double: a float cannot hold 4294967295 and would round it up to 2^32, which does
          // not fit the word.
          uint32_t v = static_cast<uint32_t>(static_cast<double>(z) * 4294967295.0 + 0.5);
          std::memcpy(p + x * 4, &v, 4);
          break;
        }
        case Format::D32FLockable: {
          if (depth) std::memcpy(p + x * 4, &z, 4);
          break;
        }
        case Format::D24FS8: {
          uint32_t v, bits;
          std::memcpy(&v, p + x * 4, 4);
          std::memcpy(&bits, &z, 4);
          // Keeps the upper 24 bits of the float's own bit pattern and gives the low byte to
          // stencil: 1.0f, 0x3F800000, loses nothing.
          if (depth) v = (v & 0xFFu) | (bits & 0xFFFFFF00u);
          if (sten) v = (v & 0xFFFFFF00u) | (stencil & 0xFFu);
          std::memcpy(p + x * 4, &v, 4);
          break;
        }
        default: {  // D24S8, D24X8, D24X4S4
          uint32_t v;
          std::memcpy(&v, p + x * 4, 4);
          // In float, 16777215 + 0.5 would round to 16777216 and the shift would push that out of
          // the word, turning depth 1 into 0. Double avoids this.
          if (depth) v = (v & 0xFFu) | (static_cast<uint32_t>(static_cast<double>(z) * 16777215.0 + 0.5) << 8);
          if (sten) v = (v & 0xFFFFFF00u) | (stencil & 0xFFu);
          std::memcpy(p + x * 4, &v, 4);
          break;
        }
      }
    }
}

// Most calls simply report success; Clear is the one that changes resource memory, so a test can
// inspect its effect.
class RecordingBackend final : public Backend {
 public:
  explicit RecordingBackend(DeviceCore* device) : device_(device) {}
  BackendKind Kind() const override { return BackendKind::Recording; }
  // Usage and resource type are ignored: a format counts as supported once it has a pixel size.
  bool SupportsFormat(uint32_t, ResourceType, Format format) override {
    return GetFormatInfo(format).bitsPerPixel != 0;
  }
  void ReleaseGpu(ResourceCore&, ResourceType) override {}
  void ReadBack(SurfaceImpl*) override {}
  bool GenerateMips(TextureCommon*) override { return false; }
  Result CreateShader(ShaderImpl*, std::string*) override { return kOk; }
  // Builds the list of rectangles first, each limited to the viewport and, when enabled, the
  // scissor, then applies it to the colour targets and the depth surface. An empty scissor overlap
  // is a successful clear of nothing.
  Result Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) override {
    DeviceCore& d = *device_;
    Rect base{static_cast<int32_t>(d.viewport.x), static_cast<int32_t>(d.viewport.y),
              static_cast<int32_t>(d.viewport.x + d.viewport.width),
              static_cast<int32_t>(d.viewport.y + d.viewport.height)};
    if (d.renderStates[static_cast<uint32_t>(RenderState::ScissorTestEnable)] && !Clip(&base, d.scissor)) return kOk;
    std::vector<Rect> list;
    // No rectangles means the whole base area. Given rectangles that all miss it leave the list
    // empty, and nothing is cleared.
    if (count == 0) {
      list.push_back(base);
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        Rect r = rects[i];
        if (Clip(&r, base)) list.push_back(r);
      }
    }
    for (Rect r : list) {
      if (flags & kClearTarget)
        for (SurfaceImpl* t : d.renderTargets) {
          // Slots may be empty, and targets may differ in size and format, so the clip and the
          // packed colour are worked out per target.
          if (!t) continue;
          Rect c = r;
          if (!Clip(&c, Rect{0, 0, static_cast<int32_t>(t->desc.width), static_cast<int32_t>(t->desc.height)}))
            continue;
          uint8_t px[16];
          uint32_t bytes = 0;
          if (!PackColor(t->desc.format, color, px, &bytes)) continue;
          // Must precede the writes through t->cpu.
          t->EnsureCpu();
          for (int32_t y = c.top; y < c.bottom; ++y)
            for (int32_t x = c.left; x < c.right; ++x)
              std::memcpy(&t->cpu[static_cast<size_t>(y) * t->pitch + static_cast<size_t>(x) * bytes], px, bytes);
        }
      if ((flags & (kClearZBuffer | kClearStencil)) && d.depthStencil) {
        SurfaceImpl* s = d.depthStencil;
        Rect c = r;
        if (Clip(&c, Rect{0, 0, static_cast<int32_t>(s->desc.width), static_cast<int32_t>(s->desc.height)}))
          FillDepth(s, c, flags, z, stencil);
      }
    }
    return kOk;
  }
  Result Draw(const DrawCall&) override { return kOk; }
  Result Present(SwapChainImpl*) override { return kOk; }
  Result QueryIssue(QueryImpl*, uint32_t) override { return kOk; }
  // An injected result returns before *value is written, so *value is set only together with kOk.
  Result QueryGetData(QueryImpl* q, uint32_t* value, uint32_t) override {
    // Tests make a query answer "not ready" (kFalse) or "lost" with
    // FailCall("QueryGetData", ...).
    if (Result r = static_cast<Recorder*>(device_->GetRecorder())->Injected("QueryGetData"); r != kOk) return r;
    *value = q->result;
    return kOk;
  }
  void Shutdown() override {}

 private:
  // Back reference, not owned: the device is handed this backend in Start.
  DeviceCore* device_;
};

}  // namespace

}  // namespace pl::gfx::detail

namespace pl::gfx {

Result CreateRecordingDevice(const PresentParams& params, IDevice** device) {
  if (!device) return kErrInvalidCall;
  *device = nullptr;
  if (params.backBufferWidth > detail::kMaxBackBufferSize || params.backBufferHeight > detail::kMaxBackBufferSize)
    return kErrInvalidCall;
  // The core has to exist first because the backend stores its pointer; Start then takes over the
  // backend.
  auto* core = new detail::DeviceCore(params, true);
  core->Start(std::make_unique<detail::RecordingBackend>(core));
  *device = core;
  return kOk;
}

}  // namespace pl::gfx
