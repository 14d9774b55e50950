// The memory-image walk of software skinning data (108 bytes): the object
// part, the one-bone, two-bone and extra-influence tables at 8, 20 and 32
// (12-, 16- and 12-byte entries), the one- and two-bone buffers at 44 and
// 48, the two-bone weights at 52, the extra-influence buffer at 64, its
// weights at 68 and target indices at 80 (16-bit), the bone count at 92
// and the reserved word at 96; the source mesh at 100 belongs to the
// process that built the data and loads null. Every buffer gains one
// reference; indices stay checked where they are used, as for a record.
#include "engine/anim/AnimateData.h"
#include "engine/render/VertexBuffer.h"
#include "orv/GArchive.h"

namespace ORV {

unsigned CAnimateData::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 108;
  const bool loading = archive.IsLoading();
  CAnimateData scratch;
  CAnimateData& into = loading ? scratch : *this;
  archive.Array(8, into.m_aOneBone, 12, [](GArchive& a, SK_OneBone& e) {
    a.Plain(0, e.m_uBone);
    a.Plain(2, e.m_uFirst);
    a.Plain(4, e.m_uCount);
    a.Plain(8, e.m_uSize);
  });
  archive.Array(20, into.m_aTwoBone, 16, [](GArchive& a, SK_TwoBone& e) {
    a.Plain(0, e.m_uBone0);
    a.Plain(2, e.m_uBone1);
    a.Plain(4, e.m_uSourceFirst);
    a.Plain(6, e.m_uTargetFirst);
    a.Plain(8, e.m_uCount);
    a.Plain(12, e.m_uPositionSize);
    a.Plain(14, e.m_uWeightSize);
  });
  archive.Array(32, into.m_aAccBone, 12, [](GArchive& a, SK_AccBone& e) {
    a.Plain(0, e.m_uBone);
    a.Plain(2, e.m_uFirst);
    a.Plain(4, e.m_uCount);
    a.Plain(6, e.m_uPositionSize);
    a.Plain(8, e.m_uWeightSize);
    a.Plain(10, e.m_uIndexSize);
  });
  IVertexBuffer* sk1 = loading ? nullptr : m_pSK1;
  IVertexBuffer* sk2 = loading ? nullptr : m_pSK2;
  IVertexBuffer* acc = loading ? nullptr : m_pSKAcc;
  archive.Pointer(44, sk1);
  archive.Pointer(48, sk2);
  archive.Array(52, into.m_afSK2Weights, 4, [](GArchive& a, float& w) { a.Plain(0, w); });
  archive.Pointer(64, acc);
  archive.Array(68, into.m_afSKAccWeights, 4, [](GArchive& a, float& w) { a.Plain(0, w); });
  archive.Array(80, into.m_auSKAccTargets, 2, [](GArchive& a, uint16_t& t) { a.Plain(0, t); });
  archive.Plain(92, into.m_uBoneCount);
  archive.Plain(96, into.m_uReserved);
  archive.Blank(100);
  if (!loading || archive.WalkFailed()) return 108;
  ReleaseBuffers();
  m_aOneBone.swap(scratch.m_aOneBone);
  m_aTwoBone.swap(scratch.m_aTwoBone);
  m_aAccBone.swap(scratch.m_aAccBone);
  m_afSK2Weights.swap(scratch.m_afSK2Weights);
  m_afSKAccWeights.swap(scratch.m_afSKAccWeights);
  m_auSKAccTargets.swap(scratch.m_auSKAccTargets);
  m_uBoneCount = scratch.m_uBoneCount;
  m_uReserved = scratch.m_uReserved;
  m_pSourceMesh = nullptr;
  for (IVertexBuffer* buffer : {sk1, sk2, acc})
    if (buffer) buffer->AddRef();
  m_pSK1 = sk1;
  m_pSK2 = sk2;
  m_pSKAcc = acc;
  return 108;
}

}  // namespace ORV
