#include "engine/anim/AnimateData.h"

#include <cstring>

#include "engine/render/VertexBuffer.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/ArchiveEncodings.h"
#include "orv/GMathLib.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

constexpr unsigned kSkinVertexBytes = 24;

struct SkinVertex {
  GVector3 position;
  GVector3 normal;
};
static_assert(sizeof(SkinVertex) == kSkinVertexBytes);

// M.p: the point through the upper 3x3 part plus the translation row (no
// division by w); M.n: the direction through the 3x3 part.
inline void SkinTransform(const GMatrix& m, const SkinVertex& in, GVector3& p, GVector3& n) {
  GMathVec3TransformNormal(p, in.position, m);
  p += m.GetTranslation();
  GMathVec3TransformNormal(n, in.normal, m);
}

// A locked view of a 24-byte-vertex buffer; empty when the buffer is
// missing, has another vertex size or cannot be locked.
class SkinBufferView {
 public:
  SkinBufferView(const IVertexBuffer* buffer, eBUFFERLOCKMODE mode) : buffer_(buffer) {
    if (!buffer || buffer->GetElementSize() != kSkinVertexBytes) return;
    data_ = static_cast<SkinVertex*>(buffer->Lock(mode));
    if (data_) count_ = buffer->GetNumElements();
  }
  ~SkinBufferView() {
    if (data_) buffer_->Unlock();
  }
  SkinBufferView(const SkinBufferView&) = delete;
  SkinBufferView& operator=(const SkinBufferView&) = delete;
  bool Valid() const { return data_ != nullptr; }
  unsigned Count() const { return count_; }
  SkinVertex& operator[](unsigned i) const { return data_[i]; }

 private:
  const IVertexBuffer* buffer_;
  SkinVertex* data_ = nullptr;
  unsigned count_ = 0;
};

IVertexBuffer* SkinCopyBuffer(const IVertexBuffer* source) {
  if (!source) return nullptr;
  IVertexBuffer* copy = CVertexBufferManager::Create(source->GetClassId(), source->GetNumElements(),
                                                     source->GetVertexElements(), source->GetMemPool());
  if (copy && !source->Copy(*copy)) ReleaseAndClear(copy);
  return copy;
}

void SkinSetBuffer(IVertexBuffer*& slot, IVertexBuffer* buffer) {
  if (buffer) buffer->AddRef();
  if (slot) slot->Release();
  slot = buffer;
}

}  // namespace

CAnimateData::CAnimateData()
    : m_pSK1(nullptr), m_pSK2(nullptr), m_pSKAcc(nullptr), m_uBoneCount(0), m_uReserved(0), m_pSourceMesh(nullptr) {}

CAnimateData::~CAnimateData() { ReleaseBuffers(); }

Object* CAnimateData::Create() { return GMemNew<CAnimateData>(gmem, __FILE__, __LINE__, __func__); }

void CAnimateData::ReleaseBuffers() {
  ReleaseAndClear(m_pSK1);
  ReleaseAndClear(m_pSK2);
  ReleaseAndClear(m_pSKAcc);
}

void CAnimateData::SetOneBoneEntries(const CGrowableArray<SK_OneBone>& entries, IVertexBuffer* source) {
  m_aOneBone = entries;
  SkinSetBuffer(m_pSK1, source);
}

void CAnimateData::SetTwoBoneEntries(const CGrowableArray<SK_TwoBone>& entries, IVertexBuffer* source,
                                     const CGrowableArray<float>& weights) {
  m_aTwoBone = entries;
  SkinSetBuffer(m_pSK2, source);
  m_afSK2Weights.clear();
  for (unsigned i = 0; i < weights.size(); ++i) m_afSK2Weights.push_back(weights[i]);
}

void CAnimateData::SetAccEntries(const CGrowableArray<SK_AccBone>& entries, IVertexBuffer* source,
                                 const CGrowableArray<float>& weights, const CGrowableArray<uint16_t>& targets) {
  m_aAccBone = entries;
  SkinSetBuffer(m_pSKAcc, source);
  m_afSKAccWeights.clear();
  for (unsigned i = 0; i < weights.size(); ++i) m_afSKAccWeights.push_back(weights[i]);
  m_auSKAccTargets.clear();
  for (unsigned i = 0; i < targets.size(); ++i) m_auSKAccTargets.push_back(targets[i]);
}

// ---------------------------------------------------------------- skinning

bool CAnimateData::DoSoftwareSkinning(const CGrowableArray<GMatrix>& palette, IVertexBuffer& target) const {
  SkinBufferView out(&target, BUFFERLOCK_WRITE);
  if (!out.Valid()) return false;
  const unsigned bones = palette.size();
  GVector3 p, n;
  {
    SkinBufferView in(m_pSK1, BUFFERLOCK_READONLY);
    for (unsigned e = 0; in.Valid() && e < m_aOneBone.size(); ++e) {
      const SK_OneBone& entry = m_aOneBone[e];
      if (entry.m_uBone >= bones) continue;
      const GMatrix& m = palette[entry.m_uBone];
      for (uint64_t v = entry.m_uFirst; v < uint64_t(entry.m_uFirst) + entry.m_uCount; ++v) {
        if (v >= in.Count() || v >= out.Count()) break;
        SkinTransform(m, in[unsigned(v)], out[unsigned(v)].position, out[unsigned(v)].normal);
      }
    }
  }
  if (m_aTwoBone.size()) {
    SkinBufferView in(m_pSK2, BUFFERLOCK_READONLY);
    for (unsigned e = 0; in.Valid() && e < m_aTwoBone.size(); ++e) {
      const SK_TwoBone& entry = m_aTwoBone[e];
      if (entry.m_uBone0 >= bones || entry.m_uBone1 >= bones) continue;
      const GMatrix& m0 = palette[entry.m_uBone0];
      const GMatrix& m1 = palette[entry.m_uBone1];
      for (uint64_t k = 0; k < entry.m_uCount; ++k) {
        const uint64_t s = entry.m_uSourceFirst + k, t = entry.m_uTargetFirst + k;
        if (s >= in.Count() || t >= out.Count() || 2 * s + 1 >= m_afSK2Weights.size()) break;
        const float w0 = m_afSK2Weights[unsigned(2 * s)], w1 = m_afSK2Weights[unsigned(2 * s + 1)];
        GVector3 p1, n1;
        SkinTransform(m0, in[unsigned(s)], p, n);
        SkinTransform(m1, in[unsigned(s)], p1, n1);
        out[unsigned(t)].position = p * w0 + p1 * w1;
        out[unsigned(t)].normal = n * w0 + n1 * w1;
      }
    }
  }
  if (m_aAccBone.size()) {
    SkinBufferView in(m_pSKAcc, BUFFERLOCK_READONLY);
    for (unsigned e = 0; in.Valid() && e < m_aAccBone.size(); ++e) {
      const SK_AccBone& entry = m_aAccBone[e];
      if (entry.m_uBone >= bones) continue;
      const GMatrix& m = palette[entry.m_uBone];
      for (unsigned k = 0; k < entry.m_uCount; ++k) {
        const unsigned s = unsigned(entry.m_uFirst) + k;
        if (s >= in.Count() || s >= m_afSKAccWeights.size() || s >= m_auSKAccTargets.size()) break;
        const unsigned t = m_auSKAccTargets[s];
        if (t >= out.Count()) continue;
        const float w = m_afSKAccWeights[s];
        SkinTransform(m, in[s], p, n);
        out[t].position += p * w;
        out[t].normal += n * w;
      }
    }
  }
  return true;
}

bool CAnimateData::Copy(CAnimateData& destination) const {
  if (&destination == this) return true;
  destination.ReleaseBuffers();
  destination.m_pSK1 = SkinCopyBuffer(m_pSK1);
  destination.m_pSK2 = SkinCopyBuffer(m_pSK2);
  destination.m_pSKAcc = SkinCopyBuffer(m_pSKAcc);
  destination.m_aOneBone = m_aOneBone;
  destination.m_aTwoBone = m_aTwoBone;
  destination.m_aAccBone = m_aAccBone;
  destination.m_afSK2Weights = m_afSK2Weights;
  destination.m_afSKAccWeights = m_afSKAccWeights;
  destination.m_auSKAccTargets = m_auSKAccTargets;
  destination.m_uBoneCount = m_uBoneCount;
  destination.m_uReserved = m_uReserved;
  destination.m_pSourceMesh = m_pSourceMesh;
  return true;
}

// ---------------------------------------------------------------- archive

SerializeResult CAnimateData::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  stream << static_cast<uint32_t>(m_aOneBone.size());
  for (unsigned i = 0; i < m_aOneBone.size(); ++i) {
    const SK_OneBone& e = m_aOneBone[i];
    stream << e.m_uBone << e.m_uFirst << e.m_uCount << e.m_uSize;
  }
  stream << static_cast<uint32_t>(m_aTwoBone.size());
  for (unsigned i = 0; i < m_aTwoBone.size(); ++i) {
    const SK_TwoBone& e = m_aTwoBone[i];
    stream << e.m_uBone0 << e.m_uBone1 << e.m_uSourceFirst << e.m_uTargetFirst << e.m_uCount << e.m_uPositionSize
           << e.m_uWeightSize;
  }
  stream << static_cast<uint32_t>(m_aAccBone.size());
  for (unsigned i = 0; i < m_aAccBone.size(); ++i) {
    const SK_AccBone& e = m_aAccBone[i];
    stream << e.m_uBone << e.m_uFirst << e.m_uCount << e.m_uPositionSize << e.m_uWeightSize << e.m_uIndexSize;
  }
  archive->SaveObject(m_pSK1, ClassId::IVertexBuffer);
  archive->SaveObject(m_pSK2, ClassId::IVertexBuffer);
  stream << m_afSK2Weights;
  archive->SaveObject(m_pSKAcc, ClassId::IVertexBuffer);
  stream << m_afSKAccWeights << m_auSKAccTargets << m_uBoneCount << m_uReserved;
  return SerializeResult{ClassId::CAnimateData, 0, nullptr};
}

SerializeResult CAnimateData::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  ReleaseBuffers();
  ArchiveDetail::ReadCounted(stream, m_aOneBone, 12, [&stream](SK_OneBone& e) {
    stream >> e.m_uBone >> e.m_uFirst >> e.m_uCount >> e.m_uSize;
  });
  ArchiveDetail::ReadCounted(stream, m_aTwoBone, 16, [&stream](SK_TwoBone& e) {
    stream >> e.m_uBone0 >> e.m_uBone1 >> e.m_uSourceFirst >> e.m_uTargetFirst >> e.m_uCount >> e.m_uPositionSize >>
        e.m_uWeightSize;
  });
  ArchiveDetail::ReadCounted(stream, m_aAccBone, 12, [&stream](SK_AccBone& e) {
    stream >> e.m_uBone >> e.m_uFirst >> e.m_uCount >> e.m_uPositionSize >> e.m_uWeightSize >> e.m_uIndexSize;
  });
  IVertexBuffer* sk1 = nullptr;
  IVertexBuffer* sk2 = nullptr;
  IVertexBuffer* acc = nullptr;
  archive->LoadObject(sk1, ClassId::IVertexBuffer);
  archive->LoadObject(sk2, ClassId::IVertexBuffer);
  stream >> m_afSK2Weights;
  archive->LoadObject(acc, ClassId::IVertexBuffer);
  stream >> m_afSKAccWeights >> m_auSKAccTargets >> m_uBoneCount >> m_uReserved;
  SkinSetBuffer(m_pSK1, sk1);
  SkinSetBuffer(m_pSK2, sk2);
  SkinSetBuffer(m_pSKAcc, acc);
  return SerializeResult{ClassId::CAnimateData, 0, nullptr};
}

}  // namespace ORV
