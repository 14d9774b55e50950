#include "engine/scene/Object3d.h"

#include "orv/GArchive.h"
#include "orv/GMathInline.h"
#include "orv/ImageValues.h"
#include "orv/UserData.h"

#include <cmath>
#include <utility>

#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Frustum.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/PropertyCollection.h"
#include "orv/UserData.h"

namespace ORV {

CObject3d::CObject3d()
    : m_poUserData(nullptr),
      m_uiFlags(0),
      m_mLocal(IdentityFlag),
      m_mWorld(IdentityFlag),
      m_bWorldValid(true),
      m_fInvWorldScaleFactor(1.0f),
      m_poParent(nullptr),
      m_oLocalBoundingSphere(GVector3(0.0f, 0.0f, 0.0f), 0.0f) {}

CObject3d::CObject3d(const GMatrix& m) : CObject3d() {
  m_mLocal = m;
  m_mWorld = m;
}

CObject3d::CObject3d(GArchive& archive)
    : Object(archive), m_poUserData(nullptr), m_oId(archive), m_apoChildren(archive) {}

CObject3d::~CObject3d() {
  RemoveAllChildren();
  ReleaseAndClear(m_poUserData);
}

// Image (208 bytes): user data at 8 (counted), flags 12, local matrix 16,
// world cache 80 with its flag at 144, inverse scale 148, identifier 152,
// parent 176 (a back link, not counted), children 180 (counted), bounding
// sphere 192. An object listed among its own children is refused: it would
// hold itself alive.
unsigned CObject3d::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 208;
  const bool loading = archive.IsLoading();
  if (loading) {
    ReleaseAndClear(m_poUserData);
    for (CObject3d* child : m_apoChildren)
      if (child) child->Release();
    m_apoChildren.clear();
  }
  // The parent link is set again by the parent's walk of its children.
  CObject3d* parent = m_poParent;
  if (loading) m_poParent = nullptr;
  UserData* data = loading ? nullptr : dynamic_cast<UserData*>(m_poUserData);
  archive.Pointer(8, data);
  archive.Plain(12, m_uiFlags);
  SerializeValue(archive, 16, m_mLocal);
  SerializeValue(archive, 80, m_mWorld);
  archive.Plain(144, m_bWorldValid);
  archive.Plain(148, m_fInvWorldScaleFactor);
  archive.Member(152, m_oId);
  archive.Pointer(176, parent);
  archive.PointerArray(180, m_apoChildren);
  GVector3 centre = m_oLocalBoundingSphere.GetCenter();
  float radius = m_oLocalBoundingSphere.GetRadius();
  SerializeValue(archive, 192, centre);
  archive.Plain(204, radius);
  if (loading) {
    m_poUserData = data;
    if (data) data->AddRef();
    for (CObject3d*& child : m_apoChildren) {
      if (!child) continue;
      // One parent per object and no ancestor among the children: either
      // would make objects hold themselves alive.
      bool refused = child->m_poParent != nullptr && child->m_poParent != this;
      unsigned steps = 0;
      for (const CObject3d* up = this; up && !refused; up = up->m_poParent)
        refused = up == child || ++steps > 4096;
      if (refused) {
        child = nullptr;
        archive.FailWalk();
        continue;
      }
      child->m_poParent = this;
      child->AddRef();
    }
    m_oLocalBoundingSphere.SetCenter(centre);
    m_oLocalBoundingSphere.SetRadius(radius);
  }
  return 208;
}

void CObject3d::Render(const CRenderDeviceStateContext&, const CCamera*, uint32_t) const {}

void CObject3d::Update(float&, float&) {}

bool CObject3d::IntersectLine(SPickData&, uint32_t) const { return false; }

// The debug hooks prepare what a drawing would need inside a render-state
// scope of their own; the base draws nothing.
void CObject3d::ShowBoundingBox(CRenderDevice* device, uint32_t) const {
  if (!device || !(m_uiFlags & FLAG_SHOW_BOUNDING_BOX) || !GetLocalBoundingBox()) return;
  CRenderDeviceStateContext states(device);
  GetWorldMatrix();
  states.CloseContext();
}

void CObject3d::ShowBoundingSphere(CRenderDevice* device, uint32_t) const {
  if (!device || !(m_uiFlags & FLAG_SHOW_BOUNDING_SPHERE)) return;
  CRenderDeviceStateContext states(device);
  CBoundingSphere world;
  ComputeWorldBoundingSphere(world, false);
  states.CloseContext();
}

// ================================================================ hierarchy
bool CObject3d::IsAncestorOrSelf(const CObject3d* object) const {
  for (const CObject3d* o = this; o; o = o->m_poParent)
    if (o == object) return true;
  return false;
}

void CObject3d::InvalidateChild(CObject3d* child) {
  if (child->m_bWorldValid) child->ExecNotifyMatrixChanged();
}

void CObject3d::AddChild(CObject3d* child) {
  // A second parent would leave two owners that each believe they hold the
  // child, and an ancestor would close a loop that no walk comes out of.
  if (!child || child->m_poParent == this || IsAncestorOrSelf(child)) return;
  child->AddRef();
  if (child->m_poParent) child->m_poParent->RemoveChild(child);
  if (!m_apoChildren.push_back(child)) {
    child->Release();
    return;
  }
  child->m_poParent = this;
  InvalidateChild(child);
}

void CObject3d::AddChildInPosition(CObject3d* child) {
  if (!child || child->m_poParent == this || IsAncestorOrSelf(child)) return;
  // Where the child is in the world now (its local matrix for a root).
  const GMatrix world = child->GetWorldMatrix();
  AddChild(child);
  if (child->m_poParent != this) return;
  GMatrix inverse(IdentityFlag);
  GetWorldMatrix().GetInverse(inverse);
  child->m_mLocal = world * inverse;
  InvalidateChild(child);
}

bool CObject3d::RemoveChild(CObject3d* child) {
  for (unsigned i = 0; i < m_apoChildren.size(); ++i) {
    if (m_apoChildren[i] != child) continue;
    child->m_poParent = nullptr;
    InvalidateChild(child);
    m_apoChildren.erase(m_apoChildren.begin() + i);
    child->Release();
    return true;
  }
  return false;
}

bool CObject3d::RemoveChildInPosition(CObject3d* child) {
  if (!child) return false;
  child->AddRef();
  const bool removed = RemoveChild(child);
  if (removed) {
    child->m_mLocal = child->m_mLocal * GetWorldMatrix();
    InvalidateChild(child);
  }
  child->Release();
  return removed;
}

void CObject3d::RemoveAllChildren() {
  for (unsigned i = 0; i < m_apoChildren.size(); ++i) {
    CObject3d* child = m_apoChildren[i];
    m_apoChildren[i] = nullptr;
    if (!child) continue;
    child->m_poParent = nullptr;
    InvalidateChild(child);
    child->Release();
  }
  m_apoChildren.clear();
}

void CObject3d::RemoveAllChildrenInPosition() {
  const GMatrix& world = GetWorldMatrix();
  for (unsigned i = 0; i < m_apoChildren.size(); ++i) {
    CObject3d* child = m_apoChildren[i];
    child->m_mLocal = child->m_mLocal * world;
    InvalidateChild(child);
  }
  RemoveAllChildren();
}

// ================================================================ transform
void CObject3d::UpdateWorldMatrixCache() const {
  if (m_poParent) {
    // Every world refresh of a posed hierarchy comes through here: the
    // product goes into the cache without the temporaries of operator*.
    ORV::GMathMatrixMultiplyInto(m_mWorld, m_mLocal, m_poParent->GetWorldMatrix());
  } else {
    m_mWorld = m_mLocal;
  }
  m_bWorldValid = true;
}

void CObject3d::ExecNotifyMatrixChanged() {
  m_bWorldValid = false;
  // The walk goes depth first: asking for every child's flag and child
  // list at once lets the later children's memory arrive while the first
  // one's subtree is walked, instead of one wait after the other.
  for (unsigned i = 1; i < m_apoChildren.size(); ++i) {
    if (const CObject3d* child = m_apoChildren[i]) {
      __builtin_prefetch(&child->m_bWorldValid);
      __builtin_prefetch(&child->m_apoChildren);
    }
  }
  for (unsigned i = 0; i < m_apoChildren.size(); ++i) {
    CObject3d* child = m_apoChildren[i];
    if (child && child->m_bWorldValid) child->ExecNotifyMatrixChanged();
  }
  ProcessMatrixChanged();
}

void CObject3d::SetLocalMatrix(const GMatrix& m) {
  m_mLocal = m;
  NotifyMatrixChanged();
}

void CObject3d::Transform(const GMatrix& m) {
  m_mLocal = m_mLocal * m;
  NotifyMatrixChanged();
}

void CObject3d::InvTransform(const GMatrix& m) {
  GMatrix inverse(IdentityFlag);
  m.GetInverse(inverse);
  m_mLocal = m_mLocal * inverse;
  NotifyMatrixChanged();
}

void CObject3d::SetTranslation(const GVector3& v) {
  m_mLocal.SetTranslation(v);
  NotifyMatrixChanged();
}

void CObject3d::Translate(const GVector3& v) {
  m_mLocal.SetTranslation(m_mLocal.GetTranslation() + v);
  NotifyMatrixChanged();
}

void CObject3d::LookAt(const GVector3& eye, const GVector3& target, const GVector3& up) {
  m_mLocal.LookAt(eye, target, up);
  NotifyMatrixChanged();
}

void CObject3d::LookAt(const GVector3& eye, const CObject3d& target, const GVector3& up) {
  GVector3 point = target.GetWorldMatrix().GetTranslation();
  if (m_poParent) {
    GMatrix inverse(IdentityFlag);
    m_poParent->GetWorldMatrix().GetInverse(inverse);
    point.TransformPoint(inverse);
  }
  LookAt(eye, point, up);
}

void CObject3d::LookAtWorld(const GVector3& eye, const GVector3& target, const GVector3& up) {
  if (!m_poParent) {
    LookAt(eye, target, up);
    return;
  }
  GMatrix inverse(IdentityFlag);
  m_poParent->GetWorldMatrix().GetInverse(inverse);
  LookAt(eye.GetTransformedPoint(inverse), target.GetTransformedPoint(inverse), up.GetTransformedVect(inverse));
}

void CObject3d::LookAtWorld(const GVector3& eye, const CObject3d& target, const GVector3& up) {
  LookAtWorld(eye, target.GetWorldMatrix().GetTranslation(), up);
}

void CObject3d::SetWorldMatrix(const GMatrix& world) {
  if (m_poParent) {
    GMatrix inverse(IdentityFlag);
    m_poParent->GetWorldMatrix().GetInverse(inverse);
    m_mLocal = world * inverse;
  } else {
    m_mLocal = world;
  }
  NotifyMatrixChanged();
}

void CObject3d::RecomputeInvWorldScaleFactor() {
  GVector3 s(1.0f, 1.0f, 1.0f);
  GetWorldMatrix().GetSRT(&s, nullptr, nullptr);
  m_fInvWorldScaleFactor = std::pow(std::fabs(s.x * s.y * s.z), -0.3333333432674408f);
}

// ================================================================ user data
void CObject3d::SetUserData(Object* data) {
  if (data) data->AddRef();
  Object* old = m_poUserData;
  m_poUserData = data;
  if (old) old->Release();
}

bool GetObjPropertyByHash(const CObject3d& object, uint64_t hash, const GVariant*& out) {
  out = nullptr;
  // Only a property collection answers; other user data has no properties.
  const Object* data = object.GetUserData();
  if (!data || data->GetClassId() != ClassId::PropertyCollection) return false;
  const PropertyCollection* properties = static_cast<const PropertyCollection*>(data);
  const int index = properties->GetIndexByHash(hash);
  if (index < 0) return false;
  const PropertyCollection::Property* record = properties->FindByIndex(static_cast<unsigned>(index));
  if (!record) return false;
  out = &record->GetValue();
  return true;
}

bool GetObjPropertyByName(const CObject3d& object, const char* name, const GVariant*& out) {
  return GetObjPropertyByHash(object, PropertyCollection::GetHashByName(name), out);
}

// ================================================================ volumes
void CObject3d::ComputeWorldBoundingSphere(CBoundingSphere& out, bool centreOnly) const {
  out = m_oLocalBoundingSphere;
  const GMatrix& world = GetWorldMatrix();
  if (centreOnly)
    out.TransformCenter(world);
  else
    out.TransformGeneric(world);
}

bool CObject3d::IsVisible(const CFrustum& frustum) const {
  CBoundingSphere world;
  ComputeWorldBoundingSphere(world, true);
  return world.CalculateCollision(frustum) != CFrustum::OUTSIDE;
}

bool CObject3d::IsVisibleNormalized(const CFrustum& frustum) const {
  CBoundingSphere world;
  ComputeWorldBoundingSphere(world, true);
  return world.CalculateCollisionNormalized(frustum) != CFrustum::OUTSIDE;
}

void CObject3d::RecomputeBoundingVolumes(uint32_t flags) {
  const bool recurse = (flags & RECOMPUTE_NO_RECURSION) == 0;
  if (!(flags & RECOMPUTE_SPHERE)) {
    if (recurse)
      for (unsigned i = 0; i < m_apoChildren.size(); ++i) m_apoChildren[i]->RecomputeBoundingVolumes(flags);
    return;
  }
  if (m_apoChildren.empty()) {
    m_oLocalBoundingSphere.Assign(GVector3(0.0f, 0.0f, 0.0f), 0.0f);
    return;
  }
  // A child's sphere in this object's space: radius back to the child's own
  // units, then scaled and moved by the child's local matrix.
  auto childSphere = [recurse, flags](CObject3d* child) {
    if (recurse) child->RecomputeBoundingVolumes(flags);
    CBoundingSphere s = child->GetLocalBoundingSphere();
    s.InvScaleRadius(child->GetWorldMatrix());
    s.ScaleRadius(child->GetLocalMatrix());
    s.TransformCenter(child->GetLocalMatrix());
    return s;
  };
  m_oLocalBoundingSphere = childSphere(m_apoChildren[0]);
  if (m_apoChildren.size() == 1) return;
  m_oLocalBoundingSphere.InvScaleRadius(GetWorldMatrix());
  for (unsigned i = 1; i < m_apoChildren.size(); ++i) m_oLocalBoundingSphere.Grow(childSphere(m_apoChildren[i]));
  m_oLocalBoundingSphere.ScaleRadius(GetWorldMatrix());
}

// ================================================================ picking
bool CObject3d::AcceptPick(SPickData& pick, const SGeometryPick& hit, const CMesh* mesh) const {
  const GVector3 local = hit.m_vOrigin + hit.m_vDirection * hit.m_fT;
  const GVector3 world = local.GetTransformedPoint(GetWorldMatrix());
  const float distance = (world - pick.m_vOrigin).Length();
  // Strictly nearer: on equal distances the first object tested keeps it.
  if (!(distance < pick.m_fDistance)) return false;
  pick.m_fDistance = distance;
  pick.m_oTriangle = hit.m_oTriangle;
  pick.m_bBackFace = hit.m_bBackFace;
  pick.m_poMesh = mesh;
  pick.m_poObject = this;
  return true;
}

bool CObject3d::IntersectLineTriangles(SGeometryPick& pick, int type, const IVertexBuffer* vertices,
                                       const IIndexBuffer* indices, unsigned count, bool doubleSided) {
  if (type < 1 || type > 3 || !vertices) return false;
  const void* vdata = vertices->Lock(BUFFERLOCK_READONLY);
  const void* idata = indices ? indices->Lock(BUFFERLOCK_READONLY) : nullptr;
  const bool wide = indices && indices->GetIndexFormat() != IIndexBuffer::INDEXFORMAT_16;
  const unsigned vertexCount = vertices->GetNumElements();
  const unsigned indexCount = idata ? indices->GetNumIndices() : 0;
  pick.m_fT = 3.4028235e38f;
  bool hitAny = false;
  // Corner numbers outside the buffers end the walk: the count comes from
  // the caller, the buffers from data.
  auto corner = [&](unsigned n, GVector3& out) {
    unsigned v = n;
    if (indices) {
      if (!idata || n >= indexCount) return false;
      v = wide ? static_cast<const uint32_t*>(idata)[n] : static_cast<const uint16_t*>(idata)[n];
    }
    if (v >= vertexCount) return false;
    vertices->GetXYZ(v, out.x, out.y, out.z);
    return true;
  };
  if (vdata && (!indices || idata)) {
    for (unsigned i = 0; i < count; ++i) {
      unsigned n0, n1, n2;
      if (type == 1) {
        n0 = 3 * i, n1 = 3 * i + 1, n2 = 3 * i + 2;
      } else if (type == 2) {
        n0 = 0, n1 = i + 1, n2 = i + 2;
      } else {
        n0 = i, n1 = i + 1, n2 = i + 2;
        if (i & 1) std::swap(n1, n2);
      }
      GVector3 a, b, c;
      if (!corner(n0, a) || !corner(n1, b) || !corner(n2, c)) break;
      CTriangle tri(a, b, c);
      float t;
      bool back = false;
      bool hit = tri.GetLineIntersectionV(t, pick.m_vOrigin, pick.m_vDirection) && t >= 0.0f;
      if (!hit && doubleSided) {
        tri.Assign(a, c, b);
        hit = tri.GetLineIntersectionV(t, pick.m_vOrigin, pick.m_vDirection) && t >= 0.0f;
        back = hit;
      }
      if (hit && t < pick.m_fT) {
        pick.m_fT = t;
        pick.m_oTriangle = tri;
        pick.m_bBackFace = back;
        hitAny = true;
      }
    }
  }
  if (idata) indices->Unlock();
  if (vdata) vertices->Unlock();
  return hitAny;
}

// ================================================================ copy
void CObject3d::Instance(CObject3d& target) const {
  target.SetUserData(m_poUserData);
  const GMatrix& world = GetWorldMatrix();
  target.m_mLocal = world;
  target.m_mWorld = world;
  target.m_bWorldValid = true;
  target.m_fInvWorldScaleFactor = m_fInvWorldScaleFactor;
  target.m_uiFlags = m_uiFlags;
  target.m_oLocalBoundingSphere = m_oLocalBoundingSphere;
  target.m_oId = m_oId;  // name and hash; the target keeps its number
}

void CObject3d::Copy(CObject3d& target, CWorld*) const {
  // Only the scene-object part: a derived Instance would share what the
  // derived Copy is about to duplicate.
  CObject3d::Instance(target);
  if (!m_poUserData) return;
  target.SetUserData(nullptr);
  UserData* copy = CUserDataRegistry::Create(m_poUserData->GetClassId());
  if (!copy) return;
  target.m_poUserData = copy;  // the creation reference becomes the target's
  m_poUserData->Copy(*copy);
}

// ================================================================ archive
SerializeResult CObject3d::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  archive->SaveDynamic(m_poUserData, ClassId::Object, Archive::MostDerived(m_poUserData));
  stream << m_uiFlags << m_mLocal << m_mWorld << m_bWorldValid << m_fInvWorldScaleFactor;
  stream << static_cast<const CObjectId&>(m_oId);
  archive->SaveDynamic(m_poParent, ClassId::CObject3d, Archive::MostDerived(m_poParent));
  stream << static_cast<uint32_t>(m_apoChildren.size());
  for (unsigned i = 0; i < m_apoChildren.size() && stream.CanContinue(); ++i)
    archive->SaveDynamic(m_apoChildren[i], ClassId::CObject3d, Archive::MostDerived(m_apoChildren[i]));
  stream << m_oLocalBoundingSphere;
  return SerializeResult{ClassId::CObject3d, 0, nullptr};
}

SerializeResult CObject3d::Load(ArchiveStream& stream, unsigned int) {
  const SerializeResult result{ClassId::CObject3d, 0, nullptr};
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);

  void* part = nullptr;
  archive->LoadDynamic(&part, ClassId::Object);
  if (part) {
    // Only user data belongs here: a scene object in this place (this one,
    // say) would hold itself alive and never be freed.
    Object* data = static_cast<Object*>(part);
    if (!dynamic_cast<UserData*>(data)) {
      stream.SetError(eARCHIVE_BAD_RECORD);
      return result;
    }
    SetUserData(data);
  }

  stream >> m_uiFlags >> m_mLocal >> m_mWorld >> m_bWorldValid >> m_fInvWorldScaleFactor;
  stream >> static_cast<CObjectId&>(m_oId);
  m_oId.RenewUniqueId();

  // The parent link is rebuilt from the parents' child lists (a parent
  // adopts its children below), so a record can never leave this object
  // pointing at a parent that does not hold it.
  part = nullptr;
  archive->LoadDynamic(&part, ClassId::CObject3d);

  uint32_t count = 0;
  stream >> count;
  if (!stream.CanContinue() || !stream.CheckCount(count, 3)) return result;
  for (uint32_t i = 0; i < count && stream.CanContinue(); ++i) {
    part = nullptr;
    archive->LoadDynamic(&part, ClassId::CObject3d);
    CObject3d* child = static_cast<CObject3d*>(part);
    if (!child || !stream.CanContinue()) continue;
    // A child listed twice, held by another parent, or one that would close
    // a loop makes the record unusable.
    if (child->m_poParent || IsAncestorOrSelf(child)) {
      stream.SetError(eARCHIVE_BAD_RECORD);
      break;
    }
    child->AddRef();
    if (!m_apoChildren.push_back(child)) {
      child->Release();
      stream.SetError(eARCHIVE_LOAD_FAILED);
      break;
    }
    child->m_poParent = this;
  }
  if (!stream.CanContinue()) {
    RemoveAllChildren();
    return result;
  }
  stream >> m_oLocalBoundingSphere;
  return result;
}

}  // namespace ORV
