// Building software skinning data from a mesh. Vertices are grouped by the
// bone (one influence) or the pair of bones (the first two of several) that
// moves them; each group gets a run of slots of its own, starting on the
// alignment granule and never a single vertex long, and is cut into
// entries no longer than the batch limit. The third and fourth influences
// become accumulated entries that add onto the two-bone result. Everything
// is built aside; the data and the mesh change only when all of it worked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine/anim/AnimateData.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "orv/Object.h"

namespace ORV {

namespace {

constexpr uint64_t kNoLimit = 0xFFFFFFFFu;
// Vertex and bone numbers are 16-bit and 0xFFFF marks an empty group.
constexpr uint64_t kMaxSlots = 0xFFFFu;

struct BuildVertex {
  GVector3 position;
  GVector3 normal;
};
static_assert(sizeof(BuildVertex) == 24);

struct BuildInfluences {
  uint32_t bone[4];
  float weight[4];
  unsigned count;  // weights above 0
};

uint64_t RoundUp(uint64_t value, uint64_t granule) { return (value + granule - 1) / granule * granule; }
uint16_t Units(uint64_t count, uint64_t bytes, uint64_t alignment) {
  // Stored for every entry, used by nothing: kept in its 16 bits.
  return static_cast<uint16_t>(RoundUp(count * bytes, alignment) / alignment);
}

// Splits a group of n vertices into entry lengths of at most limit, never
// leaving a single vertex for the last one.
std::vector<uint64_t> CutGroup(uint64_t n, uint64_t limit) {
  std::vector<uint64_t> cuts;
  while (n > limit) {
    const uint64_t take = n - limit == 1 ? limit - 1 : limit;
    cuts.push_back(take);
    n -= take;
  }
  cuts.push_back(n);
  return cuts;
}

// One stream's element of the usage, read as floats or as integers.
class ElementReader {
 public:
  ElementReader(const IVertexBuffer* buffer, eDECLUSAGE usage) : buffer_(buffer), usage_(usage) {
    SVertexElement e{};
    buffer->FindVertexElement(&e, SVertexSemantic{static_cast<uint8_t>(usage), 0});
    // Integer kinds (signed and unsigned bytes, shorts, ints) come out as
    // integers; the packed colour gives fractions of 255.
    integer_ = e.type < DECLTYPE_BYTE1N;
    colour_ = e.type == DECLTYPE_D3DCOLOR;
  }
  void Floats(unsigned vertex, float out[4]) const {
    uint32_t raw[16] = {};
    if (integer_) {
      int32_t values[16] = {};
      buffer_->Get(usage_, 0, vertex, values);
      for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(values[i]);
      return;
    }
    buffer_->Get(usage_, 0, vertex, reinterpret_cast<float*>(raw));
    std::memcpy(out, raw, 4 * sizeof(float));
    if (colour_)
      for (int i = 0; i < 4; ++i) out[i] *= 255.0f;
  }

 private:
  const IVertexBuffer* buffer_;
  eDECLUSAGE usage_;
  bool integer_ = false;
  bool colour_ = false;
};

// Read locks on the distinct streams, released in the destructor.
class StreamLocks {
 public:
  ~StreamLocks() { Release(); }
  bool Lock(const IVertexBuffer* buffer) {
    if (std::find(locked_.begin(), locked_.end(), buffer) != locked_.end()) return true;
    if (!buffer->Lock(BUFFERLOCK_READONLY)) return false;
    locked_.push_back(buffer);
    return true;
  }
  void Release() {
    for (const IVertexBuffer* buffer : locked_) buffer->Unlock();
    locked_.clear();
  }

 private:
  std::vector<const IVertexBuffer*> locked_;
};

// A new buffer of the class holding the vertices; null when it cannot be
// made with 24-byte vertices or filled.
IVertexBuffer* MakeSkinBuffer(uint32_t classId, const std::vector<BuildVertex>& vertices) {
  static const SVertexElement kPositionNormal[] = {
      {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0}, kVertexElementEnd};
  IVertexBuffer* made =
      CVertexBufferManager::Create(classId, static_cast<unsigned>(vertices.size()), kPositionNormal, MEMPOOL_MANAGED);
  if (!made) return nullptr;
  void* data = made->GetElementSize() == sizeof(BuildVertex) ? made->Lock(BUFFERLOCK_WRITE) : nullptr;
  if (!data) {
    made->Release();
    return nullptr;
  }
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(BuildVertex));
  made->Unlock();
  return made;
}

}  // namespace

bool CAnimateData::InitFromMesh(CMesh& mesh, uint32_t classId, uint32_t batchLimit, uint32_t alignment) {
  // A limit under two vertices would cut forever, an alignment of 0 has no
  // granule: both are refused.
  if (alignment == 0) return false;
  const uint64_t a = alignment;
  const uint64_t b24 = a / std::gcd(a, uint64_t(24)), b8 = a / std::gcd(a, uint64_t(8)),
                 b2 = a / std::gcd(a, uint64_t(2));
  uint64_t limit = kNoLimit;
  if (batchLimit != 0xFFFFFFFFu) {
    limit = static_cast<uint32_t>(batchLimit / 24 - 1);  // below 24 bytes: wraps to no limit
    if (limit != kNoLimit) limit -= limit % b24;
  }
  if (limit < 2) return false;

  // ---- the four streams (the last holding each wins), read-locked
  const CGrowableArray<IVertexBuffer*>& streams = mesh.GetVertexBuffers();
  const IVertexBuffer *positions = nullptr, *normals = nullptr, *weights = nullptr, *indices = nullptr;
  for (unsigned s = 0; s < streams.size(); ++s) {
    const IVertexBuffer* b = streams[s];
    if (!b) continue;
    if (b->Has(DECLUSAGE_POSITION, 0)) positions = b;
    if (b->Has(DECLUSAGE_NORMAL, 0)) normals = b;
    if (b->Has(DECLUSAGE_BLENDWEIGHT, 0)) weights = b;
    if (b->Has(DECLUSAGE_BLENDINDICES, 0)) indices = b;
  }
  if (!positions || !normals || !weights || !indices) return false;
  const unsigned vertexCount = mesh.GetNumVertices();
  if (vertexCount == 0 || vertexCount > kMaxSlots) return false;
  for (const IVertexBuffer* b : {positions, normals, weights, indices})
    if (b->GetNumElements() < vertexCount) return false;
  StreamLocks locks;
  for (const IVertexBuffer* b : {positions, normals, weights, indices})
    if (!locks.Lock(b)) return false;

  std::vector<BuildVertex> bind(vertexCount);
  std::vector<BuildInfluences> influences(vertexCount);
  uint64_t highestBone = 0;
  {
    const ElementReader weightReader(weights, DECLUSAGE_BLENDWEIGHT);
    const ElementReader indexReader(indices, DECLUSAGE_BLENDINDICES);
    for (unsigned v = 0; v < vertexCount; ++v) {
      float f[16] = {};
      positions->Get(DECLUSAGE_POSITION, 0, v, f);
      bind[v].position = GVector3(f[0], f[1], f[2]);
      std::fill(std::begin(f), std::end(f), 0.0f);
      normals->Get(DECLUSAGE_NORMAL, 0, v, f);
      bind[v].normal = GVector3(f[0], f[1], f[2]);
      BuildInfluences& in = influences[v];
      float bones[4];
      weightReader.Floats(v, in.weight);
      indexReader.Floats(v, bones);
      // The influences with a weight above 0 move to the front in their
      // order, so the groups below always take real ones (for the usual
      // meshes, whose weights come first, nothing moves).
      BuildInfluences read = in;
      in.count = 0;
      for (int k = 0; k < 4; ++k) {
        // Mesh files are outside input: a bone number must be a 16-bit one.
        if (!(bones[k] >= 0.0f && bones[k] < float(kMaxSlots))) return false;
        read.bone[k] = static_cast<uint32_t>(std::lround(bones[k]));
        if (read.weight[k] > 0.0f) {
          in.bone[in.count] = read.bone[k];
          in.weight[in.count++] = read.weight[k];
          highestBone = std::max<uint64_t>(highestBone, read.bone[k]);
        }
      }
      for (unsigned k = in.count; k < 4; ++k) {
        in.bone[k] = read.bone[k];
        in.weight[k] = 0.0f;
      }
      // A vertex without influences is placed on its first bone, so every
      // vertex gets a slot.
      if (in.count == 0) highestBone = std::max<uint64_t>(highestBone, in.bone[0]);
    }
  }
  std::vector<uint64_t> newPosition(vertexCount, kMaxSlots);

  // ---- one bone: grouped by the bone of the one influence, in bone order
  CGrowableArray<SK_OneBone> oneEntries;
  std::vector<BuildVertex> sk1;
  {
    std::vector<std::pair<uint32_t, unsigned>> members;
    for (unsigned v = 0; v < vertexCount; ++v)
      if (influences[v].count <= 1) members.emplace_back(influences[v].bone[0], v);
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t i = 0; i < members.size();) {
      const uint32_t bone = members[i].first;
      const uint64_t first = RoundUp(sk1.size(), b24);
      if (first > kMaxSlots) return false;
      sk1.resize(first);
      for (; i < members.size() && members[i].first == bone; ++i) {
        newPosition[members[i].second] = sk1.size();
        sk1.push_back(bind[members[i].second]);
      }
      if (sk1.size() - first == 1) sk1.push_back(sk1.back());  // never a group of one
      uint64_t at = first;
      for (uint64_t n : CutGroup(sk1.size() - first, limit)) {
        if (at > kMaxSlots) return false;
        oneEntries.push_back(
            SK_OneBone{uint16_t(bone), uint16_t(at), uint32_t(n), uint32_t(RoundUp(n * 24, a) / a)});
        at += n;
      }
    }
    if (RoundUp(sk1.size(), b24) > kMaxSlots) return false;
    sk1.resize(RoundUp(sk1.size(), b24));
  }
  const uint64_t oneTotal = sk1.size();

  // ---- two bones: the first two influences, grouped by bone pair (lower
  // bone first). A pair of equal bones is a group of its own, so such
  // vertices still get a slot.
  CGrowableArray<SK_TwoBone> twoEntries;
  std::vector<BuildVertex> sk2;
  std::vector<float> sk2Weights;
  {
    struct Member {
      uint32_t b0, b1;
      float w0, w1;
      unsigned v;
    };
    std::vector<Member> members;
    for (unsigned v = 0; v < vertexCount; ++v) {
      const BuildInfluences& in = influences[v];
      if (in.count < 2) continue;
      Member m{in.bone[0], in.bone[1], in.weight[0], in.weight[1], v};
      if (m.b0 > m.b1) {
        std::swap(m.b0, m.b1);
        std::swap(m.w0, m.w1);
      }
      members.push_back(m);
    }
    std::stable_sort(members.begin(), members.end(), [](const Member& x, const Member& y) {
      return x.b0 != y.b0 ? x.b0 < y.b0 : x.b1 < y.b1;
    });
    for (size_t i = 0; i < members.size();) {
      const uint32_t b0 = members[i].b0, b1 = members[i].b1;
      const uint64_t first = RoundUp(sk2.size(), b8);
      if (first + oneTotal > kMaxSlots) return false;
      sk2.resize(first);
      sk2Weights.resize(2 * first);
      for (; i < members.size() && members[i].b0 == b0 && members[i].b1 == b1; ++i) {
        newPosition[members[i].v] = sk2.size() + oneTotal;
        sk2.push_back(bind[members[i].v]);
        sk2Weights.push_back(members[i].w0);
        sk2Weights.push_back(members[i].w1);
      }
      if (sk2.size() - first == 1) {
        sk2.push_back(sk2.back());
        sk2Weights.push_back(sk2Weights[sk2Weights.size() - 2]);
        sk2Weights.push_back(sk2Weights[sk2Weights.size() - 2]);
      }
      uint64_t at = first;
      for (uint64_t n : CutGroup(sk2.size() - first, limit)) {
        if (at + oneTotal > kMaxSlots) return false;
        twoEntries.push_back(SK_TwoBone{uint16_t(b0), uint16_t(b1), uint16_t(at), uint16_t(at + oneTotal),
                                        uint32_t(n), Units(n, 24, a), Units(n, 8, a)});
        at += n;
      }
    }
    if (!sk2.empty() && RoundUp(sk2.size(), b24) + oneTotal > kMaxSlots) return false;
    if (!sk2.empty()) sk2.resize(RoundUp(sk2.size(), b24));
    sk2Weights.resize(2 * sk2.size(), 0.0f);
  }
  const uint64_t newCount = oneTotal + sk2.size();
  if (newCount > kMaxSlots) return false;

  // ---- accumulated: every further influence with a weight above 0 (the
  // third and the fourth both), grouped by bone, added onto the two-bone
  // result of its vertex.
  CGrowableArray<SK_AccBone> accEntries;
  std::vector<BuildVertex> acc;
  std::vector<float> accWeights;
  std::vector<uint16_t> accTargets;
  {
    struct Member {
      uint32_t bone;
      float weight;
      unsigned v;
    };
    std::vector<Member> members;
    for (unsigned v = 0; v < vertexCount; ++v) {
      const BuildInfluences& in = influences[v];
      if (in.count < 2) continue;
      for (int k = 2; k < 4; ++k)
        if (in.weight[k] > 0.0f) members.push_back(Member{in.bone[k], in.weight[k], v});
    }
    std::stable_sort(members.begin(), members.end(), [](const Member& x, const Member& y) { return x.bone < y.bone; });
    for (size_t i = 0; i < members.size();) {
      const uint32_t bone = members[i].bone;
      const uint64_t first = RoundUp(acc.size(), b2);
      if (first > kMaxSlots) return false;
      acc.resize(first);
      accWeights.resize(first);
      accTargets.resize(first);
      for (; i < members.size() && members[i].bone == bone; ++i) {
        acc.push_back(bind[members[i].v]);
        accWeights.push_back(members[i].weight);
        accTargets.push_back(uint16_t(newPosition[members[i].v]));
      }
      if (acc.size() - first == 1) {  // padded with a vertex that adds nothing
        acc.push_back(BuildVertex{});
        accWeights.push_back(0.0f);
        accTargets.push_back(0);
      }
      uint64_t at = first;
      for (uint64_t n : CutGroup(acc.size() - first, limit)) {
        if (at + n > kMaxSlots) return false;
        accEntries.push_back(SK_AccBone{uint16_t(bone), uint16_t(at), uint16_t(n), Units(n, 24, a), Units(n, 4, a),
                                        Units(n, 2, a)});
        at += n;
      }
    }
  }

  // ---- the buffers, then the mesh's new order
  locks.Release();
  IVertexBuffer* made[3] = {
      sk1.empty() ? nullptr : MakeSkinBuffer(classId, sk1),
      sk2.empty() ? nullptr : MakeSkinBuffer(classId, sk2),
      acc.empty() ? nullptr : MakeSkinBuffer(classId, acc),
  };
  bool ok = (sk1.empty() || made[0]) && (sk2.empty() || made[1]) && (acc.empty() || made[2]);
  if (ok) {
    CGrowableArray<unsigned> order;
    ok = order.resize(vertexCount);
    for (unsigned v = 0; ok && v < vertexCount; ++v) order[v] = static_cast<unsigned>(newPosition[v]);
    ok = ok && mesh.ReorderVertices(order, static_cast<unsigned>(newCount));
  }
  if (!ok) {
    for (IVertexBuffer* b : made)
      if (b) b->Release();
    return false;
  }
  ReleaseBuffers();
  m_pSK1 = made[0];
  m_pSK2 = made[1];
  m_pSKAcc = made[2];
  m_aOneBone = oneEntries;
  m_aTwoBone = twoEntries;
  m_aAccBone = accEntries;
  m_afSK2Weights.clear();
  for (float w : sk2Weights) m_afSK2Weights.push_back(w);
  m_afSKAccWeights.clear();
  for (float w : accWeights) m_afSKAccWeights.push_back(w);
  m_auSKAccTargets.clear();
  for (uint16_t t : accTargets) m_auSKAccTargets.push_back(t);
  m_uBoneCount = static_cast<uint32_t>(highestBone + 1);
  m_pSourceMesh = &mesh;
  return true;
}

}  // namespace ORV
