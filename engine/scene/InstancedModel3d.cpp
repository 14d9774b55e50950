/*
 * Shows one inner object at many places by moving that single object around: before an instance is
 * drawn or measured, its matrix goes into the inner object's local matrix, even from const
 * methods, so the last placement is state that its readers share. Edits to the instance list leave
 * the bounding volumes stale unless the caller asks for a recompute. Drawing and measuring mark
 * the model as visited, which stops a hierarchy that leads back to it. SetInnerModel, Copy and
 * Load each leave the model with one reference on its inner object, given back on replacement or
 * destruction.
 */
#include "engine/scene/InstancedModel3d.h"

#include "engine/scene/Objects3dManager.h"
#include "engine/scene/World.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

namespace {

// Draws the object and its whole hierarchy.
void RenderInstancedHierarchy(const CObject3d& object, const CRenderDeviceStateContext& context,
                              const CCamera* camera, uint32_t flags) {
  object.Render(context, camera, flags);
  const CGrowableArray<CObject3d*>& children = object.GetChildren();
  for (unsigned i = 0; i < children.size(); ++i)
    if (children[i]) RenderInstancedHierarchy(*children[i], context, camera, flags);
}

// Sends a sphere of radius 1 through ScaleRadius; the radius that comes out is the factor itself,
// found by the same rule the bounding spheres follow.
float InstancedLargestScale(const GMatrix& m) {
  CBoundingSphere unit(GVector3(0, 0, 0), 1.0f);
  unit.ScaleRadius(m);
  return unit.GetRadius();
}

// Marks a model as being visited for the scope.
class InstancedVisit {
 public:
  // The old flag is read into m_bEntered before the body sets it. A nested visit therefore finds
  // it set, reports false from Entered and leaves the clearing to the outer visit.
  explicit InstancedVisit(bool& flag) : m_rFlag(flag), m_bEntered(!flag) { m_rFlag = true; }
  ~InstancedVisit() {
    if (m_bEntered) m_rFlag = false;
  }
  InstancedVisit(const InstancedVisit&) = delete;
  InstancedVisit& operator=(const InstancedVisit&) = delete;
  bool Entered() const { return m_bEntered; }

 private:
  bool& m_rFlag;
  bool m_bEntered;
};

// Bytes of one stored instance: a matrix, a colour and a flag.
constexpr unsigned kInstancedRecordBytes = 16 * 4 + 4 + 1;

}  // namespace

CInstancedModel3d::CInstancedModel3d()
    : m_poInnerModel(nullptr), m_oLocalBox(GVector3(0, 0, 0), GVector3(0, 0, 0)) {}

CInstancedModel3d::~CInstancedModel3d() {
  if (m_poInnerModel) m_poInnerModel->Release();
}

CObject3d* CInstancedModel3d::Create() { return GMemNew<CInstancedModel3d>(gmem, __FILE__, __LINE__, __func__); }

CInstancedModel3d* CInstancedModel3d::CreateInstancedModel3d(CWorld* world, const CObject3d* object) {
  if (!object || object->IsChild()) return nullptr;
  auto* model = static_cast<CInstancedModel3d*>(CObjects3dManager::Create(ClassId::CInstancedModel3d));
  if (!model) return nullptr;
  CObject3d* inner = const_cast<CObject3d*>(object);
  // The instanced model's reference keeps the object alive when the world
  // lets it go.
  model->SetInnerModel(inner, true);
  if (world) {
    world->GetObjects3dManager().Add(model);
    world->GetObjects3dManager().RemoveHierarchy(inner);
  }
  // No instance exists yet, so the model draws nothing and its volumes have zero size until
  // AddInstance is called.
  return model;
}

// ---------------------------------------------------------------- instances

void CInstancedModel3d::SetInnerModel(CObject3d* model, bool recompute) {
  // The new reference is taken before the old one is released, so setting the model already held
  // cannot free it.
  if (model) model->AddRef();
  if (m_poInnerModel) m_poInnerModel->Release();
  m_poInnerModel = model;
  if (model) {
    SetIdFrom(*model);
    SetFlags(model->GetFlags(), model->GetFlags());
  }
  PrecalcMaterialLookup();
  if (recompute) RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
}

// A recompute walks the whole list. Adding 1000 instances with recompute on each walks 1 + 2 + ...
// + 1000 = 500500 entries; passing true only for the last walks 1000.
void CInstancedModel3d::AddInstance(const GMatrix& matrix, bool lightEnabled, const GColor& colour, bool recompute) {
  m_aInstances.push_back(SInstancedModel3dInstanceData{matrix, colour, lightEnabled});
  if (recompute) RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
}

void CInstancedModel3d::RemoveInstance(unsigned index, bool recompute) {
  // An index past the end is ignored here, while SetInstanceMatrix takes its index unchecked.
  if (index >= m_aInstances.size()) return;
  m_aInstances.erase(m_aInstances.begin() + index);
  if (recompute) RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
}

void CInstancedModel3d::SetInstanceMatrix(unsigned index, const GMatrix& matrix, bool recompute) {
  m_aInstances[index].m_mMatrix = matrix;
  if (recompute) RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
}

GMatrix CInstancedModel3d::InstanceMatrix(unsigned index) const {
  const GMatrix& local = GetLocalMatrix();
  // The identity test only saves a product. The model's own matrix is folded in here because the
  // inner model gets no transform from this object but the one PlaceInner writes.
  if (local == GMatrix::IDENTITY) return m_aInstances[index].m_mMatrix;
  return m_aInstances[index].m_mMatrix * local;
}

void CInstancedModel3d::PlaceInner(const GMatrix& m) const { m_poInnerModel->SetLocalMatrix(m); }

const CObject3d* CInstancedModel3d::GetInnerModel(unsigned instance) const {
  // The same object is returned for each index, so a later call moves what an earlier one
  // returned. With an index past the end it stays where it was last placed.
  if (m_poInnerModel && instance < m_aInstances.size()) PlaceInner(InstanceMatrix(instance));
  return m_poInnerModel;
}

bool CInstancedModel3d::operator==(const CInstancedModel3d& other) const {
  if (m_poInnerModel != other.m_poInnerModel || m_aInstances.size() != other.m_aInstances.size()) return false;
  for (unsigned i = 0; i < m_aInstances.size(); ++i)
    if (!(m_aInstances[i].m_mMatrix == other.m_aInstances[i].m_mMatrix)) return false;
  return true;
}

// ---------------------------------------------------------------- scene object

void CInstancedModel3d::Render(const CRenderDeviceStateContext& context, const CCamera* camera,
                               uint32_t flags) const {
  if (!m_poInnerModel || m_aInstances.size() == 0) return;
  InstancedVisit visit(m_bVisiting);
  // A nested call reached through the inner hierarchy draws nothing instead of recursing without
  // end.
  if (!visit.Entered()) return;
  for (unsigned i = 0; i < m_aInstances.size(); ++i) {
    PlaceInner(InstanceMatrix(i));
    RenderInstancedHierarchy(*m_poInnerModel, context, camera, flags);
  }
}

void CInstancedModel3d::RecomputeBoundingVolumes(uint32_t flags) {
  const bool wantSphere = (flags & RECOMPUTE_SPHERE) != 0;
  const bool wantBox = (flags & RECOMPUTE_BOX) != 0;
  InstancedVisit visit(m_bVisiting);
  if (!visit.Entered()) return;
  if (!m_poInnerModel || m_aInstances.size() == 0) {
    if (wantBox) m_oLocalBox.Assign(GVector3(0, 0, 0), GVector3(0, 0, 0));
    if (wantSphere) SetLocalBoundingSphere(CBoundingSphere(GVector3(0, 0, 0), 0.0f));
    return;
  }
  CObject3d& inner = *m_poInnerModel;
  // The inner model needs a placement before it is measured, because its sphere's radius carries
  // the scale of its world matrix.
  PlaceInner(InstanceMatrix(0));
  inner.RecomputeBoundingVolumes(flags);

  CAABoundingBox box;
  if (wantBox) {
    // The box starts as a single point, the centre of the placed inner sphere, so that Grow has
    // something to extend.
    CBoundingSphere start = inner.GetLocalBoundingSphere();
    start.TransformCenter(inner.GetLocalMatrix());
    box.Assign(start.GetCenter(), start.GetCenter());
  }
  // The inner sphere's radius back in its own units.
  CBoundingSphere own = inner.GetLocalBoundingSphere();
  CBoundingSphere sphere;
  if (wantSphere) {
    // Takes the placement's scale out again, so each instance can apply its own. An inner radius
    // of 2 measured under a scale of 3 reads 6; it goes back to 2 here, and an instance scaled by
    // 5 then gets 10.
    own.InvScaleRadius(inner.GetWorldMatrix());
    inner.SetLocalBoundingSphere(own);
    sphere = own;
    sphere.TransformGeneric(m_aInstances[0].m_mMatrix);
  }
  const CAABoundingBox* innerBox = inner.GetLocalBoundingBox();
  for (unsigned i = 0; i < m_aInstances.size(); ++i) {
    const GMatrix& m = m_aInstances[i].m_mMatrix;
    CBoundingSphere placed = own;
    placed.TransformGeneric(m);
    if (wantSphere) sphere.Grow(placed);
    if (wantBox) {
      if (innerBox && innerBox->IsAssigned()) {
        box.Grow(*innerBox, m);
      } else {
        // Without an inner box, the cube around the placed sphere stands in: centre (10, 0, 0) and
        // radius 2 give (8, -2, -2) to (12, 2, 2).
        const float r = placed.GetRadius();
        box.Grow(CAABoundingBox(placed.GetCenter() - GVector3(r, r, r), placed.GetCenter() + GVector3(r, r, r)));
      }
    }
  }
  const CGrowableArray<CObject3d*>& children = GetChildren();
  for (unsigned i = 0; i < children.size(); ++i) {
    CObject3d* child = children[i];
    if (!(flags & RECOMPUTE_NO_RECURSION)) child->RecomputeBoundingVolumes(flags);
    CBoundingSphere s = child->GetLocalBoundingSphere();
    // Children of this model are measured like instances: the stored radius loses the child's
    // world scale, then the child's local matrix brings the sphere into this model's space.
    s.InvScaleRadius(child->GetWorldMatrix());
    s.TransformGeneric(child->GetLocalMatrix());
    if (wantSphere) sphere.Grow(s);
    if (wantBox) {
      if (const CAABoundingBox* b = child->GetLocalBoundingBox(); b && b->IsAssigned()) {
        box.Grow(*b, child->GetLocalMatrix());
      } else {
        const float r = s.GetRadius();
        box.Grow(CAABoundingBox(s.GetCenter() - GVector3(r, r, r), s.GetCenter() + GVector3(r, r, r)));
      }
    }
  }
  if (wantBox) m_oLocalBox = box;
  if (wantSphere) {
    // So far the radius is in this model's units, but a stored sphere carries the world scale: 4
    // under a scale of 2.5 is stored as 10. The InvScaleRadius calls above undo exactly this.
    sphere.SetRadius(sphere.GetRadius() * InstancedLargestScale(GetWorldMatrix()));
    SetLocalBoundingSphere(sphere);
  }
}

bool CInstancedModel3d::IntersectLine(SPickData&, uint32_t) const {
  // Single instances are not picked; the inner model still visits each
  // place in turn, as callers that read it afterwards expect.
  if (m_poInnerModel)
    for (unsigned i = 0; i < m_aInstances.size(); ++i) PlaceInner(InstanceMatrix(i));
  return false;
}

void CInstancedModel3d::Instance(CObject3d& target) const {
  CInstancedModel3d* model = dynamic_cast<CInstancedModel3d*>(&target);
  if (!model || model == this) return;
  model->m_aInstances = m_aInstances;
  // Both models now share one inner object and move it in turn. The recompute waits until the base
  // part is set as well.
  model->SetInnerModel(m_poInnerModel, false);
  CObject3d::Instance(target);
  model->RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
}

void CInstancedModel3d::Copy(CObject3d& target, CWorld* world) const {
  CInstancedModel3d* model = dynamic_cast<CInstancedModel3d*>(&target);
  if (!model || model == this) return;
  model->m_aInstances = m_aInstances;
  if (m_poInnerModel) {
    // Unlike Instance, this gives the target an inner model of its own. One it already has is
    // copied into; only a missing one is created, and as creation can fail the pointer is tested
    // again before the copy.
    if (!model->m_poInnerModel) {
      model->m_poInnerModel = CObjects3dManager::Create(m_poInnerModel->GetClassId());
      model->PrecalcMaterialLookup();
    }
    if (model->m_poInnerModel) m_poInnerModel->Copy(*model->m_poInnerModel, world);
  } else {
    model->SetInnerModel(nullptr, false);
  }
  CObject3d::Copy(target, world);
  model->RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
}

// ---------------------------------------------------------------- archive

namespace {

void SaveInstancedLookup(ArchiveStream& stream, const CGrowableArray<uint32_t>& table) {
  stream << static_cast<uint32_t>(table.size());
  if (table.size()) stream << OutputStream::RawData{table.data(), table.size(), 4};
}

void LoadInstancedLookup(ArchiveStream& stream, CGrowableArray<uint32_t>& table) {
  table.clear();
  uint32_t count = 0;
  stream >> count;
  if (!stream.CheckCount(count, 4) || count == 0) return;
  if (!table.resize(count)) {
    stream.SetError(eARCHIVE_LOAD_FAILED);
    return;
  }
  stream >> InputStream::RawData{table.data(), count, 4};
}

}  // namespace

SerializeResult CInstancedModel3d::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const CObject3d*>(this), ClassId::CObject3d);
  archive->SaveObject(m_poInnerModel, ClassId::CObject3d);
  // Load reads in this same order. One instance takes 64 bytes of matrix, 4 of colour and 1 of
  // light flag, the 69 of kInstancedRecordBytes.
  stream << static_cast<uint32_t>(m_aInstances.size());
  for (unsigned i = 0; i < m_aInstances.size(); ++i) {
    const SInstancedModel3dInstanceData& d = m_aInstances[i];
    stream << d.m_mMatrix;
    stream << OutputStream::RawData{&d.m_oDiffuseColorMult.Get(), 1, 4};
    stream << static_cast<uint8_t>(d.m_bLightEnabled ? 1 : 0);
  }
  SaveInstancedLookup(stream, m_auMaterialLookup);
  SaveInstancedLookup(stream, m_auSecondLookup);
  stream << m_oLocalBox.GetInfVertex() << m_oLocalBox.GetSupVertex();
  return SerializeResult{ClassId::CInstancedModel3d, 0, nullptr};
}

SerializeResult CInstancedModel3d::Load(ArchiveStream& stream, unsigned int) {
  const SerializeResult ok{ClassId::CInstancedModel3d, 0, nullptr};
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<CObject3d*>(this), ClassId::CObject3d, Archive::eINTERFACE_BASE);
  CObject3d* inner = nullptr;
  archive->LoadObject(inner, ClassId::CObject3d);
  // An inner model that leads back here would keep both alive for ever.
  for (const CObject3d* at = inner; at;) {
    if (at == this) {
      inner = nullptr;
      break;
    }
    // Only an instanced model has a further link; an object of another class ends the walk.
    const CInstancedModel3d* next = dynamic_cast<const CInstancedModel3d*>(at);
    at = next ? next->m_poInnerModel : nullptr;
  }
  // SetInnerModel is not used, since it would take the id and flags from the inner model over
  // those of the loaded base part.
  if (inner) inner->AddRef();
  if (m_poInnerModel) m_poInnerModel->Release();
  m_poInnerModel = inner;
  m_aInstances.clear();
  uint32_t count = 0;
  stream >> count;
  if (!stream.CheckCount(count, kInstancedRecordBytes)) return ok;
  for (uint32_t i = 0; i < count && stream.CanContinue(); ++i) {
    SInstancedModel3dInstanceData d{GMatrix(IdentityFlag), GColor(0u), false};
    uint8_t light = 0;
    stream >> d.m_mMatrix;
    stream >> InputStream::RawData{&d.m_oDiffuseColorMult.Get(), 1, 4};
    stream >> light;
    d.m_bLightEnabled = light != 0;
    // Failures are told through the stream; the returned result is the same on every path.
    if (!m_aInstances.push_back(d)) stream.SetError(eARCHIVE_LOAD_FAILED);
  }
  LoadInstancedLookup(stream, m_auMaterialLookup);
  LoadInstancedLookup(stream, m_auSecondLookup);
  // Zeros keep the box defined when the corners cannot be read.
  GVector3 inf(0, 0, 0), sup(0, 0, 0);
  stream >> inf >> sup;
  m_oLocalBox.Assign(inf, sup);
  return ok;
}

}  // namespace ORV
