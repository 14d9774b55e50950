/*
 * Builds a directional light's shadow map and the matrix that receivers look it up with. Generate
 * cuts the view volume at the shadow distances, places the light camera, gathers casters, fits a
 * projection around what is left and hands over to RenderShadowmap, which clears, draws and notes
 * where it drew. Those notes sit in a mutex-guarded table shared by the managers of the process
 * and are checked against surface write counts, so that a later pass can clear less. Generate does
 * nothing until Initialize has succeeded; Uninitialize drops the targets and resets the settings.
 */
#include "engine/anim/ShadowmapManager.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ConvexBodyObj3d.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/ShadowCasterCandidates.h"
#include "pl/gfx/device.h"
#include "orv/ClassIds.h"
#include "orv/GColor.h"
#include "orv/Registry.h"
#include "orv/Report.h"

namespace ORV {

namespace {

// What the last pass drew on each shadow map, by its targets, and the
// targets' write counts after it. Managers share targets (every shadow
// section takes the render-target manager's pair), and other code may
// clear them: a pass knows what to clear only while nothing else has
// written them since. Unknown, the map is cleared whole.
struct SDrawnArea {
  // The pointers are only compared, and the table holds no references, so an entry must be
  // forgotten before its target is released.
  const IDepthStencil* depth;
  const ITexture2d* colour;
  uint64_t depthWrites, colourWrites;
  std::vector<SScissorRect> rects;
};
std::mutex g_oDrawnAreasMutex;
std::vector<SDrawnArea> g_aDrawnAreas;

// The device's count of writes into a target's first surface.
uint64_t TargetWrites(const ITexture* target) {
  // A missing colour target counts as 0 both when noted and when checked, so a depth-only pass
  // still matches its own record.
  pl::gfx::ISurface* surface = target ? target->GetNativeSurface(0, 0) : nullptr;
  return surface ? surface->GetWriteCount() : 0;
}

// The area drawn on the targets, taken out of the table; false when not
// known (never drawn, forgotten, written by anything else since, or last
// drawn with another colour target).
bool TakeDrawnArea(const IDepthStencil* depth, const ITexture2d* colour, std::vector<SScissorRect>& out) {
  std::lock_guard<std::mutex> lock(g_oDrawnAreasMutex);
  for (size_t i = 0; i < g_aDrawnAreas.size(); ++i) {
    const SDrawnArea& a = g_aDrawnAreas[i];
    if (a.depth != depth) continue;
    const bool known =
        a.colour == colour && a.depthWrites == TargetWrites(depth) && a.colourWrites == TargetWrites(colour);
    if (known) out.swap(g_aDrawnAreas[i].rects);
    // The entry goes even when it does not match, because the pass that asked is about to write
    // the targets and would make it stale. RenderShadowmap takes before it puts, so passes on one
    // target do not pile up entries.
    g_aDrawnAreas.erase(g_aDrawnAreas.begin() + static_cast<std::ptrdiff_t>(i));
    return known;
  }
  return false;
}

// Notes where a pass drew (overlapping rectangles joined) and the targets'
// write counts after it.
void PutDrawnArea(const IDepthStencil* depth, const ITexture2d* colour, const std::vector<SScissorRect>& rects) {
  std::vector<SScissorRect> joined;
  for (const SScissorRect& r : rects)
    if (r.width && r.height) joined.push_back(r);
  // Each merge replaces two rectangles by their bounding box and restarts the search, since the
  // larger box may now reach one that was already compared. Touching edges count as overlap:
  // {0,0,10,10} and {10,5,4,10} become {0,0,14,15}. Every merge removes one rectangle, so the loop
  // ends.
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < joined.size() && !again; ++i)
      for (size_t j = i + 1; j < joined.size() && !again; ++j) {
        SScissorRect& a = joined[i];
        const SScissorRect& b = joined[j];
        if (a.x > b.x + b.width || b.x > a.x + a.width || a.y > b.y + b.height || b.y > a.y + a.height) continue;
        // The far edges are worked out before a.x and a.y move, because width and height are
        // relative to them.
        const uint32_t x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
        a.x = std::min(a.x, b.x);
        a.y = std::min(a.y, b.y);
        a.width = x1 - a.x;
        a.height = y1 - a.y;
        joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(j));
        again = true;
      }
  }
  std::lock_guard<std::mutex> lock(g_oDrawnAreasMutex);
  g_aDrawnAreas.push_back(SDrawnArea{depth, colour, TargetWrites(depth), TargetWrites(colour), std::move(joined)});
}

// Nothing is known of the targets any more (made anew, or let go).
void ForgetDrawnArea(const IDepthStencil* depth) {
  // Taking removes the entry whichever colour target it names, so null will do here. Entries are
  // keyed by address: without this, a new target at a reused address could be taken for the old
  // one.
  if (!depth) return;
  std::vector<SScissorRect> none;
  TakeDrawnArea(depth, nullptr, none);
}

const eCoordSystemType kShadowViewSpace = static_cast<eCoordSystemType>(0);

bool ShadowMatrixFinite(const GMatrix& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m(r, c))) return false;
  return true;
}

template <class T>
void ShadowPassState(CRenderDeviceStateContext& context, T state, uint32_t value) {
  // The value itself travels in the pointer argument; it is not the address of a variable.
  context.SetRenderState(state, reinterpret_cast<void*>(static_cast<uintptr_t>(value)), sizeof value);
}

// The box of points taken through m (with the homogeneous divide).
CAABoundingBox ShadowBoxOf(const CGrowableArray<GVector3>& points, const GMatrix& m) {
  // With no points the box stays unassigned, which Generate tests before it fits the projection.
  CAABoundingBox box;
  box.SetUnassigned();
  for (unsigned i = 0; i < points.size(); ++i) box.SafeGrow(points[i].GetTransformedPoint(m));
  return box;
}

}  // namespace

CShadowmapManager::ViewData& CShadowmapManager::ViewData::operator=(const ViewData& other) {
  m_pCamera = other.m_pCamera;
  m_oParams = other.m_oParams;
  m_oFrustum = other.m_oFrustum;
  if (&other != this) m_oBody = other.m_oBody;
  return *this;
}

GMatrix CShadowmapManager::DefaultWorldToSMapMatrix() {
  GMatrix m(NullFlag);
  // Points are row vectors, so only the last row contributes: (5, 7, 9, 1) becomes (0, 0, -1, 1).
  // That depth lies in front of the 0 to 1 range the map holds, and w stays 1 so the divide is
  // defined.
  m(3, 2) = -1.0f;
  m(3, 3) = 1.0f;
  return m;
}

CShadowmapManager::CShadowmapManager()
    : m_pLightCamera(nullptr), m_bGenerating(false), m_pColorTarget(nullptr), m_pDepthTarget(nullptr),
      m_pDebugBody(nullptr), m_uLastCasterCount(0) {
  SetDefaults();
}

CShadowmapManager::CShadowmapManager(const CShadowmapManager&)
    : IRenderShadowmapManager(), m_pLightCamera(nullptr), m_bGenerating(false), m_pColorTarget(nullptr),
      m_pDepthTarget(nullptr), m_mWorldToSMap(DefaultWorldToSMapMatrix()), m_pDebugBody(nullptr),
      m_uLastCasterCount(0), m_mLastProjection(IdentityFlag) {}

CShadowmapManager::~CShadowmapManager() { Uninitialize(); }

// Pointers are nulled here without being released, so whatever they hold must be released first,
// as Uninitialize does. The focus fallback count is left alone and runs on across
// re-initialisation.
void CShadowmapManager::SetDefaults() {
  m_oConfig = SConfig();
  m_oView = ViewData();
  m_apCasters.clear();
  m_oSceneBody.Clear();
  m_oFocusBody.Clear();
  m_oFocusBody2.Clear();
  m_oLightVolume.Reset();
  m_oClippedView.Reset();
  m_bGenerating = false;
  m_mWorldToSMap = DefaultWorldToSMapMatrix();
  m_mLastProjection = GMatrix(IdentityFlag);
  m_uLastCasterCount = 0;
  m_pLightCamera = nullptr;
  m_pColorTarget = nullptr;
  m_pDepthTarget = nullptr;
  m_pDebugBody = nullptr;
  m_aCasterRects.clear();
}

// ---------------------------------------------------------------- set-up

bool CShadowmapManager::CreateShadowmaps(CRenderDevice* device, bool colorOutput, unsigned width, unsigned height,
                                         unsigned depthBits, ITexture2d*& color, IDepthStencil*& depth) {
  // Both outputs are nulled first and again on failure, so the caller gets either everything it
  // asked for or nothing to release.
  color = nullptr;
  depth = nullptr;
  const eTEXTUREFORMAT format = depthBits == 16 ? TEXFMT_D16 : depthBits == 32 ? TEXFMT_D32 : TEXFMT_D24X8;
  depth = static_cast<IDepthStencil*>(CTextureManager::Create(ClassId::CDX9DepthStencil));
  if (!depth || depth->Initialize(width, height, 0, format, MULTISAMPLE_NONE, device) != TEXRESULT_SUCCESS) {
    ReleaseAndClear(depth);
    return false;
  }
  if (!colorOutput) return true;
  color = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  if (!color || color->Initialize(width, height, 1, TEXFMT_R32F, PALETTEFORMAT_NONE, TEXMEMPOOL_DEFAULT,
                                  TEXFLAG_RENDERTARGET, 0, MULTISAMPLE_NONE) != TEXRESULT_SUCCESS) {
    ReleaseAndClear(color);
    ReleaseAndClear(depth);
    return false;
  }
  return true;
}

bool CShadowmapManager::Initialize(CRenderDevice* device, unsigned width, unsigned height, unsigned depthBits,
                                   unsigned casterCapacity) {
  // The configuration survives the reset: colour output set before
  // Initialize decides the targets made here.
  const SConfig config = m_oConfig;
  Uninitialize();
  m_oConfig = config;
  ITexture2d* color = nullptr;
  IDepthStencil* depth = nullptr;
  if (!CreateShadowmaps(device, m_oConfig.m_bColorTargetOutput, width, height, depthBits, color, depth)) {
    // Unlike a successful call, a failed one loses the configuration: Uninitialize ends in
    // SetDefaults, so settings have to be made again before another try. Failures inside
    // SharedInitialize do the same.
    Uninitialize();
    return false;
  }
  const bool ok = SharedInitialize(depth, color, casterCapacity);
  // The manager holds references of its own now.
  ReleaseAndClear(color);
  ReleaseAndClear(depth);
  return ok;
}

bool CShadowmapManager::Initialize(IDepthStencil* depth, ITexture2d* color, unsigned casterCapacity) {
  // Keep the configuration across the reset (colour output decides what
  // the caller's targets must be).
  const SConfig config = m_oConfig;
  // The old targets are released before the new ones are referenced, so the caller must hold its
  // own reference to what it passes, even if it is a target this manager already uses.
  Uninitialize();
  m_oConfig = config;
  return SharedInitialize(depth, color, casterCapacity);
}

bool CShadowmapManager::SharedInitialize(IDepthStencil* depth, ITexture2d* color, unsigned casterCapacity) {
  if (!depth) {
    Uninitialize();
    return false;
  }
  // A missing effect is no failure: casters then draw with their own
  // materials.
  m_oRenderer.Initialize(TString<char>("Shadowmap.fx"));
  ForgetDrawnArea(depth);
  depth->AddRef();
  // From here on IsInitialized answers true, so each later failure has to go through Uninitialize
  // to take that back and drop the references.
  m_pDepthTarget = depth;
  if (m_oConfig.m_bColorTargetOutput) {
    if (!color || color->GetFormat() != TEXFMT_R32F || !(color->GetFlags() & TEXFLAG_RENDERTARGET)) {
      Uninitialize();
      return false;
    }
    color->AddRef();
    m_pColorTarget = color;
  }
  // The light camera's viewport takes its size from the colour target when there is one, otherwise
  // from the depth target.
  const ITexture* sized = m_pColorTarget ? static_cast<const ITexture*>(m_pColorTarget) : m_pDepthTarget;
  const unsigned width = sized->GetWidth(0), height = sized->GetHeight(0);
  TRegistry<CObject3d>* registry = TRegistry<CObject3d>::GetInstance();
  TRegistry<CObject3d>::CreateFunc createCamera = registry ? registry->GetCreateFunc(ClassId::CCamera) : nullptr;
  m_pLightCamera = createCamera ? dynamic_cast<CCamera*>(createCamera()) : nullptr;
  if (!m_pLightCamera) {
    Uninitialize();
    return false;
  }
  m_pLightCamera->SetViewport(0, 0, width, height);
  // The registry cannot be null here, since the light camera was made through it. The debug body
  // is optional: failing to make one leaves a null pointer and does not fail the set-up.
  TRegistry<CObject3d>::CreateFunc createBody = registry->GetCreateFunc(ClassId::ConvexBodyObj3d);
  m_pDebugBody = createBody ? dynamic_cast<ConvexBodyObj3d*>(createBody()) : nullptr;
  if (casterCapacity) m_apCasters.reserve(casterCapacity);
  return true;
}

void CShadowmapManager::Uninitialize() {
  // This comes first because the table is searched by the depth pointer, which the release below
  // clears.
  ForgetDrawnArea(m_pDepthTarget);
  ReleaseAndClear(m_pColorTarget);
  ReleaseAndClear(m_pDepthTarget);
  ReleaseAndClear(m_pLightCamera);
  ReleaseAndClear(m_pDebugBody);
  m_oRenderer.Uninitialize();
  SetDefaults();
}

ITexture* CShadowmapManager::GetShadowmap() const {
  // Switching colour output off after Initialize makes this return the depth target, although
  // RenderShadowmap goes on filling the colour target for as long as it exists.
  if (m_oConfig.m_bColorTargetOutput && m_pColorTarget) return m_pColorTarget;
  return m_pDepthTarget;
}

// ---------------------------------------------------------------- generation

void CShadowmapManager::ReportClipFailure() {
  if (m_uFocusFallbacks++ == 0)
    Report("CShadowmapManager: the view could not be clipped by the scene volume; focusing the whole view\n");
}

GVector3 CShadowmapManager::NearestPoint(const CVertexListBody& points) const {
  const GMatrix& view = m_oView.m_pCamera->GetViewMatrix();
  float nearest = INFINITY;
  for (unsigned i = 0; i < points.GetSize(); ++i) {
    GVector3 v = points.GetVertex(i).GetTransformedPoint(view);
    // Points behind the eye are measured as if they lay in its plane, so depth behind the viewer
    // does not add to their distance.
    v.z = std::max(v.z, 0.0f);
    nearest = std::min(nearest, v.Length2());
  }
  GVector3 sum(0.0f, 0.0f, 0.0f);
  unsigned count = 0;
  for (unsigned i = 0; i < points.GetSize(); ++i) {
    GVector3 v = points.GetVertex(i).GetTransformedPoint(view);
    v.z = std::max(v.z, 0.0f);
    if (v.Length2() <= 1.01f * nearest) {
      sum += points.GetVertex(i);
      ++count;
    }
  }
  return count ? sum / static_cast<float>(count) : sum;
}

// Returns a perspective whose axis runs along Z of the space it is given, at right angles to the
// light. Its near distance n sets the strength: a small n magnifies what is close to the viewer
// strongly, a large one approaches no warp. The identity is returned when no usable n exists. The
// light volume and clipped view must be built first, and lightDir must have unit length.
GMatrix CShadowmapManager::LiSPSMWarp(const GMatrix& worldToLight, const GVector3& lightDir) const {
  const CAABoundingBox box = ShadowBoxOf(m_oLightVolume.GetVertices(), worldToLight);
  const GVector3 eyeWorld = NearestPoint(m_oClippedView);
  const GVector3 e = eyeWorld.GetTransformedPoint(worldToLight);
  const float minZ = box.GetInfVertex().z, maxZ = box.GetSupVertex().z;
  const float depth = std::fabs(maxZ - minZ);
  const GVector3 viewDir = m_oView.m_pCamera->GetWorldMatrix().GetZAxis().Normalized();
  float n = 0.0f;
  if (m_oConfig.m_oLiSPSM.m_bUseClosedForm) {
    // The clamp keeps rounding from making the square root's argument negative. Near distance 1,
    // depth 8 and a right angle between view and light give n = 1 + sqrt(1 * 9) = 4. When view and
    // light are almost parallel n stays 0, which ends in the identity.
    const float cosGamma = std::clamp(viewDir * lightDir, -1.0f, 1.0f);
    const float sinGamma = std::sqrt(1.0f - cosGamma * cosGamma);
    if (sinGamma >= 0.0001f) {
      const float zn = m_oView.m_oParams.m_fNear;
      n = (zn + std::sqrt(zn * (zn + depth * sinGamma))) / sinGamma;
    }
    n *= m_oConfig.m_oLiSPSM.m_fClosedFormFactor;
  } else {
    // The general form cuts the plane through the nearest point, facing along the view, with a
    // line on the front of the light volume. It then measures the view depth of that point and of
    // its counterpart on the back.
    GPlane plane(eyeWorld, viewDir);
    plane.Transform(worldToLight);
    GVector3 z0(0.0f, 0.0f, 0.0f);
    const GVector3 from(e.x, 0.0f, minZ);
    if (!plane.GetLineIntersection(z0, from, from + GVector3(0.0f, 1.0f, 0.0f))) z0 = GVector3(0.0f, 0.0f, 0.0f);
    GVector3 z1 = z0;
    z1.z = maxZ;
    GMatrix lightToWorld(IdentityFlag);
    worldToLight.GetInverse(lightToWorld);
    const GMatrix& view = m_oView.m_pCamera->GetViewMatrix();
    const float d0 = z0.GetTransformedPoint(lightToWorld).GetTransformedPoint(view).z;
    const float d1 = z1.GetTransformedPoint(lightToWorld).GetTransformedPoint(view).z;
    // Depths on opposite sides of the eye have no meaningful mean, so n stays 0 and the warp is
    // dropped. Otherwise depths 2 and 8 with near distance 1 give n = 4 + 1 = 5.
    if (!((d0 < 0.0f && d1 > 0.0f) || (d0 > 0.0f && d1 < 0.0f)))
      n = std::sqrt(std::fabs(d0 * d1)) + m_oView.m_oParams.m_fNear;
    n *= m_oConfig.m_oLiSPSM.m_fGeneralFactor;
  }
  if (!(n > 0.0f) || !std::isfinite(n)) return GMatrix(IdentityFlag);
  GMatrix translate(IdentityFlag);
  // Moves the nearest point onto the axis and the front of the volume to z = n, so the whole
  // volume lies before the warp's eye with w = z of at least n. For n = 4 and f = 12, z = 4 maps
  // to -1 and z = 12 to 1, while x and y shrink to a third at the back.
  translate.SetTranslation(GVector3(-e.x, -e.y, -(minZ - n)));
  const float f = n + depth;
  const GMatrix frustum(n, 0, 0, 0, 0, n, 0, 0, 0, 0, (f + n) / (f - n), 1, 0, 0, -2.0f * f * n / (f - n), 0);
  return translate * frustum;
}

void CShadowmapManager::Generate(CRenderDevice* device, const CCamera* viewCamera, const CObject3d* light,
                                 const SimpleConvexBody& sceneBody, const CObjects3dManager& objects) {
  // An early return leaves the map and matrix of the previous call in place.
  if (!device || !viewCamera || !light || !IsInitialized()) return;
  m_bGenerating = true;
  m_oView.m_pCamera = viewCamera;
  m_uLastCasterCount = 0;

  // The view volume, cut at the shadow distances.
  SFrustumParams params = viewCamera->GetFrustumParams();
  const bool perspective = viewCamera->GetProjectionType() == eCameraProj_Perspective;
  if (params.m_fNear < m_oConfig.m_fViewFrustumShadowNearDist) {
    if (perspective && params.m_fNear > 0.0f) {
      // A perspective's sides are given on its near plane, so they grow with it to keep the same
      // opening angles: moving near from 0.5 to 2 turns a side at 0.3 into 1.2. Orthographic sides
      // do not depend on depth.
      const float s = m_oConfig.m_fViewFrustumShadowNearDist / params.m_fNear;
      params.m_fLeft *= s;
      params.m_fRight *= s;
      params.m_fTop *= s;
      params.m_fBottom *= s;
    }
    params.m_fNear = m_oConfig.m_fViewFrustumShadowNearDist;
  }
  if (m_oConfig.m_fViewFrustumShadowFarDist < params.m_fFar) params.m_fFar = m_oConfig.m_fViewFrustumShadowFarDist;
  m_oView.m_oParams = params;
  GMatrix viewWorld = viewCamera->GetWorldMatrix();
  viewWorld.OrthonormalizeOnZ();
  if (perspective)
    m_oView.m_oFrustum.SetupPerspective(params, kShadowViewSpace);
  else
    m_oView.m_oFrustum.SetupOrthogonal(params, kShadowViewSpace);
  m_oView.m_oFrustum.TransformON(viewWorld);
  m_oView.m_oFrustum.Normalize();
  m_oView.m_oBody.Initialize(params, perspective);
  m_oView.m_oBody.Transform(viewWorld);

  // A member copy is used because the planes are normalised and the adaptive mode below may
  // replace the whole body.
  m_oSceneBody = sceneBody;
  m_oSceneBody.NormalizePlanes();

  // The light camera: the light's frame at the viewer, turned about the
  // light direction so the view direction projects onto its Y axis.
  GMatrix lightWorld = light->GetWorldMatrix();
  if (m_oConfig.m_eLightType == eLight_Directional) lightWorld.SetTranslation(viewWorld.GetTranslation());
  const GVector3 lightDir = lightWorld.GetZAxis().Normalized();
  const GVector3 viewDir = viewWorld.GetZAxis();
  if (m_oConfig.m_bLightCamAlignment) {
    GVector3 x = viewDir ^ lightDir;
    // The length of this cross product is the sine of the angle between the two directions. Below
    // about 1.8 degrees it gives no steady axis, so the light keeps its own frame.
    if (x.Length2() > 0.001f) {
      x.Normalize();
      lightWorld.SetXAxis(x);
      lightWorld.SetYAxis(lightDir ^ x);
    }
  }
  lightWorld.OrthonormalizeOnZ();
  m_pLightCamera->SetLocalMatrix(lightWorld);
  const GMatrix view = m_pLightCamera->GetViewMatrix();

  GMatrix projection(IdentityFlag);
  bool draw = false;
  // Other light types have no starting projection: their map stays clear.
  if (m_oConfig.m_eLightType == eLight_Directional && m_oView.m_oBody.IsValid()) {
    CAABoundingBox box;
    box.SetUnassigned();
    for (unsigned v = 0; v < m_oView.m_oBody.GetNumVertices(); ++v)
      box.SafeGrow(m_oView.m_oBody.GetVertex(v).GetTransformedPoint(view));
    const CGrowableArray<GVector3>& scenePoints = m_oSceneBody.GetVertices();
    // Only the near side is pulled towards the light, to include casters that stand outside the
    // view but throw shadows into it. Parallel light does not move shadows sideways, so the other
    // sides stay those of the view volume.
    GVector3 inf = box.GetInfVertex();
    for (unsigned i = 0; i < scenePoints.size(); ++i)
      inf.z = std::min(inf.z, scenePoints[i].GetTransformedPoint(view).z);
    box.SetInfVertex(inf);
    const GVector3& sup = box.GetSupVertex();
    m_pLightCamera->SetProjectionType(eCameraProj_Orthographic);
    m_pLightCamera->SetFrustumParams(SFrustumParams(-inf.x, -sup.x, sup.y, inf.y, inf.z, sup.z));

    CFrustum lightFrustum = m_pLightCamera->GetWorldFrustum();
    lightFrustum.Normalize();
    GatherShadowCasterCandidates(objects, lightFrustum, m_apCasters);

    // Replaces the caller's scene body by the world-aligned box around the casters' spheres; a
    // sphere at (10, 0, 5) with radius 2 adds (8, -2, 3) to (12, 2, 7). With no casters a point
    // box stands in, and the test below then skips the focusing.
    if (m_oConfig.m_bAdaptiveSceneVolume) {
      CAABoundingBox casters;
      casters.SetUnassigned();
      for (unsigned i = 0; i < m_apCasters.size(); ++i) {
        CBoundingSphere sphere;
        m_apCasters[i]->ComputeWorldBoundingSphere(sphere, false);
        const float r = sphere.GetRadius();
        casters.SafeGrow(sphere.GetCenter() - GVector3(r, r, r));
        casters.SafeGrow(sphere.GetCenter() + GVector3(r, r, r));
      }
      if (!casters.IsAssigned()) casters.Assign(GVector3(0, 0, 0), GVector3(0, 0, 0));
      m_oSceneBody.Assign(casters);
      m_oSceneBody.NormalizePlanes();
    }

    if (!m_apCasters.empty()) {
      m_oFocusBody = m_oView.m_oBody;
      // A cut that could not be made (a plane left touching a corner far
      // from the origin) leaves no trustworthy focus: the whole frustum
      // body is focused instead.
      if (!m_oFocusBody.Clip(m_oSceneBody)) {
        ReportClipFailure();
        m_oFocusBody = m_oView.m_oBody;
      }
      m_oLightVolume.Reset();
      if (m_oFocusBody.IsValid()) {
        const float extent = 1.2f * m_oFocusBody.GetAABB().GetMaxDimension();
        m_oLightVolume.BuildAndIncludeDirection(m_oFocusBody, -lightDir, m_oSceneBody, extent);
      }
      if (m_oLightVolume.GetSize() > 0) {
        // This second body only feeds m_oClippedView, the source of the nearest point and near
        // depth; the light volume is built from the first one.
        m_oFocusBody2 = m_oView.m_oBody;
        for (unsigned i = 0; i < m_oSceneBody.GetPlanes().size(); ++i)
          m_oFocusBody2.Clip(m_oSceneBody.GetPlanes()[i], true);
        m_oClippedView.Build(m_oFocusBody2, false);

        // The warp wants its axis on Z, so kToYUp takes (x, y, z) to (x, -z, y), which moves light
        // depth to -Y and the aligned view direction to Z. kFromYUp undoes it: (1, 2, 3) becomes
        // (1, -3, 2) and then (1, 2, 3) again. kDepthToUnit finally maps depth from [-1, 1] to [0,
        // 1].
        static const GMatrix kToYUp(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
        static const GMatrix kFromYUp(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
        static const GMatrix kDepthToUnit(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 1);
        projection = projection * kToYUp;

        GMatrix look(IdentityFlag);
        // With both options on, the light camera already puts the view direction on this Z axis.
        // Otherwise the direction is taken at the nearest point, its part along the light (y) is
        // dropped, and look turns the rest onto +Z. A view straight along the light leaves look as
        // the identity.
        if (!(m_oConfig.m_bLightCamAlignment && m_oConfig.m_bUseViewDirAsInterestDir) && m_oClippedView.GetSize()) {
          const GMatrix m = view * projection;
          const GVector3 e = NearestPoint(m_oClippedView);
          GVector3 d = (e + viewDir).GetTransformedPoint(m) - e.GetTransformedPoint(m);
          d.y = 0.0f;
          if (d.Length2() > 1e-12f) {
            d.Normalize();
            const GVector3 up(0.0f, 1.0f, 0.0f);
            const GVector3 x = (d ^ up).Normalized();
            const GVector3 y = (x ^ d).Normalized();
            look = GMatrix(x.x, y.x, d.x, 0, x.y, y.y, d.y, 0, x.z, y.z, d.z, 0, 0, 0, 0, 1);
          }
          projection = projection * look;
        }
        if (m_oConfig.m_eMode == eSHADOWMAPPINGMODE_LISPSM && m_oClippedView.GetSize()) {
          const GMatrix& viewOfCamera = viewCamera->GetViewMatrix();
          // The near distance moves up to the closest clipped point before the warp reads it; an
          // empty stretch in front of the viewer would otherwise make n smaller and the warp
          // stronger than needed.
          float z = INFINITY;
          for (unsigned i = 0; i < m_oClippedView.GetSize(); ++i)
            z = std::min(z, std::max(0.0f, m_oClippedView.GetVertex(i).GetTransformedPoint(viewOfCamera).z));
          SFrustumParams& p = m_oView.m_oParams;
          if (std::isfinite(z) && p.m_fNear * 1.01f < z) {
            if (perspective && p.m_fNear > 0.0f) {
              const float s = z / p.m_fNear;
              p.m_fLeft *= s;
              p.m_fRight *= s;
              p.m_fTop *= s;
              p.m_fBottom *= s;
            }
            p.m_fNear = z;
          }
          projection = projection * LiSPSMWarp(view * projection, lightDir);
        }
        // The turn was only for the warp. Without alignment it is undone afterwards, so the map
        // keeps the light's own orientation.
        if (!m_oConfig.m_bLightCamAlignment && !look.IsIdentity()) {
          GMatrix inverse;
          look.GetInverseON(inverse);
          projection = projection * inverse;
        }
        // Fit the light volume onto [-1, 1] on every axis.
        const CAABoundingBox fit = ShadowBoxOf(m_oLightVolume.GetVertices(), view * projection);
        const GVector3 lo = fit.GetInfVertex(), hi = fit.GetSupVertex(), size = hi - lo;
        if (fit.IsAssigned() && size.x > 1e-6f && size.y > 1e-6f && size.z > 1e-6f) {
          // Each axis is scaled by 2 / size and shifted by -(hi + lo) / size: a range of 2 to 6
          // gets 0.5 and -2, so 2 maps to -1 and 6 to 1. The size test above keeps flat volumes
          // from dividing by zero.
          const GMatrix f(2.0f / size.x, 0, 0, 0, 0, 2.0f / size.y, 0, 0, 0, 0, 2.0f / size.z, 0,
                          -(hi.x + lo.x) / size.x, -(hi.y + lo.y) / size.y, -(hi.z + lo.z) / size.z, 1);
          projection = projection * f * kFromYUp * kDepthToUnit;
          draw = ShadowMatrixFinite(view * projection);
        }
      }
    }
  }

  GMatrix biased = view;
  if (m_oConfig.m_bBiasing) {
    // Applied between view and projection, this pushes casters away from the light in light-space
    // units: z = 10 becomes 10 * 1 + 0.03 = 10.03 with the defaults. Lit surfaces then do not
    // shadow themselves.
    const GMatrix bias(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, m_oConfig.m_fSlopeScaledDepthBias, 0, 0, 0,
                       m_oConfig.m_fDepthBias, 1);
    biased = view * bias;
  }
  if (draw) {
    m_mLastProjection = projection;
    m_mWorldToSMap = biased * projection;
  } else {
    // Nothing to focus on: receivers must find no shadow rather than read
    // an unfitted map.
    m_apCasters.clear();
    m_mLastProjection = GMatrix(IdentityFlag);
    m_mWorldToSMap = DefaultWorldToSMapMatrix();
  }
  m_uLastCasterCount = m_apCasters.size();
  // Also runs when there is nothing to draw, so that old shadows are cleared. It passes
  // m_mWorldToSMap to the device, so the matrix must be set before this call.
  RenderShadowmap(device, biased, m_mLastProjection);
  // Receivers get the matrix without the bias. If they used the biased one as well, both depths
  // would shift alike and the offset would cancel out.
  if (draw && m_oConfig.m_bBiasing) m_mWorldToSMap = view * projection;

  // The casters and the view camera are borrowed from the caller, so no pointer to them is kept
  // past this call.
  m_apCasters.clear();
  m_oView.m_pCamera = nullptr;
  m_bGenerating = false;
}

void CShadowmapManager::RenderShadowmap(CRenderDevice* device, const GMatrix& view, const GMatrix& projection) {
  // Inside a caller's scene the pass uses it and leaves it open.
  const bool ownScene = !device->IsInScene();
  if (ownScene) device->BeginScene("shadow map");
  CRenderDeviceTargetContext targets(device);
  ITexture* colour[1] = {m_pColorTarget};
  targets.SetRenderTarget(colour, m_pColorTarget ? 1 : 0, m_pDepthTarget, 0);
  CRenderDeviceStateContext states(device);
  ShadowPassState(states, RS_ZENABLE, 1);
  ShadowPassState(states, RS_ZWRITEENABLE, 1);
  ShadowPassState(states, RS_ZFUNC, CMP_LESSEQUAL);
  ShadowPassState(states, RS_CULLMODE, static_cast<uint32_t>(m_oConfig.m_eCullMode));
  // Pixels with alpha below the threshold write neither colour nor depth, so cut-out materials
  // cast cut-out shadows.
  ShadowPassState(states, RS_ALPHATESTENABLE, 1);
  ShadowPassState(states, RS_ALPHAREF, m_oConfig.m_uAlphaThreshold);
  ShadowPassState(states, RS_ALPHAFUNC, CMP_GREATEREQUAL);
  ShadowPassState(states, RS_COLORWRITEENABLE, m_pColorTarget ? 1u : 0u);
  ShadowPassState(states, RS_ALPHABLENDENABLE, 0);
  m_pLightCamera->BeginCameraUpdate(device);
  const SScissorRect savedScissor = device->GetScissorRect();
  const unsigned width = m_pDepthTarget->GetWidth(0), height = m_pDepthTarget->GetHeight(0);
  device->SetScissorRect(0, 0, width, height);
  // Both the partial clears and the per-caster drawing depend on this test being on.
  ShadowPassState(states, RS_SCISSORTESTENABLE, 1);
  // The map is cleared where the last pass on these targets drew; the
  // rest still holds the clear's values.
  const unsigned clearFlags = m_pColorTarget ? 7u : 6u;
  std::vector<SScissorRect> drawn;
  // A known but empty list means the last pass drew nothing, so nothing is cleared at all. Depth
  // is cleared to 1, the far end, where it shadows nothing.
  if (!TakeDrawnArea(m_pDepthTarget, m_pColorTarget, drawn)) {
    device->ClearRenderTarget(clearFlags, GColor(0xFFFFFFFFu), 1.0f, 0);
  } else {
    for (const SScissorRect& r : drawn) {
      device->SetScissorRect(r);
      device->ClearRenderTarget(clearFlags, GColor(0xFFFFFFFFu), 1.0f, 0);
    }
    device->SetScissorRect(0, 0, width, height);
  }
  device->SetTransform(TRANSFORM_VIEW, view);
  device->SetTransform(TRANSFORM_PROJECTION, projection);
  device->SetWorldToShadowMapMatrix(m_mWorldToSMap);
  // Has to run before drawing, with the same biased matrix the casters are drawn with. Its
  // rectangles run parallel to m_apCasters and bound both the drawing here and the next pass's
  // clear.
  CasterRectangles(view * projection, width, height);
  if (!m_apCasters.empty()) {
    const uint32_t flags = m_oConfig.m_uRenderFlags;
    if (m_oRenderer.IsInitialized()) {
      m_oRenderer.SetAlphaThreshold(m_oConfig.m_uAlphaThreshold);
      m_oRenderer.Render(states, m_apCasters, m_pLightCamera, flags, m_aCasterRects.data());
    } else {
      for (unsigned i = 0; i < m_apCasters.size(); ++i) {
        device->SetScissorRect(m_aCasterRects[i]);
        struct Walk {
          static void Draw(const CObject3d* o, CRenderDeviceStateContext& c, const CCamera* cam, uint32_t f) {
            o->Render(c, cam, f);
            // The same flag bit makes CasterRectangles measure the caster without its children.
            // Both must agree, or children would be cut off at the scissor.
            if (f & 2) return;
            const CGrowableArray<CObject3d*>& children = o->GetChildren();
            for (unsigned k = 0; k < children.size(); ++k)
              if (children[k]) Draw(children[k], c, cam, f);
          }
        };
        Walk::Draw(m_apCasters[i], states, m_pLightCamera, flags);
      }
    }
  }
  // Noted after the last draw so that the write counts include this pass's own writes; counted
  // earlier, they would not match next time and the whole map would be cleared.
  PutDrawnArea(m_pDepthTarget, m_pColorTarget, m_aCasterRects);
  device->SetScissorRect(savedScissor);
  m_pLightCamera->EndCameraUpdate();
  states.CloseContext();
  device->Resolve(0x1001F);
  targets.CloseContext();
  if (ownScene) device->EndScene();
}

}  // namespace ORV

namespace ORV {

namespace {

// Grows a box by a node's world bounding sphere (half as large again, for
// what moves within it: skinned parts, steered and sprung children) seen
// through the matrix; false when that cannot bound it (a corner at or
// behind the light's eye, a sphere that is not finite).
bool GrowByNode(const CObject3d* node, const GMatrix& m, float& x0, float& y0, float& x1, float& y1) {
  CBoundingSphere sphere;
  node->ComputeWorldBoundingSphere(sphere, false);
  const GVector3 c = sphere.GetCenter();
  const float r = sphere.GetRadius() * 1.5f;
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(r) || r < 0.0f) return false;
  const CGrowableArray<CMesh*>* meshes = node->GetMeshArray();
  if (r == 0.0f && meshes && !meshes->empty()) return false;  // drawn, yet no bounds
  // The bits of k choose the corners of the cube around the sphere: k = 5 is +x, -y, +z. As long
  // as all eight have positive w, the projected cube, and the sphere in it, stays within their
  // bounds. Clip z is not needed for a rectangle.
  for (int k = 0; k < 8; ++k) {
    const float p[3] = {c.x + ((k & 1) ? r : -r), c.y + ((k & 2) ? r : -r), c.z + ((k & 4) ? r : -r)};
    const float cx = p[0] * m.m[0][0] + p[1] * m.m[1][0] + p[2] * m.m[2][0] + m.m[3][0];
    const float cy = p[0] * m.m[0][1] + p[1] * m.m[1][1] + p[2] * m.m[2][1] + m.m[3][1];
    const float cw = p[0] * m.m[0][3] + p[1] * m.m[1][3] + p[2] * m.m[2][3] + m.m[3][3];
    // Written as a negated comparison so that a NaN is refused too.
    if (!(cw > 1e-6f)) return false;
    const float x = cx / cw, y = cy / cw;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  return true;
}

// One node that cannot be bounded fails the whole hierarchy. The bounds may be partly grown by
// then, so the caller must discard them on false.
bool GrowByHierarchy(const CObject3d* node, const GMatrix& m, bool alone, float& x0, float& y0, float& x1, float& y1) {
  if (!GrowByNode(node, m, x0, y0, x1, y1)) return false;
  if (alone) return true;
  const CGrowableArray<CObject3d*>& children = node->GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i] && !GrowByHierarchy(children[i], m, false, x0, y0, x1, y1)) return false;
  return true;
}

}  // namespace

void CShadowmapManager::CasterRectangles(const GMatrix& worldToClip, unsigned width, unsigned height) {
  // Every caster starts with the whole map, which is what a null or unboundable one keeps when the
  // loop skips it.
  m_aCasterRects.assign(m_apCasters.size(), SScissorRect{0, 0, width, height});
  const bool alone = (m_oConfig.m_uRenderFlags & 2) != 0;
  for (unsigned i = 0; i < m_apCasters.size(); ++i) {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    if (!m_apCasters[i] || !GrowByHierarchy(m_apCasters[i], worldToClip, alone, x0, y0, x1, y1)) continue;
    // Clip space to the map's pixels (rows from the top), two pixels more
    // on each side for the rasteriser's rounding.
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    // On a map 1024 wide, x from -0.5 to 0.5 gives 256 - 2 = 254 and 768 + 2 = 770, a width of
    // 516. Rows count downwards, so the top comes from y1. A caster wholly off the map clamps to
    // zero width or height, and PutDrawnArea drops it.
    const float left = std::clamp(std::floor((x0 * 0.5f + 0.5f) * fw) - 2.0f, 0.0f, fw);
    const float right = std::clamp(std::ceil((x1 * 0.5f + 0.5f) * fw) + 2.0f, 0.0f, fw);
    const float top = std::clamp(std::floor((0.5f - y1 * 0.5f) * fh) - 2.0f, 0.0f, fh);
    const float bottom = std::clamp(std::ceil((0.5f - y0 * 0.5f) * fh) + 2.0f, 0.0f, fh);
    SScissorRect& r = m_aCasterRects[i];
    r.x = static_cast<uint32_t>(left);
    r.y = static_cast<uint32_t>(top);
    r.width = right > left ? static_cast<uint32_t>(right - left) : 0u;
    r.height = bottom > top ? static_cast<uint32_t>(bottom - top) : 0u;
  }
}

}  // namespace ORV
