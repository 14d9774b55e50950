// The material base: identity, configuration ids and its stream record.
#include "engine/render/Material.h"

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/ClassIds.h"

namespace ORV {

const unsigned CMaterial::INVALID_INDEX = 0xFFFFFFFFu;
unsigned CMaterial::s_uiCfgID = 0;

// The atomic add returns the value after the increment: the counter starts at 0, so the first
// caller gets 1, and two threads calling at once get different ids.
unsigned CMaterial::GetUnusedCfgID() { return __atomic_add_fetch(&s_uiCfgID, 1, __ATOMIC_SEQ_CST); }

// A null name is stored as an empty string, and the object draws its own configuration id even if
// Copy replaces it later.
CMaterial::CMaterial(const char* name, eMaterialPipeline pipeline)
    : m_ePipeline(pipeline), m_oId(TString<char>(name ? name : "")), m_uCfgID(GetUnusedCfgID()) {}

CMaterial::~CMaterial() {}

unsigned CMaterial::GetClassId() const { return ClassId::CMaterial; }

// The base ignores its arguments and accepts any buffer; a material with real vertex needs has to
// override this and the check below.
bool CMaterial::HasAnyRequiredVElem(const IVertexBuffer*, unsigned, unsigned) const { return true; }

bool CMaterial::HasAllRequiredVElem(const CGrowableArray<IVertexBuffer*>&, unsigned, unsigned) const { return true; }

bool CMaterial::Copy(CMaterial& target) const {
  target.m_ePipeline = m_ePipeline;
  target.m_oId = m_oId;
  // With source id 5 and target id 6, both end as 5, and 6 is not handed out again.
  target.m_uCfgID = m_uCfgID;
  return true;
}

eMaterialResult CMaterial::CreateFromFile(const TString<char>&, const TString<char>&) { return MATERIAL_FAILURE; }

void CMaterial::SetName(const TString<char>& name) { m_oId.SetName(name); }

void CMaterial::SetName(const char* name) { m_oId.SetName(TString<char>(name ? name : "")); }

SerializeResult CMaterial::Load(ArchiveStream& stream, unsigned) {
  stream.GetOwner()->LoadBase(static_cast<Object*>(this), ClassId::Object);
  // Reads in the order Save writes, so the two must change together.
  stream >> m_ePipeline >> m_oId;
  m_uCfgID = GetUnusedCfgID();
  return {ClassId::CMaterial, 0, nullptr};
}

SerializeResult CMaterial::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBase(static_cast<const Object*>(this), ClassId::Object);
  stream << m_ePipeline << m_oId;
  return {ClassId::CMaterial, 0, nullptr};
}

}  // namespace ORV
