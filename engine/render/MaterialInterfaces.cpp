// Stream records of the material interfaces: each only its base's record,
// the heat-distortion interface also its settings.
#include "engine/render/MaterialInterfaces.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/ClassIds.h"

namespace ORV {

namespace {

// Base is named by the caller and Self is deduced. The cast selects the base part that LoadBase
// fills, while baseId says which class's record to read. Nothing here checks that Base and baseId
// agree, so each call must pass a matching pair. The result reports id, the interface itself, not
// the base.
template <class Base, class Self>
SerializeResult LoadInterfaceBase(Self* self, ArchiveStream& stream, uint32_t baseId, uint32_t id) {
  stream.GetOwner()->LoadBase(static_cast<Base*>(self), baseId);
  return {id, 0, nullptr};
}

// The const counterpart of LoadInterfaceBase; a class must pass the same base to both, or its
// saved record will not match what its load reads.
template <class Base, class Self>
SerializeResult SaveInterfaceBase(const Self* self, ArchiveStream& stream, uint32_t baseId, uint32_t id) {
  stream.GetOwner()->SaveBase(static_cast<const Base*>(self), baseId);
  return {id, 0, nullptr};
}

}  // namespace

SerializeResult IGenericMaterial::Load(ArchiveStream& s, unsigned) {
  return LoadInterfaceBase<CMaterial>(this, s, ClassId::CMaterial, ClassId::IGenericMaterial);
}
SerializeResult IGenericMaterial::Save(ArchiveStream& s) const {
  return SaveInterfaceBase<CMaterial>(this, s, ClassId::CMaterial, ClassId::IGenericMaterial);
}
// The base record is that of IGenericMaterial, whose own record wraps CMaterial's. Naming
// CMaterial here would drop one level and change the layout.
SerializeResult IGenericLightingMaterial::Load(ArchiveStream& s, unsigned) {
  return LoadInterfaceBase<IGenericMaterial>(this, s, ClassId::IGenericMaterial, ClassId::IGenericLightingMaterial);
}
SerializeResult IGenericLightingMaterial::Save(ArchiveStream& s) const {
  return SaveInterfaceBase<IGenericMaterial>(this, s, ClassId::IGenericMaterial, ClassId::IGenericLightingMaterial);
}
// Nests on IGenericMaterial, not on the lighting interface, so its record is as deep as the
// lighting one.
SerializeResult ISkinningLightingMaterial::Load(ArchiveStream& s, unsigned) {
  return LoadInterfaceBase<IGenericMaterial>(this, s, ClassId::IGenericMaterial, ClassId::ISkinningLightingMaterial);
}
SerializeResult ISkinningLightingMaterial::Save(ArchiveStream& s) const {
  return SaveInterfaceBase<IGenericMaterial>(this, s, ClassId::IGenericMaterial, ClassId::ISkinningLightingMaterial);
}
// This interface and the ones below sit directly on CMaterial's record, without the generic level.
SerializeResult ISphereEnvMaterial::Load(ArchiveStream& s, unsigned) {
  return LoadInterfaceBase<CMaterial>(this, s, ClassId::CMaterial, ClassId::ISphereEnvMaterial);
}
SerializeResult ISphereEnvMaterial::Save(ArchiveStream& s) const {
  return SaveInterfaceBase<CMaterial>(this, s, ClassId::CMaterial, ClassId::ISphereEnvMaterial);
}
SerializeResult IDualPassMaterial::Load(ArchiveStream& s, unsigned) {
  return LoadInterfaceBase<CMaterial>(this, s, ClassId::CMaterial, ClassId::IDualPassMaterial);
}
SerializeResult IDualPassMaterial::Save(ArchiveStream& s) const {
  return SaveInterfaceBase<CMaterial>(this, s, ClassId::CMaterial, ClassId::IDualPassMaterial);
}
SerializeResult IParticleMaterial::Load(ArchiveStream& s, unsigned) {
  return LoadInterfaceBase<CMaterial>(this, s, ClassId::CMaterial, ClassId::IParticleMaterial);
}
SerializeResult IParticleMaterial::Save(ArchiveStream& s) const {
  return SaveInterfaceBase<CMaterial>(this, s, ClassId::CMaterial, ClassId::IParticleMaterial);
}

// Does not use the helper, because nine settings follow the base record. The version is ignored,
// so every record is expected to hold them all.
SerializeResult IHeatDistorsionMaterial::Load(ArchiveStream& s, unsigned) {
  s.GetOwner()->LoadBase(static_cast<CMaterial*>(this), ClassId::CMaterial);
  s >> m_fStrength >> m_fSpeed >> m_fSlide >> m_fTimeScale >> m_fOffset >> m_vScale >> m_fFogMin >> m_fFogStrength >>
      m_oFogColor;
  return {ClassId::IHeatDistorsionMaterial, 0, nullptr};
}
SerializeResult IHeatDistorsionMaterial::Save(ArchiveStream& s) const {
  s.GetOwner()->SaveBase(static_cast<const CMaterial*>(this), ClassId::CMaterial);
  // The order must stay the same as in Load; swapping two floats would still load, but into the
  // wrong settings.
  s << m_fStrength << m_fSpeed << m_fSlide << m_fTimeScale << m_fOffset << m_vScale << m_fFogMin << m_fFogStrength
    << m_oFogColor;
  return {ClassId::IHeatDistorsionMaterial, 0, nullptr};
}

}  // namespace ORV
