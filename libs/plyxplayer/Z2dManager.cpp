/*
 * Draws the menu layer and keeps what that drawing needs: camera, background picture, target pairs
 * and the drawable list. The setters swap counted references ahead of time; Render then binds the
 * chosen pair, draws the background, the player's frame and the listed drawables, and copies the
 * picture to the back buffer when it was drawn elsewhere. m_poDevice is set only while Render
 * runs, and glyph drawing and DrawFullTarget rely on it.
 */
#include "libs/plyxplayer/Z2dManager.h"

#include <atomic>
#include <cmath>

#include "engine/render/FrameWorkStats.h"
#include "engine/render/PictureOnDisplay.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Camera.h"
#include "engine/scene/WorldManager.h"
#include "libs/plyxplayer/IDrawable2D.h"
#include "libs/plyxplayer/ZBackgroundLayer.h"
#include "libs/plyxplayer/ZDevicePainter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"
#include "orv/Registry.h"
#include "orv/Report.h"

namespace {

std::atomic<CKD_Z2dManager*> g_z2dThis{nullptr};

template <class T>
void Z2dSwap(T*& slot, T* object) {
  // The new object is referenced before the old one is released, so setting the object already
  // held cannot drop its last reference.
  if (object) object->AddRef();
  if (slot) slot->Release();
  slot = object;
}

void Z2dState(ORV::CRenderDeviceStateContext& c, int state, intptr_t value) {
  void* v = reinterpret_cast<void*>(value);
  // SetRenderState is overloaded on three enum types, so the state's number picks the cast: pixel
  // test up to RS_SCISSORTESTENABLE, blend from RS_ALPHABLENDENABLE to RS_BLEND_42, misc for the
  // rest.
  if (state <= ORV::RS_SCISSORTESTENABLE)
    c.SetRenderState(static_cast<ORV::eRenderStatePixelTest>(state), v, 0);
  else if (state >= ORV::RS_ALPHABLENDENABLE && state <= ORV::RS_BLEND_42)
    c.SetRenderState(static_cast<ORV::eRenderStateBlend>(state), v, 0);
  else
    c.SetRenderState(static_cast<ORV::eRenderStateMisc>(state), v, 0);
}

}  // namespace

CKD_Z2dManager::CKD_Z2dManager() {
  // The newest instance takes over the global pointer even when another is registered; that case
  // is only reported.
  CKD_Z2dManager* previous = g_z2dThis.exchange(this);
  if (previous) ORV::Report("CKD_Z2dManager::CKD_Z2dManager: m_poThis != NULL?");
}

CKD_Z2dManager::~CKD_Z2dManager() {
  // The pointer is cleared only if it still names this object. On a mismatch
  // compare_exchange_strong loads the actual value into expected, so a null is reported and
  // another instance stays registered.
  CKD_Z2dManager* expected = this;
  if (!g_z2dThis.compare_exchange_strong(expected, nullptr) && !expected)
    ORV::Report("CKD_Z2dManager::~CKD_Z2dManager: m_poThis == NULL?");
  Z2dSwap<ORV::ITexture>(m_poBackground, nullptr);
  for (int i = 0; i < 3; ++i) {
    Z2dSwap<ORV::ITexture>(m_apColour[i], nullptr);
    Z2dSwap<ORV::IDepthStencil>(m_apDepth[i], nullptr);
  }
  if (m_poCamera) m_poCamera->Release();
  m_poCamera = nullptr;
}

CKD_Z2dManager* CKD_Z2dManager::GetInstance() { return g_z2dThis.load(); }

ORV::CWorld* CKD_Z2dManager::Create() {
  return ORV::GMemNew<CKD_Z2dManager>(ORV::gmem, __FILE__, __LINE__, __func__);
}

void RegisterZ2dWorld() {
  if (ORV::TRegistry<ORV::CWorld>* registry = ORV::TRegistry<ORV::CWorld>::GetInstance())
    registry->Register(CKD_Z2dManager::kClassId, &CKD_Z2dManager::Create);
}

void CKD_Z2dManager::SetOwner(ORV::CEngine* engine, CKD_ZPlayer* player) {
  m_poEngine = engine;
  m_poPlayer = player;
  // The drawable list follows the player's buffer index, so both change buffers together; without
  // a player there is no index to follow.
  m_oDrawables.BindIndex(player ? player->GetBufferIndexPointer() : nullptr);
}

ORV::eWorldResult CKD_Z2dManager::Initialize() {
  if (!m_poCamera) m_poCamera = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  const ORV::GVector2 screen = CKD_ZDisplayList::GetMenuScreenSize();
  SetUpCamera(screen.x, screen.y);
  if (m_poCamera) SetCurrentCamera(m_poCamera);
  return CWorld::Initialize();
}

void CKD_Z2dManager::SetUpCamera(float width, float height) {
  // A zero or negative size would spoil the aspect ratio and the distance, so the earlier setup
  // stays in place.
  if (!m_poCamera || width <= 0.0f || height <= 0.0f) return;
  m_fCameraWidth = width;
  m_fCameraHeight = height;
  // 28.125 degrees vertically: at this distance the plane z = 0 shows the
  // menu screen exactly, one unit per menu-screen unit.
  const float distance = height / (2.0f * std::tan(14.0625f * 3.14159265358979f / 180.0f));
  // A 720-high screen gives a distance of about 1437, since 2 * tan(14.0625 degrees) is about
  // 0.501. The far plane lies 2000 units behind the menu plane.
  m_poCamera->SetProjPerspective(28.125f, width / height, 0.1f, distance + 2000.0f);
  m_poCamera->SetCoordSystemType(m_poEngine ? m_poEngine->GetCoordSystemType() : ORV::eCoordSystem_LeftHanded);
  m_poCamera->LookAt(ORV::GVector3(width / 2, height / 2, -distance), ORV::GVector3(width / 2, height / 2, 0),
                     ORV::GVector3(0, -1, 0));
}

void CKD_Z2dManager::SetWorldTransform(const ORV::GMatrix& world) {
  if (m_poDevice) m_poDevice->SetTransform(ORV::TRANSFORM_WORLD, world);
}

void CKD_Z2dManager::DrawGlyph(ORV::ITexture* texture, const ORV::GVector2 corners[4], const ORV::GVector2 uv[4],
                               const uint32_t colours[4]) {
  if (!m_poDevice || !texture) return;
  // Linear: the menu screen is scaled to the display.
  CKD_ZDevicePainter::DrawQuad(m_poDevice, texture, corners, uv, colours, ORV::TEXFILTER_LINEAR);
  m_poDevice->SetRenderState(ORV::RS_DEFAULTSHADERTEXTURE, nullptr, 0);
}

void CKD_Z2dManager::SetBackgroundTexture(ORV::ITexture* texture) { Z2dSwap(m_poBackground, texture); }

void CKD_Z2dManager::SetFirstTargets(ORV::ITexture* colour, ORV::IDepthStencil* depth) {
  Z2dSwap(m_apColour[0], colour);
  Z2dSwap(m_apDepth[0], depth);
}

void CKD_Z2dManager::SetSecondTargets(ORV::ITexture* colour, ORV::IDepthStencil* depth) {
  Z2dSwap(m_apColour[1], colour);
  Z2dSwap(m_apDepth[1], depth);
}

void CKD_Z2dManager::SetThirdTargets(ORV::ITexture* colour, ORV::IDepthStencil* depth) {
  Z2dSwap(m_apColour[2], colour);
  Z2dSwap(m_apDepth[2], depth);
}

// No reference is added for the caller, and the third pair is never handed out here.
void CKD_Z2dManager::GetCurrentTargets(ORV::ITexture** colour, ORV::IDepthStencil** depth) const {
  const int pair = m_bFirstPair ? 0 : 1;
  if (colour) *colour = m_apColour[pair];
  if (depth) *depth = m_apDepth[pair];
}

void CKD_Z2dManager::AddDrawable(IDrawable2D* drawable, int layer, int placement) {
  // A drawable already in the update buffer stays where it is, so adding it again with another
  // layer or placement changes nothing.
  if (!drawable || m_oDrawables.Contains(m_oDrawables.UpdateBuffer(), drawable)) return;
  if (m_oDrawables.Insert(drawable, layer, placement) && layer == 0 && placement != 2)
    ZBackgroundLayer::LiftOver(m_oDrawables.Update(), drawable);
}

void CKD_Z2dManager::RemoveDrawable(IDrawable2D* drawable) { m_oDrawables.Remove(drawable); }

ORV::eWorldResult CKD_Z2dManager::Render(ORV::CRenderDevice* device, float& /*time*/, float& elapsed) {
  ORV::CFrameWorkStats& stats = ORV::CFrameWorkStats::Instance();
  // Whether to measure is decided once, so a section that was entered is also left if the
  // statistics are switched off in between.
  const bool measured = device && stats.IsEnabled();
  if (measured) stats.EnterSection(device->GetNativeDevice(), "menus");
  Render(device, elapsed);
  if (measured) stats.LeaveSection(device->GetNativeDevice());
  return ORV::eWorldResult_Success;
}

// The states below go through m_oStateContext, so that context must be open: both calls in Render
// lie between OpenContext and CloseContext.
void CKD_Z2dManager::DrawFullTarget(ORV::ITexture* texture) {
  const ORV::SViewport& vp = m_poDevice->GetViewport();
  m_poDevice->Begin2d(ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXFILTER_LINEAR, ORV::TEXADDRESS_CLAMP,
                      ORV::TEXADDRESS_CLAMP);
  // With blending, alpha test, depth and culling off, the texture replaces what is under it,
  // whatever its alpha.
  Z2dState(m_oStateContext, ORV::RS_ALPHABLENDENABLE, 0);
  Z2dState(m_oStateContext, ORV::RS_ALPHATESTENABLE, 0);
  Z2dState(m_oStateContext, ORV::RS_ZENABLE, 0);
  Z2dState(m_oStateContext, ORV::RS_CULLMODE, 0);
  m_poDevice->DrawSprite2d(texture, 0.0f, 0.0f, static_cast<float>(vp.width), static_cast<float>(vp.height),
                           ORV::GColor(0xFFFFFFFFu));
  m_poDevice->End2d();
}

int CKD_Z2dManager::Render(ORV::CRenderDevice* device, float dt) {
  if (!device) return 0;
  // Set before anything draws, since DrawGlyph and SetWorldTransform do nothing while it is null.
  m_poDevice = device;
  // 1. The menu's target, or the back buffer.
  // A picture drawn for the menu's target straight onto the display buffer
  // this frame is drawn over there, with no copy (11.).
  ORV::CRenderDeviceTargetContext targets(device);
  const int pair = m_bFirstPair ? 0 : 1;
  ORV::ITexture* colour = m_apColour[pair];
  const bool onDisplay = ORV::TakePictureOnDisplay(device, colour);
  if (colour && !onDisplay)
    targets.SetRenderTarget(&colour, 1, m_apDepth[pair], 0);
  else
    targets.ResetRenderTargets(m_bFirstPair ? 2 : 3);
  ORV::ITexture* current = device->GetRenderTarget(0);
  // 2. and 3.
  const bool background = m_poBackground && m_poBackground != current && !(onDisplay && m_poBackground == colour) &&
                          (m_poBackground->GetFlags() & ORV::TEXFLAG_RENDERTARGET) &&
                          m_poBackground->GetClassId() == ORV::ClassId::CDX9Texture2d;
  const bool finalCopy = current && current->GetClassId() != ORV::ClassId::CDX9DisplayBuffer;
  // 4.
  device->BeginScene("2dManager");
  const ORV::GVector2 screen = CKD_ZDisplayList::GetMenuScreenSize();
  if (screen.x != m_fCameraWidth || screen.y != m_fCameraHeight) SetUpCamera(screen.x, screen.y);
  if (m_poCamera) {
    const ORV::SViewport& vp = device->GetViewport();
    m_poCamera->SetViewport(0, 0, vp.width, vp.height);
    m_poCamera->BeginCameraUpdate(device);
  }
  // 5.
  m_oStateContext.OpenContext(device);
  // 6.
  if (background) DrawFullTarget(m_poBackground);
  // 7.
  device->ClearRenderTarget(4, ORV::GColor(0u), 1.0f, 0);
  // 8.
  Z2dState(m_oStateContext, ORV::RS_CULLMODE, 0);
  // With depth test and depth writes off, overlap follows draw order alone, so a later list entry
  // covers an earlier one.
  Z2dState(m_oStateContext, ORV::RS_ZENABLE, 0);
  Z2dState(m_oStateContext, ORV::RS_ZFUNC, 7);
  Z2dState(m_oStateContext, ORV::RS_ZWRITEENABLE, 0);
  Z2dState(m_oStateContext, ORV::RS_ALPHABLENDENABLE, 1);
  Z2dState(m_oStateContext, ORV::RS_SRCBLEND, 4);
  Z2dState(m_oStateContext, ORV::RS_DESTBLEND, 5);
  Z2dState(m_oStateContext, ORV::RS_ALPHATESTENABLE, 0);
  Z2dState(m_oStateContext, ORV::RS_MISC_48, 0);
  // 9.
  if (m_poPlayer) m_poPlayer->RenderOnlyFrame(dt);
  // 10.
  ORV::CGrowableArray<CKD_ZDrawableList::SEntry>& list = m_oDrawables.Render();
  for (unsigned i = 0; i < list.size(); ++i)
    if (list[i].movie) list[i].movie->Draw(dt);
  // 11.
  if (finalCopy) {
    // The drawn picture is resolved before the copy below reads it as a texture.
    device->Resolve(0x10002);
    ORV::CRenderDeviceTargetContext back(device);
    back.ResetRenderTargets(m_bFirstPair ? 0x12 : 0x13);
    DrawFullTarget(current);
    back.CloseContext();
  }
  // 12.
  m_oStateContext.CloseContext();
  // Closing runs in the reverse order of opening: state context, camera, scene, then the targets.
  if (m_poCamera) m_poCamera->EndCameraUpdate();
  device->EndScene();
  targets.CloseContext();
  // The hook is loaded once into a local, so another thread setting it to null between the test
  // and the call cannot cause a call through null.
  if (AfterDrawHook hook = m_pfnAfterDraw.load()) hook(m_pAfterDrawUser.load(), device);
  m_poDevice = nullptr;
  return 1;
}
