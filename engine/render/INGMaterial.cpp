// The parameter-block material base: the block and resource slots laid out
// by the effect's parameter table, and their stream record.
#include "engine/render/INGMaterial.h"

#include <cstring>

#include "engine/render/MaterialColor.h"
#include "engine/render/Texture.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/ArchiveEncodings.h"
#include "orv/ClassIds.h"

namespace ORV {

// Keeps a material's values in one block of 32-bit words and its objects in a list of slots, both
// laid out by the effect's table in m_pParamsInfo. Accessors look an id up in the table to get a
// position, and ParamWords checks the range before the block is touched. Each filled slot owns one
// reference, as does the table pointer. Load drops the table, so lookups by id find nothing until
// one is set again; the CopyMatching methods carry values between different layouts by id, not by
// position.
const unsigned INGMaterial::INVALID_TECHNIQUE_INDEX = 0xFFFFFFFFu;

INGMaterial::INGMaterial(const char* name)
    : CMaterial(name, MATERIAL_PIPELINE_DEFAULT), m_pParamsInfo(nullptr), m_eCullMode(CULL_NONE) {}

INGMaterial::~INGMaterial() {
  // The list holds plain pointers, so clearing it alone would drop them without giving their
  // references back.
  ReleaseResources();
  m_aResources.clear();
  m_aParams.clear();
  ReleaseAndClear(m_pParamsInfo);
}

void INGMaterial::ReleaseResources() {
  for (const Object*& r : m_aResources) {
    const Object* object = r;
    // r refers to the slot itself; it is emptied before the release, so code run by that release
    // finds null there and not a dying object.
    r = nullptr;
    if (object) object->Release();
  }
}

// ================================================================ the block
float* INGMaterial::ParamWords(const CMaterialParamsInfo::Entry* entry, unsigned words) {
  // A negative position marks an entry that has no place in the block.
  if (!entry || entry->m_iPosition < 0) return nullptr;
  const unsigned at = static_cast<unsigned>(entry->m_iPosition);
  // Comparing with the space left avoids a sum that could wrap, and the first test keeps the
  // subtraction from going below zero. In a block of 10 words, 4 words at position 8 fail because
  // 4 > 2.
  if (at > m_aParams.size() || words > m_aParams.size() - at) return nullptr;
  return reinterpret_cast<float*>(m_aParams.data() + at);
}

const float* INGMaterial::ParamWords(const CMaterialParamsInfo::Entry* entry, unsigned words) const {
  // The cast only reuses the range check; nothing is written, and the result is const again.
  return const_cast<INGMaterial*>(this)->ParamWords(entry, words);
}

bool INGMaterial::SetFloatParam(eInternalMaterialParam id, float value) {
  // A missing table, an unknown id and a position outside the block all end as a null pointer
  // here, so one test covers them.
  float* words = ParamWords(m_pParamsInfo ? m_pParamsInfo->FindInternalParamInfo(id) : nullptr, 1);
  if (!words) return false;
  *words = value;
  return true;
}

float INGMaterial::GetFloatParam(eInternalMaterialParam id) const {
  const float* words = ParamWords(m_pParamsInfo ? m_pParamsInfo->FindInternalParamInfo(id) : nullptr, 1);
  // Zero also stands for a parameter that is absent; HasParam tells whether the table gives it a
  // place.
  return words ? *words : 0.0f;
}

bool INGMaterial::SetColorParam(eInternalMaterialParam id, const GColor& colour) {
  // A colour takes four words in a row, one float per channel, so all four must fit or nothing is
  // written.
  float* words = ParamWords(m_pParamsInfo ? m_pParamsInfo->FindInternalParamInfo(id) : nullptr, 4);
  if (!words) return false;
  MaterialColorToFloats(colour, words);
  return true;
}

GColor INGMaterial::GetColorParam(eInternalMaterialParam id) const {
  const float* words = ParamWords(m_pParamsInfo ? m_pParamsInfo->FindInternalParamInfo(id) : nullptr, 4);
  return words ? MaterialColorFromFloats(words) : GColor(0u);
}

// The second argument is ignored here and in the accessors below, and so is the result: an effect
// without the parameter makes the call do nothing.
void INGMaterial::SetAmbient(const GColor& colour, unsigned) { SetColorParam(IMP_v4MaterialAmbient, colour); }
void INGMaterial::SetDiffuse(const GColor& colour, unsigned) { SetColorParam(IMP_v4MaterialDiffuse, colour); }
void INGMaterial::SetSpecular(const GColor& colour, unsigned) { SetColorParam(IMP_v4MaterialSpecular, colour); }
void INGMaterial::SetSpecularPower(const float& power, unsigned) {
  SetFloatParam(IMP_IllumA_fMaterialSpecularPower, power);
}
GColor INGMaterial::GetAmbient(unsigned) const { return GetColorParam(IMP_v4MaterialAmbient); }
GColor INGMaterial::GetDiffuse(unsigned) const { return GetColorParam(IMP_v4MaterialDiffuse); }
GColor INGMaterial::GetSpecular(unsigned) const { return GetColorParam(IMP_v4MaterialSpecular); }
float INGMaterial::GetSpecularPower(unsigned) const { return GetFloatParam(IMP_IllumA_fMaterialSpecularPower); }
// Intensity goes to IMP_fMaterialSpecularPower, while SetSpecularPower writes
// IMP_IllumA_fMaterialSpecularPower. They are separate parameters despite the similar names.
void INGMaterial::SetSpecularIntensity(float value) { SetFloatParam(IMP_fMaterialSpecularPower, value); }
void INGMaterial::SetEnvReflectivity(float value) { SetFloatParam(IMP_fEnvMapReflectivity, value); }
float INGMaterial::GetSpecularIntensity() const { return GetFloatParam(IMP_fMaterialSpecularPower); }
float INGMaterial::GetEnvReflectivity() const { return GetFloatParam(IMP_fEnvMapReflectivity); }

// ================================================================ the table's view
bool INGMaterial::HasParam(eInternalMaterialParam id) const {
  const CMaterialParamsInfo::Entry* e = m_pParamsInfo ? m_pParamsInfo->FindInternalParamInfo(id) : nullptr;
  return e && e->m_iPosition != -1;
}

bool INGMaterial::HasParam(eExternalMaterialParam id) const {
  // Unlike the other two overloads, this one asks only whether the table lists the id, not whether
  // it has a position.
  return m_pParamsInfo && m_pParamsInfo->FindExternalParamInfo(id);
}

bool INGMaterial::HasResource(eMaterialResource id) const {
  const CMaterialParamsInfo::Entry* e = m_pParamsInfo ? m_pParamsInfo->FindResourceInfo(id) : nullptr;
  return e && e->m_iPosition != -1;
}

unsigned INGMaterial::GetHandle(eInternalMaterialParam id) const {
  const CMaterialParamsInfo::Entry* e = m_pParamsInfo ? m_pParamsInfo->FindInternalParamInfo(id) : nullptr;
  // A position of -1 turns into 0xFFFFFFFF, so an unplaced entry and an unknown id give the same
  // answer.
  return e ? static_cast<unsigned>(e->m_iPosition) : 0xFFFFFFFFu;
}

unsigned INGMaterial::GetHandle(eMaterialResource id) const {
  const CMaterialParamsInfo::Entry* e = m_pParamsInfo ? m_pParamsInfo->FindResourceInfo(id) : nullptr;
  return e ? static_cast<unsigned>(e->m_iPosition) : 0xFFFFFFFFu;
}

bool INGMaterial::SetResourceBySlot(unsigned slot, const Object* object) {
  if (slot >= m_aResources.size()) return false;
  // The new object is referenced before the old one is released. If both are the same object and
  // the slot held its last reference, the other order would destroy it.
  if (object) object->AddRef();
  const Object* old = m_aResources[slot];
  m_aResources[slot] = object;
  if (old) old->Release();
  return true;
}

bool INGMaterial::SetResource(eMaterialResource id, const Object* object) {
  const unsigned slot = GetHandle(id);
  return slot != 0xFFFFFFFFu && SetResourceBySlot(slot, object);
}

const Object* INGMaterial::GetResourceBySlot(unsigned slot) const {
  return slot < m_aResources.size() ? m_aResources[slot] : nullptr;
}

// An absent id gives 0xFFFFFFFF, which fails the slot range test and so comes back as null.
const Object* INGMaterial::GetResource(eMaterialResource id) const { return GetResourceBySlot(GetHandle(id)); }

void INGMaterial::SetTexture(const ITexture* texture, unsigned resourceId) {
  // The number is an eMaterialResource value, not a texture stage; one at or above MR_COUNT is
  // ignored.
  if (resourceId < MR_COUNT) SetResource(static_cast<eMaterialResource>(resourceId), texture);
}

const ITexture* INGMaterial::GetTexture(unsigned resourceId) const {
  if (resourceId >= MR_COUNT) return nullptr;
  // Slots loaded from an archive may hold objects of any class.
  return dynamic_cast<const ITexture*>(GetResource(static_cast<eMaterialResource>(resourceId)));
}

void INGMaterial::CopyMatchingParams(const CMaterialParamsInfo* table, const CGrowableArray<uint32_t>& block) {
  if (!m_pParamsInfo || !table) return;
  for (const CMaterialParamsInfo::Entry& mine : m_pParamsInfo->GetInternalParams()) {
    const CMaterialParamsInfo::Entry* theirs = table->FindInternalParamInfo(static_cast<eInternalMaterialParam>(mine.m_iId));
    if (!theirs || theirs->m_iPosition < 0 || mine.m_iPosition < 0) continue;
    // Sizes may differ between two versions of an effect: copy what both
    // blocks hold.
    const unsigned words = (mine.m_uSize + 3) / 4;
    const unsigned from = static_cast<unsigned>(theirs->m_iPosition), to = static_cast<unsigned>(mine.m_iPosition);
    // Past this test the two subtractions below can't wrap around.
    if (from > block.size() || to > m_aParams.size()) continue;
    // The byte size was rounded up to words, so 10 bytes make (10 + 3) / 4 = 3. The count is then
    // cut to what each block still holds: with 2 words left in the source, 2 are copied and the
    // third keeps its value.
    unsigned n = words;
    if (n > block.size() - from) n = block.size() - from;
    if (n > m_aParams.size() - to) n = m_aParams.size() - to;
    if (n) std::memcpy(m_aParams.data() + to, block.data() + from, n * 4);
  }
}

void INGMaterial::CopyMatchingResources(const CMaterialParamsInfo* table, const CGrowableArray<const Object*>& resources) {
  if (!m_pParamsInfo || !table) return;
  for (const CMaterialParamsInfo::Entry& mine : m_pParamsInfo->GetResources()) {
    const CMaterialParamsInfo::Entry* theirs = table->FindResourceInfo(static_cast<eMaterialResource>(mine.m_iId));
    if (!theirs || theirs->m_iPosition < 0 || static_cast<unsigned>(theirs->m_iPosition) >= resources.size()) continue;
    // An own position of -1 becomes a huge slot number, which SetResourceBySlot refuses. The slot
    // takes its own reference, so the source list keeps its objects, and a null in the source
    // empties the slot.
    SetResourceBySlot(static_cast<unsigned>(mine.m_iPosition), resources[static_cast<unsigned>(theirs->m_iPosition)]);
  }
}

void INGMaterial::CopyMatchingParams(const INGMaterial& other) { CopyMatchingParams(other.m_pParamsInfo, other.m_aParams); }

void INGMaterial::CopyMatchingResources(const INGMaterial& other) {
  CopyMatchingResources(other.m_pParamsInfo, other.m_aResources);
}

// Only the value block is saved; resources, cull mode and table are not part of a backup.
void INGMaterial::BackupInternalParameters(BackupData& backup) const { backup.m_aParams = m_aParams; }

void INGMaterial::RestoreInternalParameters(const BackupData& backup) {
  // Only a backup of the same layout goes back.
  if (backup.m_aParams.size() == m_aParams.size()) m_aParams = backup.m_aParams;
}

// ================================================================ copy and record
bool INGMaterial::Copy(CMaterial& targetMaterial) const {
  // Copying onto itself would null the slots in ReleaseResources before they are read, and so lose
  // every resource.
  if (&targetMaterial == this) return true;
  CMaterial::Copy(targetMaterial);
  auto* target = dynamic_cast<INGMaterial*>(&targetMaterial);
  // A target of another class has received the CMaterial part by now, and that counts as success.
  if (!target) return true;
  target->m_aParams = m_aParams;
  target->m_eCullMode = m_eCullMode;
  // References for the target are taken before its old ones go, since both materials may share an
  // object that would otherwise be destroyed in between.
  for (const Object* r : m_aResources)
    if (r) r->AddRef();
  target->ReleaseResources();
  target->m_aResources = m_aResources;
  // The same order protects a table that both materials share.
  if (m_pParamsInfo) m_pParamsInfo->AddRef();
  ReleaseAndClear(target->m_pParamsInfo);
  target->m_pParamsInfo = m_pParamsInfo;
  return true;
}

SerializeResult INGMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<CMaterial*>(this), ClassId::CMaterial);
  // The old references must go before the stream overwrites the list, because the pointers needed
  // to release them are lost after that.
  ReleaseResources();
  // The table is not in the record. The block and slots are loaded, but access by id fails until a
  // table is set again.
  ReleaseAndClear(m_pParamsInfo);
  stream >> m_aResources >> m_aParams >> m_eCullMode;
  // Each loaded slot takes its reference here, which ReleaseResources later gives back.
  for (const Object* r : m_aResources)
    if (r) r->AddRef();
  return {ClassId::INGMaterial, 0, nullptr};
}

SerializeResult INGMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const CMaterial*>(this), ClassId::CMaterial);
  // Load reads these three in the same order; the table they were laid out by is not written.
  stream << m_aResources << m_aParams << m_eCullMode;
  return {ClassId::INGMaterial, 0, nullptr};
}

}  // namespace ORV
