// Draws of the render device that need no material: the two draws through
// the device's default shaders (debug geometry, the game's lines and
// coloured shapes) and the screen-space quads of the after effects.
#include <cstring>

#include "engine/render/D3DConversions.h"
#include "engine/render/GeometryBinding.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "orv/Memory.h"
#include "orv/MemoryLock.h"
#include "pl/gfx/device.h"
#include "pl/gfx/shader.h"

namespace ORV {

namespace {

// 8 bytes of texcoord, 4 of colour, 12 of normal and 12 of position. The Put calls in the coloured
// draw must add up to this in the same order, or each later vertex is read from the wrong place.
constexpr unsigned kColouredStride = 36;  // texcoord, colour, normal, position
constexpr unsigned kTexturedStride = 20;  // position, texcoord
constexpr unsigned kStaticColouredVertices = 99;

// The coloured draw's vertices for the common small batches: no allocation
// for up to 99 vertices. Draws are made by the rendering thread only.
alignas(16) uint8_t s_colouredVertices[kStaticColouredVertices * kColouredStride];

// A plain byte copy with no transpose, so both matrix types must share one element order and size.
pl::gfx::Matrix ToDevice(const GMatrix& m) {
  pl::gfx::Matrix out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

// Takes p by reference, so successive calls append to the same vertex. There is no bounds check;
// the caller sizes the buffer.
void Put(uint8_t*& p, const void* value, size_t bytes) {
  std::memcpy(p, value, bytes);
  p += bytes;
}

}  // namespace

// Callers divide by both results, so a side of zero is answered as 1.
void CRenderDevice::GetTargetSize(float* width, float* height) const {
  // Render target 0 normally; the viewport while none is bound.
  unsigned w = 0, h = 0;
  if (const ITexture* target = m_apRenderTargets[0]) {
    w = target->GetWidth(0);
    h = target->GetHeight(0);
  } else {
    w = m_oViewport.width;
    h = m_oViewport.height;
  }
  *width = static_cast<float>(w ? w : 1);
  *height = static_cast<float>(h ? h : 1);
}

// Sets shaders, constants, texture 0 and sampler 0 straight on the device, which must not be null.
// Callers flush the render states before this and call RestoreDefaultSampler after their draw.
void CRenderDevice::ApplyDefaultShader(const GColor& modulate, eTEXTUREFILTER mag, eTEXTUREFILTER min,
                                       eTEXTUREFILTER mip, eTEXTUREADDRESS u, eTEXTUREADDRESS v) {
  pl::gfx::IDevice* d = m_pNativeDevice;
  d->SetVertexShader(m_pDefaultVS);
  d->SetPixelShader(m_pDefaultPS);
  float w, h;
  GetTargetSize(&w, &h);
  // Half a pixel, so texel centres fall on pixel centres.
  GMatrix offset(IdentityFlag);
  offset.m[3][0] = -0.5f / w;
  offset.m[3][1] = 0.5f / h;
  // The offset stands on the right, so it acts after projection. Its translation row is scaled by
  // the clip-space w, which the later perspective divide cancels, so the shift is the same at
  // every depth.
  const GMatrix wvp = GetTransform(TRANSFORM_WORLDVIEWPROJ) * offset;
  if (m_pVSConstantTable) {
    m_pVSConstantTable->SetMatrix(d, m_hMatWVP, ToDevice(wvp));
    // Bytes from 0 to 255 become 0 to 1: 255 gives 1.0 and 128 about 0.502.
    const float colour[4] = {modulate.GetRed() / 255.0f, modulate.GetGreen() / 255.0f, modulate.GetBlue() / 255.0f,
                             modulate.GetAlpha() / 255.0f};
    m_pVSConstantTable->SetVector(d, m_hColorModulation, colour);
  }
  // The render state holds the texture's address as an integer. Zero means an untextured draw: the
  // shader's enable flag goes false and stage 0 is cleared, so no texture from an earlier draw
  // stays bound.
  const auto* texture = reinterpret_cast<const ITexture*>(GetCurrentRenderStateValue(RS_DEFAULTSHADERTEXTURE));
  if (m_pPSConstantTable) m_pPSConstantTable->SetBool(d, m_hTextureEnable, texture != nullptr);
  d->SetTexture(0, texture ? texture->GetNativeTexture() : nullptr);
  using pl::gfx::SamplerState;
  d->SetSamplerState(0, SamplerState::MagFilter, GetD3DTextureFilter(mag));
  d->SetSamplerState(0, SamplerState::MinFilter, GetD3DTextureFilter(min));
  d->SetSamplerState(0, SamplerState::MipFilter, GetD3DTextureFilter(mip));
  d->SetSamplerState(0, SamplerState::AddressU, GetD3DTextureAddress(u));
  d->SetSamplerState(0, SamplerState::AddressV, GetD3DTextureAddress(v));
}

// Puts sampler 0 at fixed values, linear and wrap, not at what it held before ApplyDefaultShader.
// A caller that needs other settings must set them again.
int32_t CRenderDevice::RestoreDefaultSampler() {
  pl::gfx::IDevice* d = m_pNativeDevice;
  using pl::gfx::SamplerState;
  d->SetSamplerState(0, SamplerState::MagFilter, GetD3DTextureFilter(TEXFILTER_LINEAR));
  d->SetSamplerState(0, SamplerState::MinFilter, GetD3DTextureFilter(TEXFILTER_LINEAR));
  d->SetSamplerState(0, SamplerState::MipFilter, GetD3DTextureFilter(TEXFILTER_LINEAR));
  d->SetSamplerState(0, SamplerState::AddressU, GetD3DTextureAddress(TEXADDRESS_WRAP));
  return d->SetSamplerState(0, SamplerState::AddressV, GetD3DTextureAddress(TEXADDRESS_WRAP));
}

// Packs the separate arrays into one interleaved run and draws it from user memory. No index
// buffer takes part: vertices are used in the order given. Positions are required, while texcoords
// and colours may be null.
eRenderDeviceResult CRenderDevice::DrawIndexedPrimitiveUP(eMeshPrimitiveType type, const GVector2* positions,
                                                          const GVector2* texcoords, const GColor* colours,
                                                          unsigned vertexCount, unsigned primitiveCount,
                                                          const GColor& modulate, eTEXTUREFILTER mag,
                                                          eTEXTUREFILTER min, eTEXTUREFILTER mip, eTEXTUREADDRESS u,
                                                          eTEXTUREADDRESS v) {
  pl::gfx::IDevice* d = m_pNativeDevice;
  // Two triangles of a triangle list need 6 vertices, so the check below refuses them with a
  // vertexCount of 5.
  const pl::gfx::PrimitiveType primitive = GetD3DPrimitiveType(type);
  // The device would read as many vertices as the primitives need.
  if (!d || !positions || pl::gfx::VertexCountOf(primitive, primitiveCount) > vertexCount)
    return RENDERDEVICE_FAILURE;
  uint8_t* vertices = s_colouredVertices;
  IAllocator* allocator = nullptr;
  // 99 vertices still fit the static buffer; 100 take 3600 bytes from the allocator. The allocator
  // pointer stays null for small batches, which later keeps the static buffer from being freed.
  if (vertexCount > kStaticColouredVertices) {
    allocator = IAllocator::Instance();
    vertices = allocator ? static_cast<uint8_t*>(allocator->Alloc(size_t(vertexCount) * kColouredStride, __FILE__,
                                                                  __LINE__, __func__, eAllocType_Untyped))
                         : nullptr;
    if (!vertices) return RENDERDEVICE_FAILURE;
  }
  uint8_t* p = vertices;
  const float normal[3] = {0.0f, 0.0f, 1.0f};
  const GColor white(0xFFFFFFFFu);
  for (unsigned i = 0; i < vertexCount; ++i) {
    // Without texcoords each vertex gets 0, 0, and without colours opaque white, so the vertex
    // layout is the same whichever arrays were passed.
    const float uv[2] = {texcoords ? texcoords[i].x : 0.0f, texcoords ? texcoords[i].y : 0.0f};
    const float position[3] = {positions[i].x, positions[i].y, 0.0f};
    Put(p, uv, sizeof uv);
    Put(p, colours ? &colours[i] : &white, 4);  // bytes B, G, R, A
    Put(p, normal, sizeof normal);
    Put(p, position, sizeof position);
  }
  // Flushing comes before ApplyDefaultShader, so whatever it sends cannot overwrite the state set
  // directly on the device there.
  FlushRenderStates();
  d->SetVertexDeclaration(m_pDeclTexturedColoured);
  ApplyDefaultShader(modulate, mag, min, mip, u, v);
  d->DrawPrimitiveUP(primitive, primitiveCount, vertices, kColouredStride);
  if (allocator && !IsMemoryLocked(vertices)) allocator->Dealloc(vertices, __FILE__, __LINE__, __func__, eAllocType_Untyped);
  return pl::gfx::Failed(RestoreDefaultSampler()) ? RENDERDEVICE_FAILURE : RENDERDEVICE_SUCCESS;
}

// Draws from device buffers instead of user memory. With indices, first and count give the range
// of vertices the indices may refer to, and reading starts at index 0. Without indices, first is
// the starting vertex and count is not used.
eRenderDeviceResult CRenderDevice::DrawIndexedPrimitiveUP(eMeshPrimitiveType type, unsigned first, unsigned count,
                                                          unsigned primitiveCount, IVertexBuffer* vertices,
                                                          IIndexBuffer* indices, CVertexDeclaration* declaration,
                                                          const GColor& modulate, eTEXTUREFILTER mag,
                                                          eTEXTUREFILTER min, eTEXTUREFILTER mip, eTEXTUREADDRESS u,
                                                          eTEXTUREADDRESS v) {
  pl::gfx::IDevice* d = m_pNativeDevice;
  if (!d) return RENDERDEVICE_FAILURE;
  FlushRenderStates();
  ApplyDefaultShader(modulate, mag, min, mip, u, v);
  // The given buffers replace the device's current geometry and are not swapped back after the
  // draw. They must be in place before FlushGeometryBuffers, and the null instance buffer keeps an
  // earlier instanced draw from carrying over.
  m_vertexBuffers.clear();
  m_vertexBuffers.push_back(vertices);
  m_pIndexBuffer = indices;
  SetInstanceBuffer(nullptr, 0, 1, 1);
  d->SetVertexDeclaration(declaration ? declaration->GetNativeDeclaration() : nullptr);
  FlushGeometryBuffers();
  const pl::gfx::PrimitiveType primitive = GetD3DPrimitiveType(type);
  if (indices)
    d->DrawIndexedPrimitive(primitive, 0, first, count, 0, primitiveCount);
  else
    d->DrawPrimitive(primitive, first, primitiveCount);
  RestoreDefaultSampler();
  return RENDERDEVICE_SUCCESS;
}

// Sets no shader or texture, so the quad is drawn with whatever the caller has bound.
eRenderDeviceResult CRenderDevice::DrawQuadHelper(int x0, int y0, int x1, int y1) {
  pl::gfx::IDevice* d = m_pNativeDevice;
  if (!d) return RENDERDEVICE_FAILURE;
  float w, h;
  GetTargetSize(&w, &h);
  // Pixels (y up from the bottom edge) to clip space, half a pixel shifted.
  auto X = [w](int x) { return static_cast<float>(x) / w * 2.0f - 1.0f - 0.5f / w; };
  // With h at 720, y 0 maps to about -0.9993 and y 720 to about 1.0007.
  auto Y = [h](int y) { return static_cast<float>(y) / h * 2.0f - 1.0f + 0.5f / h; };
  // Strip order: both corners at y0, then both at y1, so the two triangles share the diagonal.
  // With y up, y0 is the bottom edge and gets v 1, because texture rows run down from v 0 at the
  // top.
  const float quad[4][5] = {{X(x0), Y(y0), 0.0f, 0.0f, 1.0f},
                            {X(x1), Y(y0), 0.0f, 1.0f, 1.0f},
                            {X(x0), Y(y1), 0.0f, 0.0f, 0.0f},
                            {X(x1), Y(y1), 0.0f, 1.0f, 0.0f}};
  FlushRenderStates();
  d->SetVertexDeclaration(m_pDeclTextured);
  d->DrawPrimitiveUP(pl::gfx::PrimitiveType::TriangleStrip, 2, quad, kTexturedStride);
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::DrawFullscreenQuad2d(int width, int height) {
  // A negative width asks for the whole target, and the height passed is then ignored: -1 on a
  // 1280 by 720 target draws from 0, 0 to 1280, 720. A width of zero is kept and covers nothing.
  if (width < 0) {
    float w, h;
    GetTargetSize(&w, &h);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
  }
  return DrawQuadHelper(0, 0, width, height);
}

// Positions go out unchanged, with no pixel conversion, so the bound vertex shader decides their
// space. Texcoords run from -1 to 1, not 0 to 1. The fan makes triangles p0 p1 p2 and p0 p2 p3, so
// corners must be passed in order around the edge, unlike the zigzag of DrawQuadHelper's strip.
eRenderDeviceResult CRenderDevice::DrawQuad(const GVector3& p0, const GVector3& p1, const GVector3& p2,
                                            const GVector3& p3) {
  pl::gfx::IDevice* d = m_pNativeDevice;
  if (!d) return RENDERDEVICE_FAILURE;
  const float quad[4][5] = {{p0.x, p0.y, p0.z, -1.0f, -1.0f},
                            {p1.x, p1.y, p1.z, 1.0f, -1.0f},
                            {p2.x, p2.y, p2.z, 1.0f, 1.0f},
                            {p3.x, p3.y, p3.z, -1.0f, 1.0f}};
  FlushRenderStates();
  d->SetVertexDeclaration(m_pDeclTextured);
  d->DrawPrimitiveUP(pl::gfx::PrimitiveType::TriangleFan, 2, quad, kTexturedStride);
  return RENDERDEVICE_SUCCESS;
}

}  // namespace ORV
