/*
 * Deforms vertices on the CPU from a palette of bone matrices, and keeps, copies and archives the
 * tables that drive this. Skinning runs up to three passes over one locked target: one-bone
 * vertices are written, two-bone vertices are written as a weighted blend, and accumulated entries
 * then add further weighted influences. Each pass reads its own source buffer and trims its
 * entries to the sizes at hand. Load reads the tables in the order Save writes them, then checks
 * their ranges against the buffers and the bone count.
 */
#include "engine/anim/AnimateData.h"

#include <algorithm>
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
// Locked buffer memory is used as an array of SkinVertex, so padding in the struct would misplace
// every vertex after the first.
static_assert(sizeof(SkinVertex) == kSkinVertexBytes);

// M.p: the point through the upper 3x3 part plus the translation row (no
// division by w); M.n: the direction through the 3x3 part. Written out so
// the per-vertex loops stay free of calls.
inline void SkinTransform(const GMatrix& m, const SkinVertex& in, GVector3& p, GVector3& n) {
  // Vectors are rows here, with the translation in r[3]. Both a and b refer into the input, so p
  // and n must be other storage: p.x is written before a.x is read again for p.y.
  const float(&r)[4][4] = m.m;
  const GVector3& a = in.position;
  const GVector3& b = in.normal;
  p.x = a.x * r[0][0] + a.y * r[1][0] + a.z * r[2][0] + r[3][0];
  p.y = a.x * r[0][1] + a.y * r[1][1] + a.z * r[2][1] + r[3][1];
  p.z = a.x * r[0][2] + a.y * r[1][2] + a.z * r[2][2] + r[3][2];
  n.x = b.x * r[0][0] + b.y * r[1][0] + b.z * r[2][0];
  n.y = b.x * r[0][1] + b.y * r[1][1] + b.z * r[2][1];
  n.z = b.x * r[0][2] + b.y * r[1][2] + b.z * r[2][2];
}

// How many of count items from first fit below limit.
inline uint64_t SkinFit(uint64_t first, uint64_t count, uint64_t limit) {
  // Testing first against limit keeps the subtraction from wrapping. With first 10 and count 8, a
  // limit of 15 gives 5 and a limit of 10 gives 0.
  return first >= limit ? 0 : std::min(count, limit - first);
}

// A locked view of a 24-byte-vertex buffer; empty when the buffer is
// missing, has another vertex size or cannot be locked.
class SkinBufferView {
 public:
  SkinBufferView(const IVertexBuffer* buffer, eBUFFERLOCKMODE mode) : buffer_(buffer) {
    // The vertex size is tested before the lock, so a rejected buffer is not locked and the
    // destructor has nothing to undo.
    if (!buffer || buffer->GetElementSize() != kSkinVertexBytes) return;
    data_ = static_cast<SkinVertex*>(buffer->Lock(mode));
    if (data_) count_ = buffer->GetNumElements();
  }
  ~SkinBufferView() {
    if (data_) buffer_->Unlock();
  }
  // A copy would unlock the same buffer a second time.
  SkinBufferView(const SkinBufferView&) = delete;
  SkinBufferView& operator=(const SkinBufferView&) = delete;
  bool Valid() const { return data_ != nullptr; }
  unsigned Count() const { return count_; }
  // There is no bounds check; the caller keeps i below Count().
  SkinVertex& operator[](unsigned i) const { return data_[i]; }
  SkinVertex* Data() const { return data_; }

 private:
  // The view takes no reference, so the buffer has to outlive it.
  const IVertexBuffer* buffer_;
  SkinVertex* data_ = nullptr;
  unsigned count_ = 0;
};

// Makes a separate buffer of the same class, element count, vertex layout and pool, and hands its
// reference to the caller. The result is null for a null source, when no buffer can be created, or
// when the contents cannot be copied.
IVertexBuffer* SkinCopyBuffer(const IVertexBuffer* source) {
  if (!source) return nullptr;
  IVertexBuffer* copy = CVertexBufferManager::Create(source->GetClassId(), source->GetNumElements(),
                                                     source->GetVertexElements(), source->GetMemPool());
  if (copy && !source->Copy(*copy)) ReleaseAndClear(copy);
  return copy;
}

void SkinSetBuffer(IVertexBuffer*& slot, IVertexBuffer* buffer) {
  // The new reference is taken before the old one is dropped. If slot already holds this buffer
  // with its last reference, the other order would destroy it before it is stored again.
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
  // The buffer is shared with the caller through its reference count; Copy is what duplicates
  // buffers.
  SkinSetBuffer(m_pSK1, source);
}

void CAnimateData::SetTwoBoneEntries(const CGrowableArray<SK_TwoBone>& entries, IVertexBuffer* source,
                                     const CGrowableArray<float>& weights) {
  // The weights lie in pairs: source vertex s uses items 2 * s and 2 * s + 1. Lengths are not
  // compared here, as TransformSK2 trims to the shorter of buffer and weights.
  m_aTwoBone = entries;
  SkinSetBuffer(m_pSK2, source);
  m_afSK2Weights.clear();
  for (unsigned i = 0; i < weights.size(); ++i) m_afSK2Weights.push_back(weights[i]);
}

void CAnimateData::SetAccEntries(const CGrowableArray<SK_AccBone>& entries, IVertexBuffer* source,
                                 const CGrowableArray<float>& weights, const CGrowableArray<uint16_t>& targets) {
  // Weights and targets run parallel to the source buffer: item s of each belongs to source vertex
  // s.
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
  // False means the target itself could not be used. A pass whose own source is missing just
  // returns, and the result is still true.
  if (!out.Valid()) return false;
  SkinVertex* data = out.Data();
  TransformSK1(palette, data, out.Count());
  if (m_aTwoBone.size()) TransformSK2(palette, data, out.Count());
  // Adds to what the two-bone pass wrote, so it always comes after it.
  if (m_aAccBone.size()) TransformSKAcc(palette, data, out.Count());
  return true;
}

// Each pass clamps an entry to its buffers, the palette and the target
// once, so the vertex loops check nothing.
void CAnimateData::TransformSK1(const CGrowableArray<GMatrix>& palette, void* target, unsigned targetCount) const {
  SkinBufferView in(m_pSK1, BUFFERLOCK_READONLY);
  if (!in.Valid()) return;
  SkinVertex* out = static_cast<SkinVertex*>(target);
  // A one-bone vertex keeps its index from source to target, so a single limit covers both
  // buffers.
  const unsigned limit = std::min(in.Count(), targetCount);
  for (unsigned e = 0; e < m_aOneBone.size(); ++e) {
    const SK_OneBone& entry = m_aOneBone[e];
    // An entry whose bone the palette lacks is skipped, and its target vertices keep what they
    // held.
    if (entry.m_uBone >= palette.size()) continue;
    const GMatrix& m = palette[entry.m_uBone];
    // With first 4, count 10 and limit 8, end is 8 and four vertices are done. With first at or
    // past the limit, end equals first and the loop does not run.
    const unsigned end = entry.m_uFirst + unsigned(SkinFit(entry.m_uFirst, entry.m_uCount, limit));
    for (unsigned v = entry.m_uFirst; v < end; ++v) SkinTransform(m, in[v], out[v].position, out[v].normal);
  }
}

void CAnimateData::TransformSK2(const CGrowableArray<GMatrix>& palette, void* target, unsigned targetCount) const {
  SkinBufferView in(m_pSK2, BUFFERLOCK_READONLY);
  if (!in.Valid()) return;
  SkinVertex* out = static_cast<SkinVertex*>(target);
  // Without weights the pointer is null, but then sources and every count are 0, so it is not
  // read.
  const float* weights = m_afSK2Weights.size() ? &m_afSK2Weights[0] : nullptr;
  // Each vertex needs a full pair, so 7 weights serve 3 vertices.
  const unsigned sources = std::min(in.Count(), m_afSK2Weights.size() / 2);
  GVector3 p0, n0, p1, n1;
  for (unsigned e = 0; e < m_aTwoBone.size(); ++e) {
    const SK_TwoBone& entry = m_aTwoBone[e];
    if (entry.m_uBone0 >= palette.size() || entry.m_uBone1 >= palette.size()) continue;
    const GMatrix& m0 = palette[entry.m_uBone0];
    const GMatrix& m1 = palette[entry.m_uBone1];
    // Source and target ranges start at different places, so each is trimmed by itself and the
    // shorter one wins. After 100 one-bone vertices, an entry with source first 0 and target first
    // 100 puts source vertex k at 100 + k.
    const unsigned count = unsigned(std::min(SkinFit(entry.m_uSourceFirst, entry.m_uCount, sources),
                                             SkinFit(entry.m_uTargetFirst, entry.m_uCount, targetCount)));
    for (unsigned k = 0; k < count; ++k) {
      const unsigned s = entry.m_uSourceFirst + k, t = entry.m_uTargetFirst + k;
      const float w0 = weights[2 * s], w1 = weights[2 * s + 1];
      SkinTransform(m0, in[s], p0, n0);
      SkinTransform(m1, in[s], p1, n1);
      // This overwrites the target. Weights are used as stored: x values of 2 and 4 with weights
      // 0.75 and 0.25 give 2.5.
      out[t].position = p0 * w0 + p1 * w1;
      out[t].normal = n0 * w0 + n1 * w1;
    }
  }
}

void CAnimateData::TransformSKAcc(const CGrowableArray<GMatrix>& palette, void* target, unsigned targetCount) const {
  SkinBufferView in(m_pSKAcc, BUFFERLOCK_READONLY);
  if (!in.Valid()) return;
  SkinVertex* out = static_cast<SkinVertex*>(target);
  // A source vertex counts only if it has a vertex, a weight and a target, so the shortest of the
  // three sets the limit.
  const unsigned sources = std::min({in.Count(), m_afSKAccWeights.size(), m_auSKAccTargets.size()});
  GVector3 p, n;
  for (unsigned e = 0; e < m_aAccBone.size(); ++e) {
    const SK_AccBone& entry = m_aAccBone[e];
    if (entry.m_uBone >= palette.size()) continue;
    const GMatrix& m = palette[entry.m_uBone];
    const unsigned end = entry.m_uFirst + unsigned(SkinFit(entry.m_uFirst, entry.m_uCount, sources));
    for (unsigned s = entry.m_uFirst; s < end; ++s) {
      const unsigned t = m_auSKAccTargets[s];
      // Targets are scattered, so trimming the entry's range cannot bound them and each one is
      // tested here.
      if (t >= targetCount) continue;
      const float w = m_afSKAccWeights[s];
      SkinTransform(m, in[s], p, n);
      // Several source vertices may name the same target, each adding the share of one more bone.
      // Since this adds, the earlier passes must have written that target afresh for the current
      // pose, or the shares would pile up on old values.
      out[t].position += p * w;
      out[t].normal += n * w;
    }
  }
}

bool CAnimateData::Copy(CAnimateData& destination) const {
  // Without this test, copying onto itself would release the buffers before they are read.
  if (&destination == this) return true;
  destination.ReleaseBuffers();
  // The vertex buffers are duplicated, so the two objects can change theirs independently, unlike
  // the setters, which share the caller's buffer.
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
  // The mesh is shared as a plain pointer value and not duplicated as the buffers are.
  destination.m_pSourceMesh = m_pSourceMesh;
  return true;
}

// ---------------------------------------------------------------- archive

SerializeResult CAnimateData::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  // Each table is its element count followed by its fields one by one. This order is the record
  // format, so a change here needs the same change in Load. The source mesh pointer is not part of
  // the record.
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
  // Buffers from earlier use are dropped up front, before the new record is read.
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
  // The buffers arrive in locals and move into the members only once the whole record has been
  // read.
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
  // A stream that has already failed keeps its own error, and its partial data is not
  // range-checked.
  if (!stream.CanContinue()) return SerializeResult{ClassId::CAnimateData, 0, nullptr};
  // This has to wait until here, because the bone count it compares against is among the last
  // values in the record.
  if (const char* why = CheckLoaded()) {
    stream.SetError(eARCHIVE_BAD_RECORD);
    return SerializeResult{ClassId::CAnimateData, 2, why};
  }
  return SerializeResult{ClassId::CAnimateData, 0, nullptr};
}

// The target of a skinning pass holds the one-bone vertices, then the
// two-bone ones: every index a record gives is held to that layout.
const char* CAnimateData::CheckLoaded() const {
  // The result is null when everything fits, otherwise a fixed text naming the first problem.
  // Vertex size comes first because the passes treat the buffers as arrays of SkinVertex; a
  // missing buffer is allowed and counts as 0 vertices below.
  for (const IVertexBuffer* buffer : {m_pSK1, m_pSK2, m_pSKAcc})
    if (buffer && buffer->GetElementSize() != kSkinVertexBytes) return "Skinning buffer of the wrong vertex size.";
  const uint64_t one = m_pSK1 ? m_pSK1->GetNumElements() : 0;
  const uint64_t two = m_pSK2 ? m_pSK2->GetNumElements() : 0;
  const uint64_t acc = m_pSKAcc ? m_pSKAcc->GetNumElements() : 0;
  // With 100 one-bone and 40 two-bone vertices, valid target indices run from 0 to 139.
  // Accumulated vertices add no targets of their own.
  const uint64_t targets = one + two;
  for (unsigned i = 0; i < m_aOneBone.size(); ++i) {
    const SK_OneBone& e = m_aOneBone[i];
    // The sum is made in 64 bits, so a large first plus count cannot wrap to a small value that
    // passes. Bones are held to the stored count here; the palette is known only when skinning, so
    // the passes test against it again.
    if (e.m_uBone >= m_uBoneCount || uint64_t(e.m_uFirst) + e.m_uCount > one)
      return "One-bone entry outside its buffer or the bones.";
  }
  for (unsigned i = 0; i < m_aTwoBone.size(); ++i) {
    const SK_TwoBone& e = m_aTwoBone[i];
    // Weights are counted in pairs: source first 10 with count 5 needs at least 30 of them.
    if (e.m_uBone0 >= m_uBoneCount || e.m_uBone1 >= m_uBoneCount || uint64_t(e.m_uSourceFirst) + e.m_uCount > two ||
        2 * (uint64_t(e.m_uSourceFirst) + e.m_uCount) > m_afSK2Weights.size() ||
        uint64_t(e.m_uTargetFirst) + e.m_uCount > targets)
      return "Two-bone entry outside its buffers or the bones.";
  }
  for (unsigned i = 0; i < m_aAccBone.size(); ++i) {
    const SK_AccBone& e = m_aAccBone[i];
    const uint64_t end = uint64_t(e.m_uFirst) + e.m_uCount;
    if (e.m_uBone >= m_uBoneCount || end > acc || end > m_afSKAccWeights.size() || end > m_auSKAccTargets.size())
      return "Accumulated entry outside its buffers or the bones.";
    // The range test above must come first: it keeps s inside the target list, and end small
    // enough for an unsigned s to reach.
    for (unsigned s = e.m_uFirst; s < end; ++s)
      if (m_auSKAccTargets[s] >= targets) return "Accumulated target past the skinned vertices.";
  }
  return nullptr;
}

}  // namespace ORV
