/*
 * Draws a world whose ground is cut into sectors, which act as a coarse filter ahead of a sphere
 * test per object. Sectorize or Load must fill the grid before Render can draw an object. The
 * sector sets name objects by their index in m_oObjects, so a change to that list, or a model
 * moved to another place, calls for new sets. Render merges the sets of the visible sectors into
 * m_oVisible and tests just the objects whose bit is set.
 */
#include "engine/scene/SectorizedWorld.h"

#include <cstdint>

#include "engine/scene/Camera.h"
#include "orv/Archive.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

template <class T>
void SectorizedSetState(CRenderDeviceStateContext& context, T state, uint32_t value) {
  // The state value travels inside the pointer argument itself, not behind it; going through
  // uintptr_t widens it to pointer size first.
  context.SetRenderState(state, reinterpret_cast<void*>(static_cast<uintptr_t>(value)), sizeof value);
}

}  // namespace

CSectorizedWorld::~CSectorizedWorld() {
  if (m_pSectorCamera) m_pSectorCamera->Release();
}

CWorld* CSectorizedWorld::Create() { return GMemNew<CSectorizedWorld>(gmem, __FILE__, __LINE__, __func__); }

eWorldResult CSectorizedWorld::Initialize() {
  const eWorldResult result = CWorld::Initialize();
  // Load creates this camera in the same way, so the null test keeps whichever came first. Failing
  // to create it overrides the base class's result.
  if (!m_pSectorCamera) m_pSectorCamera = static_cast<CCamera*>(CObjects3dManager::Create(ClassId::CCamera));
  return m_pSectorCamera ? result : eWorldResult_Failure;
}

eWorldResult CSectorizedWorld::Sectorize(float sectorWidth, float sectorHeight) {
  CBoundingSphere all(GVector3(0, 0, 0), 0.0f);
  for (unsigned i = 0; i < m_oObjects.GetSize(); ++i) {
    const CObject3d* object = m_oObjects.GetAt(i);
    if (!object) continue;
    // The centre is moved to world space before growing, since the spheres of different objects
    // can only be combined in one common space.
    GVector3 centre = object->GetLocalBoundingSphere().GetCenter();
    centre.TransformPoint(object->GetWorldMatrix());
    all.Grow(CBoundingSphere(centre, object->GetLocalBoundingSphere().GetRadius()));
  }
  const GVector3& c = all.GetCenter();
  const float r = all.GetRadius();
  // The grid is the square around the sphere: centre x 10, z 20 and radius 5 give left 5, top 25
  // and a size of 10 x 10.
  m_oGrid.Initialize(c.x - r, c.z + r, 2 * r, 2 * r, sectorWidth, sectorHeight);
  m_oGrid.Sectorize(m_oObjects);
  return eWorldResult_Success;
}

eWorldResult CSectorizedWorld::Render(CRenderDevice* device, float& time, float& elapsed) {
  if (!device) return eWorldResult_Success;
  // Without a camera nothing is drawn, yet the post-render callback still runs.
  if (!SnapshotCamera()) {
    CallPostRender(device, time, elapsed);
    return eWorldResult_Success;
  }
  if (m_pSectorCamera) m_pCurrentCamera->Copy(*m_pSectorCamera, nullptr);
  // The engine calls worlds outside a device scene: this one opens its own
  // then (and leaves a caller's scene open).
  const bool ownScene = !device->IsInScene();
  if (ownScene) device->BeginScene("CSectorizedWorld::Render");
  CRenderDeviceStateContext context(device);
  SectorizedSetState(context, RS_ZENABLE, 1);
  SectorizedSetState(context, RS_ZWRITEENABLE, 1);
  SectorizedSetState(context, RS_ZFUNC, CMP_LESSEQUAL);
  SectorizedSetState(context, RS_CULLMODE, CULL_CW);
  SectorizedSetState(context, RS_SRCBLEND, BLEND_SRCALPHA);
  SectorizedSetState(context, RS_DESTBLEND, BLEND_INVSRCALPHA);
  m_pTempCamera->BeginCameraUpdate(device);

  const unsigned n = m_oObjects.GetSize();
  // The array only grows, and Zero must follow because the grid ORs its sets into whatever is
  // already there.
  if (m_oVisible.size() < n / 8 + 1) m_oVisible.resize(n / 8 + 1);
  m_oVisible.Zero();
  // The frustum is read from the device after BeginCameraUpdate, so keep this order.
  const CFrustum frustum(device->GetFrustumWorld());
  m_oGrid.IsVisible(frustum, m_pCurrentCamera->GetTranslation(), m_oVisible);
  for (unsigned i = 0; i < n; ++i) {
    if (!m_oVisible.GetBit(i)) continue;
    const CObject3d* object = m_oObjects.GetAt(i);
    if (!object) continue;
    CBoundingSphere sphere;
    object->ComputeWorldBoundingSphere(sphere, true);
    // Objects that are not models sit in every sector, so for them this sphere test does the real
    // culling.
    if (sphere.CalculateCollisionNormalized(frustum) != CFrustum::OUTSIDE)
      object->Render(context, m_pCurrentCamera, 0);
  }
  m_pTempCamera->EndCameraUpdate();
  CallPostRender(device, time, elapsed);
  // The sector outlines are a debug aid without a switch in this build.
  (void)m_bShowSectors;
  // The state context closes before the scene ends, the reverse of the order in which they were
  // opened.
  context.CloseContext();
  if (ownScene) device->EndScene();
  return eWorldResult_Success;
}

// ---------------------------------------------------------------- archive

SerializeResult CSectorizedWorld::Save(ArchiveStream& stream) const {
  // The base record goes first because Load needs the object count to check the sector sets that
  // follow.
  stream.GetOwner()->SaveBaseInterface(static_cast<const CWorld*>(this), ClassId::CWorld);
  stream << m_oGrid.GetTopLeftX() << m_oGrid.GetTopLeftY() << m_oGrid.GetWidth() << m_oGrid.GetHeight();
  const CGrowableArray<CSector>& sectors = m_oGrid.GetSectorArray();
  stream << static_cast<uint32_t>(sectors.size());
  for (unsigned i = 0; i < sectors.size() && stream.CanContinue(); ++i) {
    const CSector& s = sectors[i];
    stream << s.GetTopLeftX() << s.GetTopLeftY() << s.GetWidth() << s.GetHeight() << s.GetObjects();
  }
  return SerializeResult{ClassId::CSectorizedWorld, 0, nullptr};
}

SerializeResult CSectorizedWorld::Load(ArchiveStream& stream, unsigned version) {
  // Version 1 records are empty.
  if (version < kRecordVersion) return SerializeResult{ClassId::CSectorizedWorld, 0, nullptr};
  stream.GetOwner()->LoadInterface(static_cast<CWorld*>(this), ClassId::CWorld, Archive::eINTERFACE_BASE);
  if (!m_pSectorCamera) m_pSectorCamera = static_cast<CCamera*>(CObjects3dManager::Create(ClassId::CCamera));
  // Taken after the base record is read; with 20 objects, a sector's set may hold at most 3 bytes.
  const unsigned objects = m_oObjects.GetSize();
  float l = 0, t = 0, w = 0, h = 0;
  uint32_t count = 0;
  stream >> l >> t >> w >> h >> count;
  // Sectors are collected in a local grid, so a record that fails partway leaves m_oGrid as it
  // was.
  CSectorGrid grid(l, t, w, h);
  // A sector is at least 20 bytes: its rectangle and a set count.
  if (stream.CanContinue() && stream.CheckCount(count, 20) &&
      !grid.GetSectorArray().reserve(stream.AllocationStep(count, sizeof(CSector))))
    stream.SetError(eARCHIVE_LOAD_FAILED);
  for (uint32_t i = 0; i < count && stream.CanContinue(); ++i) {
    float sl = 0, st = 0, sw = 0, sh = 0;
    stream >> sl >> st >> sw >> sh;
    CSector sector(sl, st, sw, sh);
    stream >> sector.GetObjects();
    if (!stream.CanContinue()) break;
    // A set may not reach past the object list.
    if (sector.GetObjects().size() > objects / 8 + 1) {
      stream.SetError(eARCHIVE_BAD_RECORD);
      break;
    }
    if (!grid.GetSectorArray().push_back(sector)) {
      stream.SetError(eARCHIVE_LOAD_FAILED);
      break;
    }
    // The stored copy has an empty set, so the set just read is assigned to the new last element.
    grid.GetSectorArray()[grid.GetSectorArray().size() - 1].GetObjects() = sector.GetObjects();
  }
  if (stream.CanContinue()) {
    m_oGrid = grid;
    // Copies carry rectangles only: the sets come across one by one.
    for (unsigned i = 0; i < grid.GetSectorArray().size(); ++i)
      m_oGrid.GetSectorArray()[i].GetObjects() = grid.GetSectorArray()[i].GetObjects();
  }
  return SerializeResult{ClassId::CSectorizedWorld, 0, nullptr};
}

}  // namespace ORV
