// The render device: set-up, device events, default shaders and the logo.
#include "engine/render/RenderDevice.h"

#include <cstring>

#include "engine/render/DX9DisplayBuffer.h"
#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/DX9Texture3d.h"
#include "engine/render/DeviceQuery.h"
#include "engine/render/EngineCallbacks.h"
#include "engine/render/Framework.h"
#include "engine/render/VertexDeclaration.h"
#include "orv/ClassIds.h"
#include "orv/Registry.h"
#include "pl/gfx/device.h"
#include "pl/gfx/sprite.h"

namespace ORV {

// Set by the first device built, or by Initialize when it is empty, and cleared only by the device
// it points to.
CRenderDevice* g_pFirstHardwareRenderDevice = nullptr;
// Shared by all devices: the first EnableLogo call of the process decides, and later ones do
// nothing.
bool CRenderDevice::s_bLogoRequested = false;

namespace {

// The pointer is kept and the table isn't copied, so the table must outlive its use by the device
// events. Null means no sinks.
const SRenderDeviceEventSinks* g_pEventSinks = nullptr;

// The default shaders. Vertex stage: position times matWVP, texture
// coordinate as it is, colour times ColorModulation; the normal is read and
// not used.
const char kDefaultVertexShader[] = R"(
uniform mat4 matWVP;
uniform vec4 ColorModulation = vec4(1.0, 1.0, 1.0, 1.0);
in vec2 TEXCOORD0;
in vec4 COLOR0;
in vec3 NORMAL;
in vec3 POSITION;
out vec2 vTexCoord;
out vec4 vColor;
void Default_VS() {
  gl_Position = vec4(POSITION, 1.0) * matWVP;
  vTexCoord = TEXCOORD0;
  vColor = COLOR0 * ColorModulation;
}
)";

// Pixel stage: the interpolated colour times the texture (DiffuseTexture:
// texture coordinate set 0, map channel 1, sampled through TextureSampler)
// when bTextureEnable is set, else times white.
const char kDefaultPixelShader[] = R"(
uniform bool bTextureEnable = false;
uniform sampler2D TextureSampler;
in vec2 vTexCoord;
in vec4 vColor;
void PS_Modulate() {
  vec4 texel = bTextureEnable ? texture(TextureSampler, vTexCoord) : vec4(1.0, 1.0, 1.0, 1.0);
  pl_FragColor = vColor * texel;
}
)";

// The new reference is taken before the old one is dropped. When slot and value are the same
// object with a count of 1, it goes to 2 and back to 1; the other order would destroy it.
template <class T>
void AssignRef(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// The engine's application callback of the given id (ids 0, 1, 7, 8).
bool EngineCallback(eEngineCallback id, void** function, void** context) {
  *function = nullptr;
  *context = nullptr;
  // Both outputs are nulled first, and true means that the function can be called. The context may
  // still be null.
  return GetEngineCallback(id, function, context) && *function;
}

}  // namespace

// Runs in each device's constructor, before OnCreateDevice makes buffers through CTextureManager.
// The check before each entry keeps a registration that is already there, so a second device
// changes nothing.
void RegisterRenderTextureClasses() {
  TRegistry<ITexture>* registry = TRegistry<ITexture>::GetInstance();
  if (!registry) return;
  if (!registry->IsRegistered(ClassId::CDX9Texture2d)) registry->Register(ClassId::CDX9Texture2d, &CDX9Texture2d::Create);
  if (!registry->IsRegistered(ClassId::CDX9DisplayBuffer))
    registry->Register(ClassId::CDX9DisplayBuffer, &CDX9DisplayBuffer::Create);
  if (!registry->IsRegistered(ClassId::CDX9DepthStencil))
    registry->Register(ClassId::CDX9DepthStencil, &CDX9DepthStencil::Create);
  if (!registry->IsRegistered(ClassId::CDX9CubeTexture))
    registry->Register(ClassId::CDX9CubeTexture, &CDX9CubeTexture::Create);
  if (!registry->IsRegistered(ClassId::CDX9Texture3d))
    registry->Register(ClassId::CDX9Texture3d, &CDX9Texture3d::Create);
}

void CRenderDevice::SetEventSinks(const SRenderDeviceEventSinks* sinks) { g_pEventSinks = sinks; }

// ================================================================ construction
CRenderDevice::CRenderDevice()
    : m_pShadowMap(nullptr),
      m_mWorldToShadowMap(IdentityFlag),
      m_pLightingMap(nullptr),
      m_mLightingMapWorld(IdentityFlag),
      m_oGlobalAmbient(0xFFFFFFFFu),
      m_pSkinMatrixPalette(nullptr),
      m_pSkinJointsIndices(nullptr),
      m_uFrameId(0),
      m_fTotalElapsedTime(0.0f),
      m_fFrameDurationTime(0.0f),
      m_oClearColor(0u),
      m_uClearFlags(0xFFFFFFFFu),
      m_eCoordSystemType(eCoordSystem_LeftHanded),
      m_bInvWorldDirty(true),
      m_bViewProjDirty(true),
      m_bWorldViewProjDirty(true),
      m_pDepthRenderTarget(nullptr),
      m_bTargetsDirty(false),
      m_uTargetStackLevels(0),
      m_uRenderStateLevel(1),
      m_pIndexBuffer(nullptr),
      m_uBoundStreams(0),
      m_pInstanceBuffer(nullptr),
      m_uInstanceOffset(0),
      m_uNumInstances(1),
      m_uNumInstanceRepetitions(1),
      m_pMainDepthStencil(nullptr),
      m_pSprite(nullptr),
      m_pDefaultVS(nullptr),
      m_pDefaultPS(nullptr),
      m_pVSConstantTable(nullptr),
      m_pPSConstantTable(nullptr),
      m_hMatWVP(0),
      m_hColorModulation(0),
      m_hTextureSampler(0),
      m_hTextureEnable(0),
      m_pDeclTexturedColoured(nullptr),
      m_pDeclTextured(nullptr),
      m_bLogoEnabled(false),
      m_pLogoTexture(nullptr),
      m_pLogoCamera(nullptr),
      m_bInScene(false),
      m_bIn2dMode(false),
      m_pNativeDevice(nullptr),
      m_pFramework(nullptr) {
  for (auto& m : m_aTransforms) m.SetIdentity();
  // Planes (0, 0, 1, 0) until a camera writes its frustum.
  for (float& length2 : m_oFrustumWorld.normalLength2) length2 = 1.0f;
  m_oScissorRect = {0, 0, 0, 0};
  // Declarations and queries take these locks, so they are set up here and closed last in the
  // destructor.
  m_oDeclarationsLock.Setup();
  m_oQueriesLock.Setup();
  std::memset(m_apRenderTargets, 0, sizeof m_apRenderTargets);
  std::memset(m_aTargetStack, 0, sizeof m_aTargetStack);
  std::memset(m_aRenderStates, 0, sizeof m_aRenderStates);
  std::memset(m_auRenderStateDirtyMask, 0, sizeof m_auRenderStateDirtyMask);
  std::memset(&m_oEngineParams, 0, sizeof m_oEngineParams);
  m_vertexDeclarations.reserve(64);
  m_deviceQueries.reserve(2);
  ResetRenderStates();
  RegisterRenderTextureClasses();
  if (!g_pFirstHardwareRenderDevice) g_pFirstHardwareRenderDevice = this;
}

CRenderDevice::~CRenderDevice() {
  // Another device may be the registered one, so only its own entry is cleared.
  if (g_pFirstHardwareRenderDevice == this) g_pFirstHardwareRenderDevice = nullptr;
  // Drops the references that SetLight took on the lights.
  SetLightsNum(0);
  ReleaseLogoCamera();
  // The destroyed handler released the display buffers. Declarations and
  // queries may still be held (a mesh's declaration, a flare's queries
  // released after the engine's end): they forget this device, so that
  // their last release does not call into it.
  m_displayBuffers.clear();
  {
    CMutexAutoLock lock(m_oQueriesLock);
    for (DeviceQuery* q : m_deviceQueries) q->Detach();
    m_deviceQueries.clear();
  }
  {
    CMutexAutoLock lock(m_oDeclarationsLock);
    for (CVertexDeclaration* declaration : m_vertexDeclarations) declaration->Detach();
    m_vertexDeclarations.clear();
  }
  m_vertexBuffers.clear();
  // The blocks above end the automatic locks first; a lock must not be closed while it is held.
  m_oQueriesLock.Close();
  m_oDeclarationsLock.Close();
}

// Stores the parameters and registers the four device events before asking for the device, because
// creating it can raise those events at once. Each event gets this object as its context, so it
// must stay alive as long as the framework may call.
eRenderDeviceResult CRenderDevice::Initialize(SEngineParams* params, CEngine*, IWindowFramework* framework) {
  if (!g_pFirstHardwareRenderDevice) g_pFirstHardwareRenderDevice = this;
  if (!params || !framework) return RENDERDEVICE_FAILURE;
  m_pFramework = framework;
  framework->SetCallbackDeviceCreated(&OnCreateDevice, this);
  framework->SetCallbackDeviceReset(&OnResetDevice, this);
  framework->SetCallbackDeviceLost(&OnLostDevice, this);
  framework->SetCallbackDeviceDestroyed(&OnDestroyDevice, this);
  m_oEngineParams = *params;
  // A device that could not be made fails the start instead of leaving a
  // renderer without a device.
  if (!framework->CreateDevice(!params->fullScreen, params->width, params->height)) return RENDERDEVICE_FAILURE;
  return RENDERDEVICE_SUCCESS;
}

// The size arguments are ignored: the framework compares the window's size itself. Answers true
// even without a framework.
bool CRenderDevice::ResizeDisplayRaster(unsigned, unsigned, ...) {
  if (m_pFramework) m_pFramework->CheckForWindowSizeChange();
  return true;
}

// ================================================================ device events
long CRenderDevice::OnCreateDevice(void* device, const void* backBufferDesc, void* self) {
  // The handlers are static; self is the device pointer that Initialize registered with them.
  auto* d = static_cast<CRenderDevice*>(self);
  // Set before anything else because the steps below make their objects on it.
  d->m_pNativeDevice = static_cast<pl::gfx::IDevice*>(device);
  void *function, *context;
  if (EngineCallback(eEngineCallback_DeviceCreated, &function, &context))
    reinterpret_cast<PFN_DeviceCreatedCallback>(function)(device, backBufferDesc, context);
  // Must precede the binding of render target 0, which takes the first of these buffers.
  d->AddImplicitDisplayBuffers();
  // The main depth-stencil buffer wraps the device's own.
  ITexture* created = CTextureManager::Create(ClassId::CDX9DepthStencil);
  auto* depth = static_cast<IDepthStencil*>(created);
  // A buffer that can't be initialised is released and treated as absent; the bindings below
  // accept null.
  if (depth && depth->Initialize(d) != TEXRESULT_SUCCESS) {
    depth->Release();
    depth = nullptr;
  }
  // This member keeps the reference from the creation, and the binding two lines on adds its own.
  // OnDestroyDevice releases both.
  d->m_pMainDepthStencil = depth;
  AssignRef<ITexture>(d->m_apRenderTargets[0], d->m_displayBuffers.size() ? d->m_displayBuffers[0] : nullptr);
  AssignRef(d->m_pDepthRenderTarget, depth);
  // Called once the back buffer and the depth buffer are bound, so a sink finds the targets in
  // place.
  if (g_pEventSinks && g_pEventSinks->onCreateDevice) g_pEventSinks->onCreateDevice(d);
  pl::gfx::SafeRelease(d->m_pSprite);
  if (d->m_pNativeDevice) pl::gfx::CreateSprite(d->m_pNativeDevice, &d->m_pSprite);
  {
    // Declarations that outlived a destroyed device get device declarations
    // on this one; queries get theirs at the reset that follows.
    CMutexAutoLock lock(d->m_oDeclarationsLock);
    // Does nothing on a first start with an empty list; it matters when a device is made again
    // while meshes still hold declarations.
    for (CVertexDeclaration* declaration : d->m_vertexDeclarations) declaration->RebuildNative();
  }
  // A failed default shader is reported instead of swallowed.
  return d->InitializeDefaultShader() == RENDERDEVICE_SUCCESS ? 0 : static_cast<long>(pl::gfx::kErrFail);
}

// Puts the device back to a known start: target 0 and the depth buffer bound, no index or vertex
// buffers, default render states. The sinks run before the targets are bound again.
long CRenderDevice::OnResetDevice(void* device, const void* backBufferDesc, void* self) {
  auto* d = static_cast<CRenderDevice*>(self);
  d->m_pNativeDevice = static_cast<pl::gfx::IDevice*>(device);
  void *function, *context;
  if (EngineCallback(eEngineCallback_DeviceReset, &function, &context))
    reinterpret_cast<PFN_DeviceResetCallback>(function)(device, backBufferDesc, context);
  if (g_pEventSinks && g_pEventSinks->onResetDevice) g_pEventSinks->onResetDevice(d);
  AssignRef<ITexture>(d->m_apRenderTargets[0], d->m_displayBuffers.size() ? d->m_displayBuffers[0] : nullptr);
  AssignRef(d->m_pDepthRenderTarget, d->m_pMainDepthStencil);
  if (d->m_pSprite) d->m_pSprite->OnResetDevice();
  if (d->m_pNativeDevice) {
    d->m_pNativeDevice->SetIndices(nullptr);
    // The list's size tells how many streams to unbind, so it is emptied only afterwards.
    for (unsigned i = 0; i < d->m_vertexBuffers.size(); ++i) d->m_pNativeDevice->SetStreamSource(i, nullptr, 0, 0);
  }
  d->m_vertexBuffers.clear();
  d->m_pIndexBuffer = nullptr;
  d->ResetRenderStates();
  // Held until the function returns, so no query can join or leave the list during the walk.
  CMutexAutoLock lock(d->m_oQueriesLock);
  for (DeviceQuery* q : d->m_deviceQueries) q->OnResetDevice(d);
  return 0;
}

// Tells the application, the sinks, the sprite and the queries, in that order. m_pNativeDevice
// stays set, because a lost device may be reset; only OnDestroyDevice clears it.
void CRenderDevice::OnLostDevice(void* self) {
  auto* d = static_cast<CRenderDevice*>(self);
  void *function, *context;
  if (EngineCallback(eEngineCallback_DeviceLost, &function, &context))
    reinterpret_cast<PFN_DeviceLostCallback>(function)(context);
  if (g_pEventSinks && g_pEventSinks->onLostDevice) g_pEventSinks->onLostDevice(d);
  if (d->m_pSprite) d->m_pSprite->OnLostDevice();
  CMutexAutoLock lock(d->m_oQueriesLock);
  for (DeviceQuery* q : d->m_deviceQueries) q->OnLostDevice(d);
}

// Undoes OnCreateDevice and drops whatever was bound since. The application's callback comes
// first, while the engine's objects still exist, and the sinks come near the end, when they are
// gone but m_pNativeDevice is still set.
void CRenderDevice::OnDestroyDevice(void* self) {
  auto* d = static_cast<CRenderDevice*>(self);
  void *function, *context;
  if (EngineCallback(eEngineCallback_DeviceDestroyed, &function, &context))
    reinterpret_cast<PFN_DeviceDestroyedCallback>(function)(context);
  // Every bound target goes, so none outlives the device's surfaces.
  for (auto& t : d->m_apRenderTargets) ReleaseAndClear(t);
  ReleaseAndClear(d->m_pDepthRenderTarget);
  ReleaseAndClear(d->m_pShadowMap);
  ReleaseAndClear(d->m_pLightingMap);
  // The target slots above held references of their own; this drops the ones from the buffers'
  // creation.
  d->ReleaseImplicitDisplayBuffers();
  ReleaseAndClear(d->m_pMainDepthStencil);
  pl::gfx::SafeRelease(d->m_pSprite);
  pl::gfx::SafeRelease(d->m_pDefaultVS);
  pl::gfx::SafeRelease(d->m_pDefaultPS);
  pl::gfx::SafeRelease(d->m_pDeclTexturedColoured);
  pl::gfx::SafeRelease(d->m_pDeclTextured);
  pl::gfx::SafeRelease(d->m_pVSConstantTable);
  pl::gfx::SafeRelease(d->m_pPSConstantTable);
  // The camera and the texture go too, and EnableLogo works only once, so the logo isn't shown on
  // a device made later.
  d->ReleaseLogoCamera();
  ReleaseAndClear(d->m_pLogoTexture);
  {
    // Every device object goes with the device, including those of
    // declarations and queries still held by meshes and flares.
    CMutexAutoLock lock(d->m_oDeclarationsLock);
    // Only the device's part is released. The declarations stay listed, so that OnCreateDevice can
    // rebuild them on a new device.
    for (CVertexDeclaration* declaration : d->m_vertexDeclarations) declaration->ReleaseNative();
  }
  {
    CMutexAutoLock lock(d->m_oQueriesLock);
    for (DeviceQuery* q : d->m_deviceQueries) q->OnLostDevice(d);
  }
  if (g_pEventSinks && g_pEventSinks->onDestroyDevice) g_pEventSinks->onDestroyDevice(d);
  // The framework releases the device after this event.
  d->m_pNativeDevice = nullptr;
}

// Makes one wrapper for each swap chain, in chain order, so that entry 0 stands for the main back
// buffer that the create and reset events bind as target 0.
void CRenderDevice::AddImplicitDisplayBuffers() {
  if (!m_pNativeDevice) return;
  unsigned chains = m_pNativeDevice->GetNumberOfSwapChains();
  for (unsigned i = 0; i < chains; ++i) {
    pl::gfx::ISwapChain* chain = nullptr;
    // Getting a chain adds a reference, which is released at the end of each round.
    m_pNativeDevice->GetSwapChain(i, &chain);
    auto* buffer = static_cast<CDX9DisplayBuffer*>(CTextureManager::Create(ClassId::CDX9DisplayBuffer));
    if (buffer) {
      m_displayBuffers.push_back(buffer);
      buffer->InitializeImplicit(DISPLAYBUFFER_BACKBUFFER, i, 0, this);
    }
    pl::gfx::SafeRelease(chain);
  }
}

// Drops the list's references; a buffer that is also bound as a target lives until that slot lets
// go.
void CRenderDevice::ReleaseImplicitDisplayBuffers() {
  for (unsigned i = 0; i < m_displayBuffers.size(); ++i) m_displayBuffers[i]->Release();
  m_displayBuffers.clear();
}

// Wraps a new swap chain in a display buffer. The caller receives the buffer's reference through
// out; without out the buffer is released at once. On a failed creation out isn't written. The new
// buffer isn't added to m_displayBuffers, so the device events don't manage it.
int32_t CRenderDevice::CreateAdditionalDisplayBuffer(pl::gfx::PresentParams* params, IDisplayBuffer** out) {
  if (!m_pNativeDevice) return pl::gfx::kErrInvalidCall;
  pl::gfx::ISwapChain* chain = nullptr;
  pl::gfx::Result r = m_pNativeDevice->CreateAdditionalSwapChain(params, &chain);
  if (pl::gfx::Failed(r)) return r;
  auto* buffer = static_cast<CDX9DisplayBuffer*>(CTextureManager::Create(ClassId::CDX9DisplayBuffer));
  if (buffer) buffer->Initialize(DISPLAYBUFFER_BACKBUFFER, chain, 0, this);
  // Drops the local reference from the creation of the chain.
  chain->Release();
  if (out)
    *out = buffer;
  else if (buffer)
    buffer->Release();
  return r;
}

// ================================================================ default shaders
eRenderDeviceResult CRenderDevice::InitializeDefaultShader() {
  if (!m_pNativeDevice) return RENDERDEVICE_FAILURE;
  pl::gfx::IBlob* code = nullptr;
  // The size leaves out the string's closing zero.
  if (pl::gfx::Failed(pl::gfx::CompileShader(kDefaultVertexShader, sizeof kDefaultVertexShader - 1, "Default_VS",
                                             "vs_2_0", 0, &code, nullptr, &m_pVSConstantTable)))
    return RENDERDEVICE_FAILURE;
  // The result is checked at the end, so that the compiled code is released on failure too.
  pl::gfx::Result made = m_pNativeDevice->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &m_pDefaultVS);
  // The same pointer receives the pixel shader's code next, so this blob must go first.
  code->Release();
  if (pl::gfx::Failed(pl::gfx::CompileShader(kDefaultPixelShader, sizeof kDefaultPixelShader - 1, "PS_Modulate",
                                             "ps_2_0", 0, &code, nullptr, &m_pPSConstantTable)))
    return RENDERDEVICE_FAILURE;
  pl::gfx::Result madePs =
      m_pNativeDevice->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &m_pDefaultPS);
  code->Release();
  // The names must match the uniforms in the shader texts above.
  m_hMatWVP = m_pVSConstantTable->GetConstantByName("matWVP");
  m_hColorModulation = m_pVSConstantTable->GetConstantByName("ColorModulation");
  m_hTextureSampler = m_pPSConstantTable->GetConstantByName("TextureSampler");
  m_hTextureEnable = m_pPSConstantTable->GetConstantByName("bTextureEnable");
  using pl::gfx::DeclMethod;
  using pl::gfx::DeclType;
  using pl::gfx::DeclUsage;
  // The offsets follow from the sizes: two floats take 8 bytes, the packed colour 4 and three
  // floats 12. That gives 0, 8, 12 and 24, and a vertex of 36 bytes.
  const pl::gfx::VertexElement texturedColoured[] = {
      {0, 0, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
      {0, 8, DeclType::Color, DeclMethod::Default, DeclUsage::Color, 0},
      {0, 12, DeclType::Float3, DeclMethod::Default, DeclUsage::Normal, 0},
      {0, 24, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0},
      pl::gfx::kDeclEnd};
  // Position takes bytes 0 to 11 and the texture coordinate 12 to 19, so a vertex has 20 bytes.
  const pl::gfx::VertexElement textured[] = {{0, 0, DeclType::Float3, DeclMethod::Default, DeclUsage::Position, 0},
                                             {0, 12, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
                                             pl::gfx::kDeclEnd};
  pl::gfx::Result d1 = m_pNativeDevice->CreateVertexDeclaration(texturedColoured, &m_pDeclTexturedColoured);
  pl::gfx::Result d2 = m_pNativeDevice->CreateVertexDeclaration(textured, &m_pDeclTextured);
  // Shaders or layouts the device refused leave the default draws unusable:
  // that is a failure too.
  if (pl::gfx::Failed(made) || pl::gfx::Failed(madePs) || pl::gfx::Failed(d1) || pl::gfx::Failed(d2))
    return RENDERDEVICE_FAILURE;
  return RENDERDEVICE_SUCCESS;
}

// ================================================================ logo
void CRenderDevice::EnableLogo(bool enable, const char* path) {
  if (s_bLogoRequested) return;
  // Set before the work begins, so a failed attempt isn't repeated, and a first call with enable
  // false rules the logo out for good.
  s_bLogoRequested = true;
  m_bLogoEnabled = false;
  if (enable) {
    ReleaseAndClear(m_pLogoTexture);
    ReleaseLogoCamera();
    // The scene registers its camera class here; the renderer knows only the
    // camera interface.
    TRegistry<IRenderCamera>* cameras = TRegistry<IRenderCamera>::GetInstance();
    // With no registry or no registered camera class, create stays null and the logo remains off.
    TRegistry<IRenderCamera>::CreateFunc create = cameras ? cameras->GetCreateFunc(ClassId::CCamera) : nullptr;
    m_pLogoCamera = create ? create() : nullptr;
    if (!m_pLogoCamera) return;
    m_pLogoCamera->SetProjectionType(eCameraProj_Orthographic);
    m_pLogoCamera->SetCoordSystemType(eCoordSystem_RightHanded);
    m_pLogoCamera->SetCameraWorldMatrix(GMatrix(IdentityFlag));
    m_pLogoTexture = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    if (!m_pLogoTexture) {
      ReleaseLogoCamera();
      return;
    }
    // A null or empty path selects the built-in picture.
    TString<char> file(path && *path ? path : "MEDIA\\PICTURES\\ORV.DDS");
    // A picture that can't be loaded takes the camera down with it, so RenderLogo never finds half
    // a logo.
    if (m_pLogoTexture->InitializeFromFile(file, TString<char>("TextureLogo"), 0xFFFFFFFEu, TEXMEMPOOL_MANAGED, 0) !=
        TEXRESULT_SUCCESS) {
      ReleaseLogoCamera();
      ReleaseAndClear(m_pLogoTexture);
      return;
    }
  }
  if (path) m_sLogoPath = path;
  // Reached only when everything was made, or when the logo was turned off.
  m_bLogoEnabled = enable;
}

// The member is cleared before the release, so nothing called from it can reach the dying camera,
// and a second call does nothing. The reference is dropped through the camera's object because the
// interface itself isn't counted.
void CRenderDevice::ReleaseLogoCamera() {
  IRenderCamera* camera = m_pLogoCamera;
  m_pLogoCamera = nullptr;
  if (camera) camera->GetCameraObject()->Release();
}

// Draws one frame's logo in a scene of its own, so it must not be called between BeginScene and
// EndScene. A logo that is off or incomplete counts as success. Both arguments are ignored.
eRenderDeviceResult CRenderDevice::RenderLogo(float, float) {
  if (!m_bLogoEnabled || !m_pLogoTexture || !m_pLogoCamera || !m_pNativeDevice) return RENDERDEVICE_SUCCESS;
  m_pNativeDevice->BeginScene();
  m_bInScene = true;
  {
    CRenderDeviceTargetContext targets;
    // Target 0 is saved and replaced only when something other than a display buffer is bound
    // there.
    bool pushed = m_apRenderTargets[0] && m_apRenderTargets[0]->GetType() != eTEXTURETYPE_DISPLAYBUFFER;
    if (pushed) targets.OpenContext(this);
    CRenderDeviceStateContext states(this);
    // The logo always goes into the back buffer.
    if (pushed) ResetRenderTargets(0x13);
    // Read after the reset above, so the size is that of the buffer the logo is drawn into.
    ITexture* target = m_apRenderTargets[0];
    unsigned w = target ? target->GetWidth(0) : 0, h = target ? target->GetHeight(0) : 0;
    // Extents equal to the target's size in pixels make one unit one pixel.
    m_pLogoCamera->SetProjOrtho(static_cast<float>(w), static_cast<float>(h), 0.0f, 1.0f);
    m_pLogoCamera->SetViewport(0, 0, w, h);
    m_pLogoCamera->BeginCameraUpdate(this);
    Begin2d(TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXFILTER_LINEAR, TEXADDRESS_WRAP, TEXADDRESS_WRAP);
    states.SetRenderState(RS_ALPHABLENDENABLE, reinterpret_cast<void*>(uintptr_t{1}), 0);
    states.SetRenderState(RS_SRCBLEND, reinterpret_cast<void*>(uintptr_t{BLEND_SRCALPHA}), 0);
    states.SetRenderState(RS_DESTBLEND, reinterpret_cast<void*>(uintptr_t{BLEND_INVSRCALPHA}), 0);
    states.SetRenderState(RS_ALPHATESTENABLE, nullptr, 0);
    states.SetRenderState(RS_ZENABLE, nullptr, 0);
    states.SetRenderState(RS_CULLMODE, reinterpret_cast<void*>(uintptr_t{CULL_NONE}), 0);
    // 128 x 128 pixels, 32 from the left edge and 32 from the bottom edge.
    float fh = static_cast<float>(h);
    // At a height of 720 the sprite runs from y 560 to 688, which is 128 pixels high and ends 32
    // above the bottom.
    DrawSprite2d(m_pLogoTexture, 32.0f, fh - 160.0f, 160.0f, fh - 32.0f, GColor(0xFFFFFFFFu));
    End2d();
    m_pLogoCamera->EndCameraUpdate();
    // Closed in the reverse order of opening: the states first, then the targets.
    states.CloseContext();
    if (pushed) targets.CloseContext();
  }
  m_pNativeDevice->EndScene();
  m_bInScene = false;
  return RENDERDEVICE_SUCCESS;
}

// ================================================================ lights
eRenderDeviceResult CRenderDevice::SetLight(unsigned index, IRenderLight* light) {
  // SetLightsNum must have made room for the index first. Null is refused, so a light is removed
  // by lowering the number of lights.
  if (!light || index >= m_apLights.size()) return RENDERDEVICE_FAILURE;
  // Taken before the old light is released, so setting the same light again can't destroy it.
  light->GetLightObject()->AddRef();
  IRenderLight* old = m_apLights[index];
  m_apLights[index] = light;
  if (old) old->GetLightObject()->Release();
  return RENDERDEVICE_SUCCESS;
}

// Going from 3 lights to 1 releases light 2, then light 1, and keeps light 0. Growing adds null
// entries, which stay empty until SetLight fills them.
eRenderDeviceResult CRenderDevice::SetLightsNum(unsigned n) {
  while (m_apLights.size() > n) {
    IRenderLight* light = m_apLights.back();
    // The entry leaves the list before its light is released, so the list never holds a dead
    // pointer.
    m_apLights.pop_back();
    if (light) light->GetLightObject()->Release();
  }
  if (m_apLights.size() < n && !m_apLights.resize(n, nullptr)) return RENDERDEVICE_FAILURE;
  return RENDERDEVICE_SUCCESS;
}

// ================================================================ scene and values
void CRenderDevice::BeginScene(const char*) {
  if (m_pNativeDevice) m_pNativeDevice->BeginScene();
  // Set even without a native device, so the flag follows the calls and not the hardware.
  m_bInScene = true;
}

void CRenderDevice::EndScene() {
  if (m_pNativeDevice) m_pNativeDevice->EndScene();
  m_bInScene = false;
}

namespace {

// The device's answers while no shadow manager is installed.
class IdleShadowmapManager final : public IRenderShadowmapManager {
 public:
  bool IsGeneratingShadowmap() const override { return false; }
  bool IsInitialized() const override { return false; }
};
class IdlePlanarShadowManager final : public IRenderPlanarShadowManager {
 public:
  bool IsInitialized() const override { return false; }
  ITexture* GetShadowTexture() const override { return nullptr; }
};
// These two objects hold no data, so all devices can share them.
IdleShadowmapManager g_oIdleShadowmapManager;
IdlePlanarShadowManager g_oIdlePlanarShadowManager;

}  // namespace

// Never answers null, so callers can ask IsInitialized without a check of their own.
IRenderShadowmapManager* CRenderDevice::GetShadowmapManager() const {
  return m_pShadowmapManager ? m_pShadowmapManager : &g_oIdleShadowmapManager;
}

IRenderPlanarShadowManager* CRenderDevice::GetPlanarShadowManager() const {
  return m_pPlanarShadowManager ? m_pPlanarShadowManager : &g_oIdlePlanarShadowManager;
}

// The device holds a reference until another texture or null is set, or until the device is
// destroyed.
eRenderDeviceResult CRenderDevice::SetShadowMap(ITexture* texture) {
  AssignRef(m_pShadowMap, texture);
  return RENDERDEVICE_SUCCESS;
}

// Counted like the shadow map; null unbinds the cube texture.
eRenderDeviceResult CRenderDevice::SetLightingMap(ICubeTexture* texture) {
  AssignRef(m_pLightingMap, texture);
  return RENDERDEVICE_SUCCESS;
}

}  // namespace ORV
