// The device core's Create* calls: checked, recorded, then made.
#include "device_core.h"

#include <algorithm>
#include <cstdio>

#include "gfx_pixels.h"

namespace pl::gfx::detail {

namespace {
// Any format with a non-zero pixel size passes, including depth and compressed ones. Callers that
// cannot take those must test the flags themselves, as CreateRenderTarget does.
bool ValidTextureFormat(Format f) { return GetFormatInfo(f).bitsPerPixel != 0; }
// All levels down to 1 x 1 when asked for none or for more than there are.
uint32_t MipLevels(uint32_t requested, uint32_t full) { return requested == 0 || requested > full ? full : requested; }
}  // namespace

// Hands a made object out and notes its record number.
template <class T, class I>
Result DeviceCore::Created(T* made, I** out) {
  *out = made;
  // This comes after the line that Rec wrote for the call, so the record pairs the arguments with
  // the serial of the object they produced. A refused call has no such "=" line. No reference is
  // added here: the one the object was made with passes to the caller.
  recorder_.Note("  =" + Ref(made->core.serial));
  return kOk;
}

Result DeviceCore::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                 Pool pool, ITexture** texture) {
  // Refused before Rec, so a call with nowhere to put its result leaves no trace in the record.
  if (!texture) return kErrInvalidCall;
  *texture = nullptr;
  // Recording comes before the argument checks, so calls that are refused below still appear with
  // the values they were given. A result other than kOk from Rec ends the call before anything is
  // made.
  if (Result r = Rec("CreateTexture", "%u,%u,%u,0x%X,%u,%u", width, height, levels, usage,
                     static_cast<uint32_t>(format), static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  // The limit is inclusive: an edge of 16384 passes and 16385 is refused.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !ValidTextureFormat(format))
    return kErrInvalidCall;
  // Either usage bit is enough to require the default pool; textures without them may use other
  // pools.
  if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != Pool::Default) return kErrInvalidCall;
  // Asked only once the arguments are valid, so kErrNotAvailable means that the request was well
  // formed but the backend does not take this format for this usage.
  if (!backend_->SupportsFormat(usage, ResourceType::Texture, format)) return kErrNotAvailable;
  // A 256 x 64 texture has 9 levels, 256 down to 1, so a request for 0 or 12 becomes 9 and a
  // request for 3 stays 3. The record keeps the requested number, as it was written earlier.
  levels = MipLevels(levels, FullMipCount(width, height));
  auto* made = new Texture2dImpl(this, ResourceType::Texture, width, height, 1, levels, usage, format, pool);
  return Created(made, texture);
}

Result DeviceCore::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                     ICubeTexture** texture) {
  if (!texture) return kErrInvalidCall;
  *texture = nullptr;
  if (Result r = Rec("CreateCubeTexture", "%u,%u,0x%X,%u,%u", edge, levels, usage, static_cast<uint32_t>(format),
                     static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  if (edge == 0 || edge > 16384 || !ValidTextureFormat(format)) return kErrInvalidCall;
  if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != Pool::Default) return kErrInvalidCall;
  if (!backend_->SupportsFormat(usage, ResourceType::CubeTexture, format)) return kErrNotAvailable;
  // Faces are square, so edge stands for both sides; an edge of 512 gives a full chain of 10
  // levels.
  levels = MipLevels(levels, FullMipCount(edge, edge));
  auto* made = new CubeTextureImpl(this, ResourceType::CubeTexture, edge, edge, 1, levels, usage, format, pool);
  return Created(made, texture);
}

Result DeviceCore::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                       uint32_t usage, Format format, Pool pool, IVolumeTexture** texture) {
  if (!texture) return kErrInvalidCall;
  *texture = nullptr;
  if (Result r = Rec("CreateVolumeTexture", "%u,%u,%u,%u,0x%X,%u,%u", width, height, depth, levels, usage,
                     static_cast<uint32_t>(format), static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  // Volumes have a lower limit, 2048 on each side, and can never be render targets or depth
  // stencils, whatever the pool.
  if (width == 0 || height == 0 || depth == 0 || width > 2048 || height > 2048 || depth > 2048 ||
      !ValidTextureFormat(format) || (usage & (kUsageRenderTarget | kUsageDepthStencil)))
    return kErrInvalidCall;
  if (!backend_->SupportsFormat(usage, ResourceType::VolumeTexture, format)) return kErrNotAvailable;
  levels = MipLevels(levels, FullMipCount(width, height, depth));
  auto* made =
      new VolumeTextureImpl(this, ResourceType::VolumeTexture, width, height, depth, levels, usage, format, pool);
  return Created(made, texture);
}

Result DeviceCore::CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultisampleType ms,
                                      uint32_t quality, bool lockable, ISurface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (Result r = Rec("CreateRenderTarget", "%u,%u,%u,%u,%u,%d", width, height, static_cast<uint32_t>(format), ms,
                     quality, lockable ? 1 : 0);
      r != kOk)
    return r;
  // Depth formats have a call of their own, and compressed formats cannot be drawn into, so both
  // are refused although ValidTextureFormat lets them pass.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !ValidTextureFormat(format) ||
      GetFormatInfo(format).depth || GetFormatInfo(format).compressed)
    return kErrInvalidCall;
  if (!backend_->SupportsFormat(kUsageRenderTarget, ResourceType::Surface, format)) return kErrNotAvailable;
  // Usage and pool are fixed here because the caller has no say in them; the multisample type and
  // quality go into the description as given.
  SurfaceDesc sd{format, ResourceType::Surface, kUsageRenderTarget, Pool::Default, ms, quality, width, height};
  return Created(new SurfaceImpl(this, nullptr, 0, 0, sd), surface);
}

Result DeviceCore::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultisampleType ms,
                                             uint32_t quality, bool discard, ISurface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (Result r = Rec("CreateDepthStencilSurface", "%u,%u,%u,%u,%u,%d", width, height, static_cast<uint32_t>(format),
                     ms, quality, discard ? 1 : 0);
      r != kOk)
    return r;
  // The depth flag alone selects the format, so a colour format is refused with the same error as
  // a zero size.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !GetFormatInfo(format).depth)
    return kErrInvalidCall;
  SurfaceDesc sd{format, ResourceType::Surface, kUsageDepthStencil, Pool::Default, ms, quality, width, height};
  return Created(new SurfaceImpl(this, nullptr, 0, 0, sd), surface);
}

Result DeviceCore::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                               ISurface** surface) {
  if (!surface) return kErrInvalidCall;
  *surface = nullptr;
  if (Result r = Rec("CreateOffscreenPlainSurface", "%u,%u,%u,%u", width, height, static_cast<uint32_t>(format),
                     static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  // The managed pool is the only one refused. Compressed and depth formats with a pixel size are
  // accepted, unlike in CreateRenderTarget.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || !ValidTextureFormat(format) ||
      pool == Pool::Managed)
    return kErrInvalidCall;
  SurfaceDesc sd{format, ResourceType::Surface, 0, pool, 0, 0, width, height};
  return Created(new SurfaceImpl(this, nullptr, 0, 0, sd), surface);
}

Result DeviceCore::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                      IVertexBuffer** buffer) {
  if (!buffer) return kErrInvalidCall;
  *buffer = nullptr;
  if (Result r = Rec("CreateVertexBuffer", "%u,0x%X,%u,%u", length, usage, fvf, static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  // The largest length is 1u << 30, or 1073741824 bytes, and that value itself still passes.
  if (length == 0 || length > (1u << 30)) return kErrInvalidCall;
  auto* made = new VertexBufferImpl(this, ResourceType::VertexBuffer, length, usage, Format::VertexData, pool);
  return Created(made, buffer);
}

Result DeviceCore::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                     IIndexBuffer** buffer) {
  if (!buffer) return kErrInvalidCall;
  *buffer = nullptr;
  if (Result r = Rec("CreateIndexBuffer", "%u,0x%X,%u,%u", length, usage, static_cast<uint32_t>(format),
                     static_cast<uint32_t>(pool));
      r != kOk)
    return r;
  if (length == 0 || length > (1u << 30) || (format != Format::Index16 && format != Format::Index32))
    return kErrInvalidCall;
  return Created(new IndexBufferImpl(this, ResourceType::IndexBuffer, length, usage, format, pool), buffer);
}

Result DeviceCore::CreateVertexDeclaration(const VertexElement* elements, IVertexDeclaration** declaration) {
  if (!elements || !declaration) return kErrInvalidCall;
  *declaration = nullptr;
  std::vector<VertexElement> list;
  std::string text;
  // The array carries no length, so the end marker alone tells where it stops. The marker is not
  // copied into list, and an array that begins with it gives an empty declaration.
  for (uint32_t i = 0; !IsDeclEnd(elements[i]); ++i) {
    // Bounds the walk when the end marker is missing. Up to kMaxVertexElements elements followed
    // by the marker are accepted; one more is refused, and as Rec has not run yet, that refusal is
    // not recorded.
    if (i >= kMaxVertexElements) return kErrInvalidCall;
    list.push_back(elements[i]);
    char buf[64];
    // The comma goes before each element except the first, giving text of the form {..},{..}.
    // snprintf cuts an element off at 63 characters rather than writing past buf.
    std::snprintf(buf, sizeof buf, "%s{%u,%u,%u,%u,%u,%u}", i ? "," : "", elements[i].stream, elements[i].offset,
                  static_cast<uint32_t>(elements[i].type), static_cast<uint32_t>(elements[i].method),
                  static_cast<uint32_t>(elements[i].usage), elements[i].usageIndex);
    text += buf;
  }
  // The loop above only copies and formats. The elements are judged after this line, so a
  // declaration with a bad element is still recorded in full.
  if (Result r = Rec("CreateVertexDeclaration", "%s", text.c_str()); r != kOk) return r;
  for (size_t i = 0; i < list.size(); ++i) {
    const VertexElement& e = list[i];
    if (e.stream >= kMaxStreams || !IsDeclarableType(e.type) ||
        static_cast<uint32_t>(e.usage) > static_cast<uint32_t>(DeclUsage::Sample) || e.usageIndex > 15)
      return kErrInvalidCall;
    // A usage and index pair may occur once in the whole declaration, even across streams: one
    // usage with indices 0 and 1 is fine, but index 0 twice is refused. Comparing with earlier
    // elements only is enough to find each duplicate.
    for (size_t j = 0; j < i; ++j)
      if (list[j].usage == e.usage && list[j].usageIndex == e.usageIndex) return kErrInvalidCall;
  }
  return Created(new DeclarationImpl(this, std::move(list)), declaration);
}

template <class Impl, class I>
Result DeviceCore::CreateShaderOf(const char* name, ShaderKind kind, const void* code, size_t size, I** shader) {
  if (!shader) return kErrInvalidCall;
  *shader = nullptr;
  // Only the size is recorded here, not the code. The name is that of the public call, which tells
  // vertex and pixel shaders apart.
  if (Result r = Rec(name, "%zu", size); r != kOk) return r;
  ShaderCode parsed;
  // The order matters: a null pointer is never parsed, and the kind is read only after parsing has
  // succeeded. Valid pixel shader code given to CreateVertexShader fails on the last test.
  if (!code || !ParseShaderCode(code, size, &parsed) || parsed.kind != kind) return kErrInvalidCall;
  auto* s = new Impl(this, std::move(parsed));
  std::string error;
  // The backend works on the shader object, so that has to exist first. On failure the error text
  // goes into the record, Release drops the reference made with the object, and the caller gets
  // the backend's own result with *shader still null.
  if (Result r = backend_->CreateShader(s, &error); Failed(r)) {
    recorder_.Note("  error: " + error);
    s->Release();
    return r;
  }
  return Created(s, shader);
}

Result DeviceCore::CreateVertexShader(const void* code, size_t size, IVertexShader** shader) {
  // Only the implementation class is named; the interface type is deduced from the out pointer.
  return CreateShaderOf<VertexShaderImpl>("CreateVertexShader", ShaderKind::Vertex, code, size, shader);
}

Result DeviceCore::CreatePixelShader(const void* code, size_t size, IPixelShader** shader) {
  return CreateShaderOf<PixelShaderImpl>("CreatePixelShader", ShaderKind::Pixel, code, size, shader);
}

Result DeviceCore::CreateQuery(QueryType type, IQuery** query) {
  // A null out pointer is legal here and is recorded as "null", so it is not refused up front as
  // in the other Create* calls.
  if (Result r = Rec("CreateQuery", "%u,%s", static_cast<uint32_t>(type), query ? "out" : "null"); r != kOk)
    return r;
  if (type != QueryType::Occlusion && type != QueryType::Event) return kErrNotAvailable;
  // Lets a caller ask whether a query type is supported without making one: kOk for occlusion and
  // event, kErrNotAvailable for the rest. The type test has to come first for this to work.
  if (!query) return kOk;
  return Created(new QueryImpl(this, type), query);
}

}  // namespace pl::gfx::detail
