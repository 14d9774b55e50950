// ORV::CRenderDevice: the engine's one wrapper around the graphics device.
// Everything drawn goes through it. It keeps the render-state stack (sent
// lazily), the render-target stack, viewport, scissor and transforms, the
// default shaders, the start-up logo, and reacts to the window framework's
// device events (created, reset, lost, destroyed).
#pragma once

#include <cstdint>

#include "engine/render/GeometryBinding.h"
#include "engine/render/RenderCamera.h"
#include "engine/render/RenderLight.h"
#include "engine/render/RenderShadows.h"
#include "engine/render/Texture.h"
#include "engine/render/EngineTypes.h"
#include "orv/GColor.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"
#include "orv/Thread.h"
#include "pl/gfx/shader.h"

namespace pl::gfx {
class IDevice;
class ISprite;
class IVertexDeclaration;
class IVertexShader;
class IPixelShader;
class IConstantTable;
}  // namespace pl::gfx

namespace ORV {

class CEngine;
class IWindowFramework;
class IVertexBuffer;
class IIndexBuffer;
class CVertexDeclaration;
class CMaterial;
class DeviceQuery;
class CRenderDevice;

enum eRenderDeviceResult : int32_t { RENDERDEVICE_SUCCESS = 1, RENDERDEVICE_FAILURE = -1 };

// ---- render states: one number space of 65 entries in four groups
enum eRenderStatePixelTest : int32_t {
  RS_COLORWRITEENABLE = 0,  // mask: 1 red, 2 green, 4 blue, 8 alpha
  RS_ZENABLE = 1,
  RS_ZWRITEENABLE = 2,
  RS_ZFUNC = 3,
  RS_STENCILENABLE = 4,
  RS_STENCILFAIL = 5,
  RS_STENCILZFAIL = 6,
  RS_STENCILPASS = 7,
  RS_STENCILFUNC = 8,
  RS_STENCILREF = 9,
  RS_STENCILMASK = 10,
  RS_STENCILWRITEMASK = 11,
  RS_TWOSIDEDSTENCILMODE = 12,
  RS_CCW_STENCILFAIL = 13,
  RS_CCW_STENCILZFAIL = 14,
  RS_CCW_STENCILPASS = 15,
  RS_CCW_STENCILFUNC = 16,
  RS_PIXELTEST_17 = 17,  // stored and stacked, never sent
  RS_PIXELTEST_18 = 18,
  RS_PIXELTEST_19 = 19,
  RS_ALPHATESTENABLE = 20,
  RS_ALPHAREF = 21,
  RS_ALPHAFUNC = 22,
  RS_PIXELTEST_23 = 23,
  RS_SCISSORTESTENABLE = 24,
};
enum eRenderStateFog : int32_t {
  RS_FOGENABLE = 25,
  RS_FOGCOLOR = 26,
  RS_FOGTABLEMODE = 27,
  RS_FOGSTART = 28,  // float bits
  RS_FOGEND = 29,
  RS_FOGDENSITY = 30,
  RS_RANGEFOGENABLE = 31,
  RS_FOGVERTEXMODE = 32,
};
enum eRenderStateBlend : int32_t {
  RS_ALPHABLENDENABLE = 33,
  RS_SRCBLEND = 34,
  RS_DESTBLEND = 35,
  RS_BLENDOP = 36,
  RS_SEPARATEALPHABLENDENABLE = 37,
  RS_SRCBLENDALPHA = 38,
  RS_DESTBLENDALPHA = 39,
  RS_BLENDOPALPHA = 40,
  RS_BLENDFACTOR = 41,
  RS_BLEND_42 = 42,
};
enum eRenderStateMisc : int32_t {
  RS_CULLMODE = 43,
  RS_FILLMODE = 44,
  RS_SHADEMODE = 45,
  RS_DITHERENABLE = 46,
  RS_CLIPPING = 47,
  RS_MISC_48 = 48,
  RS_MISC_49 = 49,
  RS_COLORVERTEX = 50,
  RS_DIFFUSEMATERIALSOURCE = 51,
  RS_SPECULARMATERIALSOURCE = 52,
  RS_AMBIENTMATERIALSOURCE = 53,
  RS_EMISSIVEMATERIALSOURCE = 54,
  RS_MISC_55 = 55,
  RS_CLIPPLANEENABLE = 56,
  RS_LOCALVIEWER = 57,
  RS_NORMALIZENORMALS = 58,
  RS_DEPTHBIAS = 59,  // float bits
  RS_SLOPESCALEDEPTHBIAS = 60,
  RS_ANTIALIASEDLINEENABLE = 61,
  RS_DEFAULTSHADERTEXTURE = 62,  // ITexture* of the device's own default-shader draws; never sent
  RS_MISC_63 = 63,
  RS_MISC_64 = 64,
};

// Values of the translated states (engine index -> device value).
enum eCmpFunc : int32_t {
  CMP_NEVER = 0, CMP_LESS = 1, CMP_EQUAL = 2, CMP_LESSEQUAL = 3, CMP_GREATER = 4, CMP_NOTEQUAL = 5,
  CMP_GREATEREQUAL = 6, CMP_ALWAYS = 7,
};
enum eStencilOp : int32_t {
  STENCILOP_KEEP = 0, STENCILOP_ZERO = 1, STENCILOP_REPLACE = 2, STENCILOP_INCRSAT = 3, STENCILOP_DECRSAT = 4,
  STENCILOP_INVERT = 5, STENCILOP_INCR = 6, STENCILOP_DECR = 7,
};
enum eFogMode : int32_t { FOGMODE_NONE = 0, FOGMODE_EXP = 1, FOGMODE_EXP2 = 2, FOGMODE_LINEAR = 3 };
enum eBlendOp : int32_t { BLENDOP_ADD = 0, BLENDOP_SUBTRACT = 1, BLENDOP_REVSUBTRACT = 2, BLENDOP_MIN = 3, BLENDOP_MAX = 4 };
enum eBlendFactor : int32_t {
  BLEND_ZERO = 0, BLEND_ONE = 1, BLEND_SRCCOLOR = 2, BLEND_INVSRCCOLOR = 3, BLEND_SRCALPHA = 4, BLEND_INVSRCALPHA = 5,
  BLEND_DESTALPHA = 6, BLEND_INVDESTALPHA = 7, BLEND_DESTCOLOR = 8, BLEND_INVDESTCOLOR = 9, BLEND_SRCALPHASAT = 10,
  BLEND_BOTHSRCALPHA = 11, BLEND_BOTHINVSRCALPHA = 12, BLEND_BLENDFACTOR = 13, BLEND_INVBLENDFACTOR = 14,
};
enum eCullMode : int32_t { CULL_NONE = 0, CULL_CW = 1, CULL_CCW = 2 };
enum eFillMode : int32_t { FILL_POINT = 0, FILL_WIREFRAME = 1, FILL_SOLID = 2 };
enum eShadeMode : int32_t { SHADE_FLAT = 0, SHADE_GOURAUD = 1, SHADE_PHONG = 2 };
enum eMaterialColorSource : int32_t { MCS_MATERIAL = 0, MCS_COLOR1 = 1, MCS_COLOR2 = 2 };

// ---- transforms
enum eTransformType : int32_t {
  TRANSFORM_WORLD = 0,
  TRANSFORM_VIEW = 1,
  TRANSFORM_PROJECTION = 2,
  TRANSFORM_CAMERAWORLD = 3,   // the camera's world matrix, orthonormalised on Z
  TRANSFORM_INVWORLD = 4,      // derived
  TRANSFORM_VIEWPROJ = 5,      // derived
  TRANSFORM_WORLDVIEWPROJ = 6, // derived
};

// Argument of GetDepthStencilBuffer (not used).
enum eSURFACEMODE : int32_t { SURFACEMODE_DEFAULT = 0 };

struct ORV_API SViewport {
  int32_t x, y;
  uint32_t width, height;
  float minDepth, maxDepth;

  SViewport() : x(0), y(0), width(0), height(0), minDepth(0.0f), maxDepth(1.0f) {}
  SViewport(int32_t x_, int32_t y_, uint32_t w, uint32_t h, float minZ, float maxZ)
      : x(x_), y(y_), width(w), height(h), minDepth(minZ), maxDepth(maxZ) {}
  SViewport(const SViewport&) = default;
  SViewport& operator=(const SViewport&) = default;
  bool operator==(const SViewport& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height && minDepth == o.minDepth &&
           maxDepth == o.maxDepth;
  }
  // The map from clip space to window pixels and depth; answers m.
  GMatrix& ToMatrix(GMatrix& m) const;
};

struct SScissorRect {
  uint32_t x, y, width, height;
};

// A scoped render-state level: pushes a copy of the current states when
// opened inside a scene and pops it (sending what differs) when closed.
class ORV_API CRenderDeviceStateContext {
 public:
  CRenderDeviceStateContext() : m_pDevice(nullptr), m_bPushed(false) {}
  explicit CRenderDeviceStateContext(CRenderDevice* device);
  ~CRenderDeviceStateContext();
  CRenderDeviceStateContext(const CRenderDeviceStateContext&) = delete;
  CRenderDeviceStateContext& operator=(const CRenderDeviceStateContext&) = delete;

  void OpenContext(CRenderDevice* device);
  void CloseContext();
  bool IsContextOpen() const { return m_pDevice != nullptr; }
  CRenderDevice* GetRenderDevice() const { return m_pDevice; }

  eRenderDeviceResult SetRenderState(eRenderStatePixelTest state, void* value, unsigned size);
  eRenderDeviceResult SetRenderState(eRenderStateFog state, void* value, unsigned size);
  eRenderDeviceResult SetRenderState(eRenderStateBlend state, void* value, unsigned size);
  eRenderDeviceResult SetRenderState(eRenderStateMisc state, void* value, unsigned size);

 private:
  CRenderDevice* m_pDevice;
  bool m_bPushed;  // the level this context pushed, popped only by it
};

// A scoped level of the render-target stack.
class ORV_API CRenderDeviceTargetContext {
 public:
  CRenderDeviceTargetContext() : m_pDevice(nullptr), m_bPushed(false) {}
  explicit CRenderDeviceTargetContext(CRenderDevice* device);
  ~CRenderDeviceTargetContext();
  CRenderDeviceTargetContext(const CRenderDeviceTargetContext&) = delete;
  CRenderDeviceTargetContext& operator=(const CRenderDeviceTargetContext&) = delete;

  void OpenContext(CRenderDevice* device);
  void CloseContext();
  bool IsContextOpen() const { return m_pDevice != nullptr; }
  CRenderDevice* GetRenderDevice() const { return m_pDevice; }

  eRenderDeviceResult SetRenderTarget(ITexture* const* targets, unsigned count, IDepthStencil* depth,
                                      unsigned flags) const;
  eRenderDeviceResult ResetRenderTargets(unsigned flags) const;

 private:
  CRenderDevice* m_pDevice;
  bool m_bPushed;
};

// Application hooks of the resource cache and the shared effect parameters,
// which follow the device's events; installed by those modules.
struct SRenderDeviceEventSinks {
  void (*onCreateDevice)(CRenderDevice* device);  // makes sure the effect cache exists
  void (*onResetDevice)(CRenderDevice* device);   // the cache, then the shared parameters
  void (*onLostDevice)(CRenderDevice* device);
  void (*onDestroyDevice)(CRenderDevice* device);
};

class ORV_API CRenderDevice {
 public:
  static constexpr unsigned MAX_NUM_COLOR_RENDERTARGETS = 4;
  static constexpr unsigned RENDERSTATE_STACK_SIZE = 10;
  static constexpr unsigned RENDERTARGET_STACK_SIZE = 10;
  static constexpr unsigned RENDERSTATE_COUNT = 65;

  // Values are pointer-wide: state 62 holds a texture pointer.
  struct SRenderStateBlock {
    uintptr_t values[RENDERSTATE_COUNT];
    uint8_t dirty[RENDERSTATE_COUNT];
  };

  CRenderDevice();
  ~CRenderDevice();
  CRenderDevice(const CRenderDevice&) = delete;
  CRenderDevice& operator=(const CRenderDevice&) = delete;

  // ---- set-up
  // Registers the device events with the engine's window framework, copies
  // the parameters and has the framework create the window and device. The
  // two-argument form takes the engine's own framework; it is defined with
  // the engine (engine/runtime/Engine.cpp), which the renderer never includes.
  eRenderDeviceResult Initialize(SEngineParams* params, CEngine* engine);
  eRenderDeviceResult Initialize(SEngineParams* params, CEngine* engine, IWindowFramework* framework);
  eRenderDeviceResult SelectDevice(SEngineParams*) { return RENDERDEVICE_SUCCESS; }
  eRenderDeviceResult Terminate() { return RENDERDEVICE_SUCCESS; }
  eRenderDeviceResult EnumerateVideoModes() { return RENDERDEVICE_SUCCESS; }
  bool ResizeDisplayRaster(unsigned width, unsigned height, ...);

  static void SetEventSinks(const SRenderDeviceEventSinks* sinks);

  // ---- device events (the device object is the context)
  static long OnCreateDevice(void* device, const void* backBufferDesc, void* self);
  static long OnResetDevice(void* device, const void* backBufferDesc, void* self);
  static void OnLostDevice(void* self);
  static void OnDestroyDevice(void* self);

  // ---- display buffers
  int32_t CreateAdditionalDisplayBuffer(pl::gfx::PresentParams* params, IDisplayBuffer** out);
  IDisplayBuffer* GetDisplayBuffer(unsigned index, ...) const { return m_displayBuffers[index]; }
  unsigned GetFrontDisplayBuffersNumber() const { return m_displayBuffers.size(); }
  IDepthStencil* GetDepthStencilBuffer(eSURFACEMODE) const { return m_pMainDepthStencil; }

  // ---- scene
  void BeginScene(const char* label);
  void EndScene();
  bool IsInScene() const { return m_bInScene; }

  // ---- plain values
  void SetFrameId(unsigned id) { m_uFrameId = id; }
  unsigned GetFrameId() const { return m_uFrameId; }
  void SetTotalElapsedTime(float t) { m_fTotalElapsedTime = t; }
  float GetTotalElapsedTime() const { return m_fTotalElapsedTime; }
  void SetFrameDurationTime(float t) { m_fFrameDurationTime = t; }
  float GetFrameDurationTime() const { return m_fFrameDurationTime; }
  eRenderDeviceResult SetClearColor(const GColor& c) {
    m_oClearColor = c;
    return RENDERDEVICE_SUCCESS;
  }
  const GColor& GetClearColor() const { return m_oClearColor; }
  eRenderDeviceResult SetClearFlags(unsigned flags) {
    m_uClearFlags = flags;
    return RENDERDEVICE_SUCCESS;
  }
  unsigned GetClearFlags() const { return m_uClearFlags; }
  eRenderDeviceResult SetGlobalAmbient(const GColor& c) {
    m_oGlobalAmbient = c;
    return RENDERDEVICE_SUCCESS;
  }
  const GColor& GetGlobalAmbient() const { return m_oGlobalAmbient; }

  // ---- lights: the list the lighting materials read. The device holds one
  // reference on each light it lists.
  unsigned GetLightsNum() const { return m_apLights.size(); }
  // No range test; an empty slot answers null.
  IRenderLight* GetLight(unsigned index) const { return m_apLights[index]; }
  // light must not be null. The new light gains its reference before the
  // old one is dropped, so setting a light again in its own slot keeps it.
  // An index past the end fails (-1).
  eRenderDeviceResult SetLight(unsigned index, IRenderLight* light);
  // Shrinking releases the lights beyond n; growing adds empty slots.
  eRenderDeviceResult SetLightsNum(unsigned n);

  // ---- the current world-space frustum (a plain copy; cameras write it)
  eRenderDeviceResult SetFrustumWorld(const SFrustumPlanes& frustum) {
    m_oFrustumWorld = frustum;
    return RENDERDEVICE_SUCCESS;
  }
  const SFrustumPlanes& GetFrustumWorld() const { return m_oFrustumWorld; }
  eRenderDeviceResult SetCoordSystemType(eCoordSystemType type) {
    m_eCoordSystemType = type;
    return RENDERDEVICE_SUCCESS;
  }
  eCoordSystemType GetCoordSystemType() const { return m_eCoordSystemType; }
  eRenderDeviceResult SetSkinMatrixPalette(CGrowableArray<GMatrix>* palette) {
    m_pSkinMatrixPalette = palette;
    return RENDERDEVICE_SUCCESS;
  }
  CGrowableArray<GMatrix>* GetSkinMatrixPalette() const { return m_pSkinMatrixPalette; }
  eRenderDeviceResult SetSkinJointsIndices(CGrowableArray<int>* indices) {
    m_pSkinJointsIndices = indices;
    return RENDERDEVICE_SUCCESS;
  }
  CGrowableArray<int>* GetSkinJointsIndices() const { return m_pSkinJointsIndices; }
  eRenderDeviceResult SetWorldToShadowMapMatrix(const GMatrix& m) {
    m_mWorldToShadowMap = m;
    return RENDERDEVICE_SUCCESS;
  }
  const GMatrix& GetWorldToShadowMapMatrix() const { return m_mWorldToShadowMap; }
  eRenderDeviceResult SetLightingMapWorld(const GMatrix& m) {
    m_mLightingMapWorld = m;
    return RENDERDEVICE_SUCCESS;
  }
  const GMatrix& GetLightingMapWorld() const { return m_mLightingMapWorld; }
  // The shadow managers the materials read: the installed ones, else the
  // device's idle stand-ins (never null). Installing null restores the
  // stand-in; the device holds no reference (the owner outlives its use).
  IRenderShadowmapManager* GetShadowmapManager() const;
  IRenderPlanarShadowManager* GetPlanarShadowManager() const;
  void SetShadowmapManager(IRenderShadowmapManager* manager) { m_pShadowmapManager = manager; }
  void SetPlanarShadowManager(IRenderPlanarShadowManager* manager) { m_pPlanarShadowManager = manager; }
  // The camera's world position (the fourth row of the camera transform).
  const GVector3& GetCameraPosition() const { return m_aTransforms[TRANSFORM_CAMERAWORLD].GetTranslation(); }
  eRenderDeviceResult SetShadowMap(ITexture* texture);
  ITexture* GetShadowMap() const { return m_pShadowMap; }
  eRenderDeviceResult SetLightingMap(ICubeTexture* texture);
  ICubeTexture* GetLightingMap() const { return m_pLightingMap; }
  const SEngineParams& GetEngineParams() const { return m_oEngineParams; }
  pl::gfx::IDevice* GetNativeDevice() const { return m_pNativeDevice; }
  void SetNativeDevice(pl::gfx::IDevice* device) { m_pNativeDevice = device; }

  // ---- default shaders and logo
  void EnableLogo(bool enable, const char* path);
  eRenderDeviceResult RenderLogo(float, float);
  bool IsLogoEnabled() const { return m_bLogoEnabled; }
  ITexture2d* GetLogoTexture() const { return m_pLogoTexture; }

  // ---- render states (RenderStates.cpp)
  eRenderDeviceResult SetRenderState(eRenderStatePixelTest state, void* value, unsigned size);
  eRenderDeviceResult SetRenderState(eRenderStateFog state, void* value, unsigned size);
  eRenderDeviceResult SetRenderState(eRenderStateBlend state, void* value, unsigned size);
  eRenderDeviceResult SetRenderState(eRenderStateMisc state, void* value, unsigned size);
  void* GetRenderState(int, unsigned) const { return nullptr; }
  bool CheckRenderStates(const SRenderStateBlock&) { return true; }
  // The value a state holds at the current level (for the device's own
  // draws and for tests).
  uintptr_t GetCurrentRenderStateValue(unsigned state) const;
  unsigned GetCurrentRenderStateLevel() const { return m_uRenderStateLevel; }

  // ---- render targets, viewport, scissor, transforms (RenderTargets.cpp)
  ITexture* GetRenderTarget(unsigned index) const { return index < MAX_NUM_COLOR_RENDERTARGETS ? m_apRenderTargets[index] : nullptr; }
  IDepthStencil* GetDepthRenderTarget() const { return m_pDepthRenderTarget; }
  unsigned GetRenderTargetMaxNum() const { return MAX_NUM_COLOR_RENDERTARGETS; }
  void SetTargetsAreDirty() { m_bTargetsDirty = true; }
  bool AreTargetsDirty() const { return m_bTargetsDirty; }
  unsigned GetRenderTargetStackLevels() const { return m_uTargetStackLevels; }
  eRenderDeviceResult ClearRenderTarget(unsigned flags, const GColor& colour, float depth, unsigned stencil);
  eRenderDeviceResult Resolve(unsigned flags);
  eRenderDeviceResult ResolveTextureRender(unsigned a);
  eRenderDeviceResult SetViewport(const SViewport& viewport);
  eRenderDeviceResult SetViewport(int x, int y, unsigned width, unsigned height, float minDepth, float maxDepth);
  const SViewport& GetViewport() const { return m_oViewport; }
  eRenderDeviceResult SetScissorRect(const SScissorRect& rect);
  eRenderDeviceResult SetScissorRect(unsigned x, unsigned y, unsigned width, unsigned height);
  const SScissorRect& GetScissorRect() const { return m_oScissorRect; }
  eRenderDeviceResult SetTransform(eTransformType type, const GMatrix& m);
  const GMatrix& GetTransform(eTransformType type) const;
  // Camera updates write the view, projection and camera world directly.
  void SetCameraTransforms(const GMatrix& view, const GMatrix& projection, const GMatrix& cameraWorld);

  // ---- 2D mode (RenderDevice2d.cpp)
  eRenderDeviceResult Begin2d(eTEXTUREFILTER mag, eTEXTUREFILTER min, eTEXTUREFILTER mip, eTEXTUREADDRESS u,
                              eTEXTUREADDRESS v);
  eRenderDeviceResult End2d();
  bool IsIn2dMode() const { return m_bIn2dMode; }
  eRenderDeviceResult DrawSprite2d(const ITexture* texture, float x0, float y0, float x1, float y1,
                                   const GColor& colour);
  eRenderDeviceResult DrawSprite2d(const ITexture* texture, float x0, float y0, float x1, float y1, float s0,
                                   float t0, float s1, float t1, const GColor& colour);

  // ---- device queries (DeviceQuery.cpp)
  eRenderDeviceResult CreateDeviceQuery(DeviceQuery*& out, bool);
  unsigned GetDeviceQueryCount() const { return m_deviceQueries.size(); }

  // ---- geometry bindings as far as the device events touch them
  void SetIndexBuffer(IIndexBuffer* buffer) { m_pIndexBuffer = buffer; }
  IIndexBuffer* GetIndexBuffer() const { return m_pIndexBuffer; }
  eRenderDeviceResult SetVertexBuffers(const CGrowableArray<IVertexBuffer*>& buffers) {
    m_vertexBuffers = buffers;
    return RENDERDEVICE_SUCCESS;
  }
  const CGrowableArray<IVertexBuffer*>& GetVertexBuffers() const { return m_vertexBuffers; }

  // The material models draw every mesh with when asked to (render flag
  // 0x4), e.g. for depth or shadow passes. Not held: the caller keeps it
  // alive while it is set.
  void SetOverrideMaterial(CMaterial* material) { m_pOverrideMaterial = material; }
  CMaterial* GetOverrideMaterial() const { return m_pOverrideMaterial; }

  // ---- geometry bindings, shared declarations and draws (GeometryBinding.cpp)
  // A null buffer sets offset 0, one instance and one repetition.
  eRenderDeviceResult SetInstanceBuffer(IVertexBuffer* buffer, unsigned offset, unsigned instances,
                                        unsigned repetitions);
  IVertexBuffer* GetInstanceBuffer() const { return m_pInstanceBuffer; }
  unsigned GetInstanceOffset() const { return m_uInstanceOffset; }
  unsigned GetNumInstances() const { return m_uNumInstances; }
  unsigned GetNumInstanceRepetitions() const { return m_uNumInstanceRepetitions; }
  eRenderDeviceResult SetVertexDeclaration(CVertexDeclaration* declaration);
  // A declaration for the streams (shared with every earlier request of
  // the same layout): 1 with one new reference in out, or -1.
  eRenderDeviceResult CreateVertexDeclaration(const CGrowableArray<IVertexBuffer*>& streams,
                                              const IVertexBuffer* instance, const IIndexBuffer* indices,
                                              CVertexDeclaration*& out);
  unsigned GetVertexDeclarationCount() const { return m_vertexDeclarations.size(); }
  unsigned GetBoundStreamCount() const { return m_uBoundStreams; }
  // Sends pending states and the bindings, then draws (indexed when an
  // index buffer is bound); -1 when the device refuses the draw.
  eRenderDeviceResult DrawIndexedPrimitive(eMeshPrimitiveType type, int baseVertex, unsigned minIndex,
                                           unsigned numVertices, unsigned startIndex, unsigned primitiveCount);

  // ---- default-shader draws and quads (DeviceDraw.cpp)
  // Coloured 2D vertices through the default shaders (state 62 the texture).
  eRenderDeviceResult DrawIndexedPrimitiveUP(eMeshPrimitiveType type, const GVector2* positions,
                                             const GVector2* texcoords, const GColor* colours, unsigned vertexCount,
                                             unsigned primitiveCount, const GColor& modulate, eTEXTUREFILTER mag,
                                             eTEXTUREFILTER min, eTEXTUREFILTER mip, eTEXTUREADDRESS u,
                                             eTEXTUREADDRESS v);
  // One vertex buffer (and optional indices) through the default shaders.
  eRenderDeviceResult DrawIndexedPrimitiveUP(eMeshPrimitiveType type, unsigned first, unsigned count,
                                             unsigned primitiveCount, IVertexBuffer* vertices, IIndexBuffer* indices,
                                             CVertexDeclaration* declaration, const GColor& modulate,
                                             eTEXTUREFILTER mag, eTEXTUREFILTER min, eTEXTUREFILTER mip,
                                             eTEXTUREADDRESS u, eTEXTUREADDRESS v);
  // Quads with whatever shaders and textures the caller bound.
  eRenderDeviceResult DrawFullscreenQuad2d(int width, int height);
  eRenderDeviceResult DrawQuad(const GVector3& p0, const GVector3& p1, const GVector3& p2, const GVector3& p3);

  // The default shaders' objects (null until the device was created).
  pl::gfx::IVertexShader* GetDefaultVertexShader() const { return m_pDefaultVS; }
  pl::gfx::IPixelShader* GetDefaultPixelShader() const { return m_pDefaultPS; }
  pl::gfx::IConstantTable* GetDefaultVSConstants() const { return m_pVSConstantTable; }
  pl::gfx::IConstantTable* GetDefaultPSConstants() const { return m_pPSConstantTable; }
  pl::gfx::IVertexDeclaration* GetTexturedColouredDeclaration() const { return m_pDeclTexturedColoured; }
  pl::gfx::IVertexDeclaration* GetTexturedDeclaration() const { return m_pDeclTextured; }
  pl::gfx::ISprite* GetSprite() const { return m_pSprite; }

 private:
  void ReleaseLogoCamera();
  friend class CRenderDeviceStateContext;
  friend class CRenderDeviceTargetContext;
  friend class DeviceQuery;
  friend class CVertexDeclaration;
  friend class TextureUtils;
  friend struct RenderDeviceTestAccess;

  // device events' parts
  void AddImplicitDisplayBuffers();
  void ReleaseImplicitDisplayBuffers();
  eRenderDeviceResult InitializeDefaultShader();

  // render states
  eRenderDeviceResult SetState(unsigned state, uint32_t groupBit, uintptr_t value);
  eRenderDeviceResult SetNativeRenderState(unsigned state, uintptr_t value);
  void FlushRenderStates();
  eRenderDeviceResult PushRenderStates(CRenderDeviceStateContext& context);
  eRenderDeviceResult PopRenderStates(CRenderDeviceStateContext& context);
  void InvalidateRenderStates();
  void ResetRenderStates();

  // render targets
  eRenderDeviceResult SetRenderTarget(ITexture* const* targets, unsigned count, IDepthStencil* depth, unsigned);
  eRenderDeviceResult ResetRenderTargets(unsigned flags);
  eRenderDeviceResult PushRenderTargets(CRenderDeviceTargetContext& context);
  eRenderDeviceResult PopRenderTargets(CRenderDeviceTargetContext& context);

  // geometry and default-shader draws
  eRenderDeviceResult ReleaseVertexDeclaration(const CVertexDeclaration* declaration);
  bool FlushGeometryBuffers();
  eRenderDeviceResult DrawQuadHelper(int x0, int y0, int x1, int y1);
  void GetTargetSize(float* width, float* height) const;
  void ApplyDefaultShader(const GColor& modulate, eTEXTUREFILTER mag, eTEXTUREFILTER min, eTEXTUREFILTER mip,
                          eTEXTUREADDRESS u, eTEXTUREADDRESS v);
  int32_t RestoreDefaultSampler();

  // device queries
  eRenderDeviceResult ReleaseDeviceQuery(const DeviceQuery* query);

  // ---- shared resources
  IRenderShadowmapManager* m_pShadowmapManager = nullptr;
  IRenderPlanarShadowManager* m_pPlanarShadowManager = nullptr;
  ITexture* m_pShadowMap;
  GMatrix m_mWorldToShadowMap;
  ICubeTexture* m_pLightingMap;
  GMatrix m_mLightingMapWorld;
  GColor m_oGlobalAmbient;
  CGrowableArray<IRenderLight*> m_apLights;
  SFrustumPlanes m_oFrustumWorld;
  CGrowableArray<GMatrix>* m_pSkinMatrixPalette;
  CGrowableArray<int>* m_pSkinJointsIndices;

  // ---- frame values
  unsigned m_uFrameId;
  float m_fTotalElapsedTime;
  float m_fFrameDurationTime;
  GColor m_oClearColor;
  unsigned m_uClearFlags;
  eCoordSystemType m_eCoordSystemType;

  // ---- transforms, viewport, scissor, targets
  mutable GMatrix m_aTransforms[7];
  mutable bool m_bInvWorldDirty;
  mutable bool m_bViewProjDirty;
  mutable bool m_bWorldViewProjDirty;
  SViewport m_oViewport;
  SScissorRect m_oScissorRect;
  ITexture* m_apRenderTargets[MAX_NUM_COLOR_RENDERTARGETS];
  IDepthStencil* m_pDepthRenderTarget;
  bool m_bTargetsDirty;
  struct STargetLevel {
    ITexture* colour[MAX_NUM_COLOR_RENDERTARGETS];
    IDepthStencil* depth;
    bool targetsDirty;
  };
  STargetLevel m_aTargetStack[RENDERTARGET_STACK_SIZE];
  unsigned m_uTargetStackLevels;

  // ---- render-state stack
  SRenderStateBlock m_aRenderStates[RENDERSTATE_STACK_SIZE];
  uint32_t m_auRenderStateDirtyMask[RENDERSTATE_STACK_SIZE];
  unsigned m_uRenderStateLevel;

  // ---- geometry bindings
  IIndexBuffer* m_pIndexBuffer;
  CGrowableArray<IVertexBuffer*> m_vertexBuffers;
  unsigned m_uBoundStreams;
  IVertexBuffer* m_pInstanceBuffer;
  CMaterial* m_pOverrideMaterial = nullptr;
  unsigned m_uInstanceOffset;
  unsigned m_uNumInstances;
  unsigned m_uNumInstanceRepetitions;

  // ---- shared declarations and queries, each list with its lock
  CGrowableArray<CVertexDeclaration*> m_vertexDeclarations;
  CMutex m_oDeclarationsLock;
  CGrowableArray<DeviceQuery*> m_deviceQueries;
  CMutex m_oQueriesLock;

  // ---- device objects
  CGrowableArray<IDisplayBuffer*> m_displayBuffers;
  IDepthStencil* m_pMainDepthStencil;
  pl::gfx::ISprite* m_pSprite;
  pl::gfx::IVertexShader* m_pDefaultVS;
  pl::gfx::IPixelShader* m_pDefaultPS;
  pl::gfx::IConstantTable* m_pVSConstantTable;
  pl::gfx::IConstantTable* m_pPSConstantTable;
  pl::gfx::ConstantHandle m_hMatWVP;
  pl::gfx::ConstantHandle m_hColorModulation;
  pl::gfx::ConstantHandle m_hTextureSampler;
  pl::gfx::ConstantHandle m_hTextureEnable;
  pl::gfx::IVertexDeclaration* m_pDeclTexturedColoured;
  pl::gfx::IVertexDeclaration* m_pDeclTextured;

  // ---- logo
  static bool s_bLogoRequested;  // EnableLogo has run: only its first call in the process counts
  bool m_bLogoEnabled;
  ITexture2d* m_pLogoTexture;
  IRenderCamera* m_pLogoCamera;  // one reference, through its object
  TString<char> m_sLogoPath;

  bool m_bInScene;
  bool m_bIn2dMode;
  SEngineParams m_oEngineParams;
  pl::gfx::IDevice* m_pNativeDevice;
  IWindowFramework* m_pFramework;  // the framework the device was created through
};

// The first render device constructed; textures and buffers that are not
// handed a device are created on its graphics device.
ORV_API extern CRenderDevice* g_pFirstHardwareRenderDevice;

// Registers the renderer's texture classes in TRegistry<ITexture> (done by
// every render device's constructor; repeated calls do nothing).
ORV_API void RegisterRenderTextureClasses();

}  // namespace ORV
