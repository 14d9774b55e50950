// Mesh processing: vertex reordering, conversions between indexed and
// non-indexed geometry and to triangle lists, and the division of a mesh by
// a plane. Every operation builds its new buffers completely before it
// touches the mesh, so a failure (a buffer that cannot be made or locked,
// an index past the vertices) leaves the mesh as it was.
#include <meshoptimizer.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/VertexData.h"

namespace ORV {

namespace {

// The mesh's indices as 32-bit values; false when the buffer cannot be read.
bool MeshProcessingReadIndices(const IIndexBuffer& buffer, unsigned count, std::vector<uint32_t>& out) {
  // count sizes both the result and the copy, so it must not exceed what the buffer holds.
  const void* data = buffer.Lock(BUFFERLOCK_READONLY);
  if (!data) return false;
  out.resize(count);
  if (buffer.GetIndexFormat() == IIndexBuffer::INDEXFORMAT_16) {
    // Narrow indices are widened one by one, so callers can compare and renumber them without
    // regard to the stored format.
    const uint16_t* narrow = static_cast<const uint16_t*>(data);
    for (unsigned i = 0; i < count; ++i) out[i] = narrow[i];
  } else {
    std::memcpy(out.data(), data, sizeof(uint32_t) * count);
  }
  buffer.Unlock();
  return true;
}

// A new index buffer of the class holding values; null when it cannot be
// made or filled.
IIndexBuffer* MeshProcessingMakeIndices(unsigned classId, const std::vector<uint32_t>& values) {
  IIndexBuffer* made = CIndexBufferManager::Create(classId, static_cast<unsigned>(values.size()), MEMPOOL_MANAGED);
  if (!made) return nullptr;
  // An empty list is never locked or filled; the bare buffer is returned, so null means failure
  // and not "no indices".
  void* data = values.empty() ? nullptr : made->Lock(BUFFERLOCK_WRITE);
  if (!values.empty() && !data) {
    made->Release();
    return nullptr;
  }
  if (data) {
    const bool narrow = made->GetIndexFormat() == IIndexBuffer::INDEXFORMAT_16;
    for (size_t i = 0; i < values.size(); ++i) {
      // A 16-bit buffer cannot hold a value above 65535: 70000 would be cut to 4464 and name
      // another vertex. The whole buffer is given up instead, unlocked before its release.
      if (narrow && values[i] > 0xFFFFu) {
        made->Unlock();
        made->Release();
        return nullptr;
      }
      if (narrow)
        static_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(values[i]);
      else
        static_cast<uint32_t*>(data)[i] = values[i];
    }
    made->Unlock();
  }
  return made;
}

// New copies of every stream with count vertices, each filled by place
// (old vertex, new position) pairs: whole vertices are copied, so every
// component survives byte for byte. Positions no pair reaches are zero.
// Empty when a stream cannot be made or locked (nothing is left behind).
std::vector<IVertexBuffer*> MeshProcessingRebuildStreams(const CGrowableArray<IVertexBuffer*>& streams,
                                                         unsigned count,
                                                         const std::vector<std::pair<uint32_t, uint32_t>>& moves) {
  std::vector<IVertexBuffer*> made;
  bool ok = true;
  for (IVertexBuffer* old : streams) {
    // A null stream ends the rebuild as a failure. The copy takes the old stream's class and
    // element list, so its vertices have the same layout.
    IVertexBuffer* fresh =
        old ? CVertexBufferManager::Create(old->GetClassId(), count, old->GetVertexElements(), MEMPOOL_MANAGED) : nullptr;
    if (!fresh) {
      ok = false;
      break;
    }
    // Listed before it is filled, so that the clean-up at the end also releases a buffer whose
    // size, lock or copy fails.
    made.push_back(fresh);
    const unsigned size = old->GetElementSize();
    if (count == 0 || size == 0) continue;
    // The copy below uses one stride for both buffers, which is right only when their element
    // sizes agree.
    if (fresh->GetElementSize() != size) {
      ok = false;
      break;
    }
    uint8_t* to = static_cast<uint8_t*>(fresh->Lock(BUFFERLOCK_WRITE));
    const uint8_t* from = static_cast<const uint8_t*>(static_cast<const IVertexBuffer*>(old)->Lock(BUFFERLOCK_READONLY));
    if (to && from) {
      std::memset(to, 0, static_cast<size_t>(size) * count);
      const unsigned oldCount = old->GetNumElements();
      // The source bound is this stream's own vertex count, so a shorter stream leaves zeros where
      // it has no vertex. With 32-byte vertices the pair (5, 0) copies bytes 160 to 191 to the
      // start. When two pairs name one position, the later wins.
      for (const auto& move : moves)
        if (move.first < oldCount && move.second < count)
          std::memcpy(to + static_cast<size_t>(move.second) * size, from + static_cast<size_t>(move.first) * size, size);
    } else {
      ok = false;
    }
    // Each buffer is unlocked only if its own lock succeeded, and this happens before the failure
    // test so that no lock outlives the loop.
    if (from) static_cast<const IVertexBuffer*>(old)->Unlock();
    if (to) fresh->Unlock();
    if (!ok) break;
  }
  // All or nothing: callers compare the size of the result with the number of streams. A mesh
  // without streams therefore gives an empty result that still counts as success.
  if (!ok) {
    for (IVertexBuffer* b : made) b->Release();
    made.clear();
  }
  return made;
}

// Tolerant match: everything but the tangent frames byte for byte, and
// each tangent or binormal equal or with a four-component dot product of
// at least threshold.
bool MeshProcessingSimilar(const SVertexData& a, const SVertexData& b, float threshold) {
  // The comparison of the rest starts behind the tangents and binormals, so these two arrays must
  // stay the first members of SVertexData, with nothing before or between them.
  const size_t frames = sizeof a.tangents + sizeof a.binormals;
  if (std::memcmp(reinterpret_cast<const uint8_t*>(&a) + frames, reinterpret_cast<const uint8_t*>(&b) + frames,
                  sizeof a - frames) != 0)
    return false;
  for (unsigned k = 0; k < 8; ++k) {
    // Frames 0 to 3 are the tangents and 4 to 7 the binormals, so k = 5 compares binormals[1].
    const float* x = k < 4 ? a.tangents[k] : a.binormals[k - 4];
    const float* y = k < 4 ? b.tangents[k] : b.binormals[k - 4];
    // Equal frames pass before the dot product is taken, because an all-zero frame would give 0
    // and fail the threshold even against itself.
    if (std::memcmp(x, y, 4 * sizeof(float)) == 0) continue;
    if (x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3] < threshold) return false;
  }
  return true;
}

}  // namespace

// The new streams take the old ones' places in order; the mesh keeps its
// cached declaration (the element lists are the old ones).
static void MeshProcessingInstallStreams(CMesh& mesh, std::vector<IVertexBuffer*>& made) {
  // made must hold one buffer for each stream of the mesh. The local reference is given up after
  // each replacement, and the list is cleared so that the pointers are not released twice.
  for (unsigned i = 0; i < made.size(); ++i) {
    mesh.ReplaceVertexBuffer(i, made[i]);
    made[i]->Release();
  }
  made.clear();
}

// newPositions[i] is the place old vertex i moves to, and a newCount of 0 keeps the present count.
// With places {2, 0, 1} the indices 0, 1, 2 become 2, 0, 1. Places may repeat: the vertex with the
// highest old number then supplies the data.
bool CMesh::ReorderVertices(const CGrowableArray<unsigned>& newPositions, unsigned newCount) {
  if (newPositions.size() != m_uNumVertices) return false;
  if (newCount == 0) newCount = m_uNumVertices;
  std::vector<std::pair<uint32_t, uint32_t>> moves(m_uNumVertices);
  for (unsigned i = 0; i < m_uNumVertices; ++i) {
    if (newPositions[i] >= newCount) return false;
    moves[i] = {i, newPositions[i]};
  }
  std::vector<uint32_t> indices;
  IIndexBuffer* renumbered = nullptr;
  if (m_pIndexBuffer) {
    if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, indices)) return false;
    for (uint32_t& index : indices) {
      // The index is tested before it is used as a subscript into newPositions.
      if (index >= m_uNumVertices) return false;
      index = newPositions[index];
    }
    renumbered = MeshProcessingMakeIndices(m_pIndexBuffer->GetClassId(), indices);
    if (!renumbered) return false;
  }
  std::vector<IVertexBuffer*> made = MeshProcessingRebuildStreams(m_apVertexBuffers, newCount, moves);
  // The mesh has not been changed yet, so dropping the renumbered indices is all the undoing
  // needed.
  if (made.size() != m_apVertexBuffers.size()) {
    if (renumbered) renumbered->Release();
    return false;
  }
  MeshProcessingInstallStreams(*this, made);
  if (renumbered) {
    AddIndexBuffer(renumbered);
    renumbered->Release();
  }
  m_uNumVertices = newCount;
  return true;
}

// Keeps the first vertex of each group of matches, points the indices at the kept ones and
// rebuilds the streams with only those. False also means that no two vertices matched, in which
// case nothing is changed.
bool CMesh::CollapseDuplicatedVertices(float tolerance) {
  if (!m_pIndexBuffer) return false;
  std::vector<uint32_t> indices;
  if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, indices)) return false;
  for (uint32_t index : indices)
    if (index >= m_uNumVertices) return false;

  // Each vertex is compared with every kept one (quadratic, as tools and
  // loading can afford).
  const bool exact = !(tolerance > 0.0f);
  // A tolerance of 0.01 asks for a dot product of at least 0.99. Zero, negative and not-a-number
  // tolerances all select the exact comparison, where this value is not used.
  const float threshold = 1.0f - tolerance;
  std::vector<SVertexData> kept;
  // For vertices A, B, A, C the kept list is A, B, C, firstOf is {0, 1, 3} and remap is {0, 1, 0,
  // 2}. merges counts the vertices folded into each kept one and stays 0 in exact mode.
  std::vector<uint32_t> firstOf, merges, remap(m_uNumVertices);
  kept.reserve(m_uNumVertices);
  {
    CMeshStreamAccessor streams;
    streams.Bind(m_apVertexBuffers, m_uNumVertices);
    SVertexData vertex;
    for (unsigned v = 0; v < m_uNumVertices; ++v) {
      vertex.Decode(streams, v);
      size_t j = 0;
      for (; j < kept.size(); ++j)
        if (exact ? kept[j] == vertex : MeshProcessingSimilar(kept[j], vertex, threshold)) break;
      if (j == kept.size()) {
        kept.push_back(vertex);
        firstOf.push_back(v);
        merges.push_back(0);
      } else if (!exact) {
        // The first merge keeps the stored frame; later ones average into it.
        const float d = static_cast<float>(merges[j]);
        // A running mean over the 32 floats of four tangents and four binormals, which must lie
        // next to each other. With 0.8 stored and one merge behind it, an incoming 0.2 gives 0.5;
        // another 0.2 gives (0.2 + 2 * 0.5) / 3 = 0.4. Later vertices are compared with this moved
        // frame, so the result depends on vertex order.
        if (merges[j] > 0) {
          float* stored = &kept[j].tangents[0][0];
          const float* incoming = &vertex.tangents[0][0];
          for (unsigned f = 0; f < 32; ++f) stored[f] = (incoming[f] + d * stored[f]) / (d + 1.0f);
        }
        ++merges[j];
      }
      remap[v] = static_cast<uint32_t>(j);
    }
    streams.Unbind();
  }
  if (kept.size() == m_uNumVertices) return false;

  const unsigned count = static_cast<unsigned>(kept.size());
  std::vector<std::pair<uint32_t, uint32_t>> moves(count);
  // Each kept vertex is copied whole from its first occurrence, so everything except averaged
  // frames keeps its original bytes.
  for (uint32_t j = 0; j < count; ++j) moves[j] = {firstOf[j], j};
  for (uint32_t& index : indices) index = remap[index];
  IIndexBuffer* renumbered = MeshProcessingMakeIndices(m_pIndexBuffer->GetClassId(), indices);
  if (!renumbered) return false;
  std::vector<IVertexBuffer*> made = MeshProcessingRebuildStreams(m_apVertexBuffers, count, moves);
  if (made.size() != m_apVertexBuffers.size()) {
    renumbered->Release();
    return false;
  }
  if (!exact) {
    // Averaged frames go into the new streams.
    CGrowableArray<IVertexBuffer*> fresh;
    // fresh only lists the pointers for the accessor; the references stay with made, which hands
    // them over below.
    for (IVertexBuffer* b : made) fresh.push_back(b);
    CMeshStreamAccessor streams;
    streams.Bind(fresh, count);
    typedef void (IVertexBuffer::*Set4)(unsigned, float, float, float, float);
    static const Set4 kT[4] = {&IVertexBuffer::SetT0, &IVertexBuffer::SetT1, &IVertexBuffer::SetT2, &IVertexBuffer::SetT3};
    static const Set4 kB[4] = {&IVertexBuffer::SetB0, &IVertexBuffer::SetB1, &IVertexBuffer::SetB2, &IVertexBuffer::SetB3};
    for (unsigned j = 0; j < count; ++j) {
      // With fewer than two merges the stored frame was never averaged, and the copied bytes
      // already hold it.
      if (merges[j] < 2) continue;
      for (unsigned k = 0; k < 4; ++k) {
        const float* t = kept[j].tangents[k];
        const float* b = kept[j].binormals[k];
        // Tangents and binormals are looked up separately, since a mesh may carry one without the
        // other. The cast relies on T0 to T3, and likewise B0 to B3, being consecutive values.
        if (IVertexBuffer* s = streams.GetStream(static_cast<CMeshStreamAccessor::eComponent>(CMeshStreamAccessor::T0 + k)))
          (s->*kT[k])(j, t[0], t[1], t[2], t[3]);
        if (IVertexBuffer* s = streams.GetStream(static_cast<CMeshStreamAccessor::eComponent>(CMeshStreamAccessor::B0 + k)))
          (s->*kB[k])(j, b[0], b[1], b[2], b[3]);
      }
    }
    streams.Unbind();
  }
  MeshProcessingInstallStreams(*this, made);
  AddIndexBuffer(renumbered);
  renumbered->Release();
  m_uNumVertices = count;
  return true;
}

// Builds a table of new places and leaves the move to ReorderVertices. With five vertices and
// indices 4, 2, 0, 4, 0, 3 the places are 4 to 0, 2 to 1, 0 to 2 and 3 to 3, and the unused vertex
// 1 goes to 4. The indices become 0, 1, 2, 0, 2, 3.
bool CMesh::OptimizeVertices() {
  if (m_ePrimitiveType != MESHPRIMITIVE_TRIANGLELIST || !m_pIndexBuffer || m_uNumIndices == 0) return false;
  std::vector<uint32_t> indices;
  if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, indices)) return false;
  // Vertices in the order the indices first use them, so the fetches of a
  // draw walk the streams forwards; vertices no index uses follow in their
  // old order.
  const uint32_t unset = 0xFFFFFFFFu;
  CGrowableArray<unsigned> places(m_uNumVertices, unset);
  // The size is checked because the loops below write through places without any other bound.
  if (places.size() != m_uNumVertices) return false;
  unsigned next = 0;
  for (uint32_t index : indices) {
    if (index >= m_uNumVertices) return false;
    if (places[index] == unset) places[index] = next++;
  }
  for (unsigned v = 0; v < m_uNumVertices; ++v)
    if (places[v] == unset) places[v] = next++;
  // Every vertex received its own place below m_uNumVertices, so the table is a permutation and no
  // vertex is lost.
  return ReorderVertices(places, m_uNumVertices);
}

// Changes only the order of the triangles in the index buffer; the vertex streams stay as they
// are. OptimizeVertices places vertices by first use, so it has to run after this one to follow
// the new triangle order.
bool CMesh::OptimizeFaces() {
  if (m_ePrimitiveType != MESHPRIMITIVE_TRIANGLELIST || !m_pIndexBuffer || m_uNumIndices == 0) return false;
  std::vector<uint32_t> indices;
  if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, indices)) return false;
  for (uint32_t index : indices)
    if (index >= m_uNumVertices) return false;
  // Whole triangles are reordered; indices past the last whole one stay
  // at the end.
  const size_t corners = indices.size() / 3 * 3;
  // Starting from a full copy keeps the tail: of 8 indices the optimiser rewrites the first 6, and
  // the last two stay in place.
  std::vector<uint32_t> ordered(indices);
  meshopt_optimizeVertexCache(ordered.data(), indices.data(), corners, m_uNumVertices);
  IIndexBuffer* made = MeshProcessingMakeIndices(m_pIndexBuffer->GetClassId(), ordered);
  if (!made) return false;
  AddIndexBuffer(made);
  made->Release();
  return true;
}

// Sets one factor for each of the first two texture coordinate sets, from the ratio of texture
// area to surface area over the triangles. Other primitive types and unreadable indices leave both
// factors unchanged.
void CMesh::RecomputeTSLOPEMeshFactors(EMipmapMode mode, float scale) {
  if (m_ePrimitiveType != MESHPRIMITIVE_TRIANGLELIST && m_ePrimitiveType != MESHPRIMITIVE_TRIANGLEFAN &&
      m_ePrimitiveType != MESHPRIMITIVE_TRIANGLESTRIP)
    return;
  struct Statistic {
    double ratios = 0, weighted = 0, largest = 0, smallest = 3.4028235e38, area = 0;
    unsigned count = 0;
  } sets[2];
  std::vector<uint32_t> indices;
  if (m_pIndexBuffer && !MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, indices)) return;
  {
    CMeshStreamAccessor streams;
    streams.Bind(m_apVertexBuffers, m_uNumVertices);
    const unsigned primitives = GetNumPrimitives();
    SVertexData corner[3];
    for (unsigned p = 0; p < primitives; ++p) {
      unsigned v[3];
      GetPrimitiveElem(p, v, 0, nullptr);
      bool inRange = true;
      for (unsigned k = 0; k < 3 && inRange; ++k) {
        // GetPrimitiveElem gave positions in the drawing sequence, which are now looked up in the
        // indices. A position past the list becomes m_uNumVertices, which the range test on the
        // next line rejects.
        if (m_pIndexBuffer) v[k] = v[k] < indices.size() ? indices[v[k]] : m_uNumVertices;
        inRange = v[k] < m_uNumVertices;
        if (inRange) corner[k].Decode(streams, v[k]);
      }
      if (!inRange) continue;  // a triangle past the buffers counts for nothing
      const GVector3 a(corner[0].position[0], corner[0].position[1], corner[0].position[2]);
      const GVector3 b(corner[1].position[0], corner[1].position[1], corner[1].position[2]);
      const GVector3 c(corner[2].position[0], corner[2].position[1], corner[2].position[2]);
      const GVector3 ab = b - a, ac = c - a;
      const GVector3 cross(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
      const double positionArea = 0.5 * std::sqrt(double(cross.x) * cross.x + double(cross.y) * cross.y +
                                                  double(cross.z) * cross.z);
      // Written as a negated comparison so that an area that is not a number is skipped along with
      // a zero one; the area divides below.
      if (!(positionArea > 0)) continue;
      for (unsigned set = 0; set < 2; ++set) {
        const float(&ua)[2] = corner[0].uv[set];
        const float(&ub)[2] = corner[1].uv[set];
        const float(&uc)[2] = corner[2].uv[set];
        // The absolute value makes mirrored mappings count like unmirrored ones.
        const double textureArea =
            0.5 * std::fabs(double(uc[0] - ua[0]) * (ub[1] - ua[1]) - double(ub[0] - ua[0]) * (uc[1] - ua[1]));
        if (!(textureArea > 0)) continue;
        const double ratio = textureArea / positionArea;
        // Take a triangle of area 1 with ratio 4 and one of area 3 with ratio 2: the mean is 3,
        // the area-weighted value is (4 + 6) / 4 = 2.5, the largest is 4 and the smallest is 2.
        Statistic& st = sets[set];
        st.ratios += ratio;
        st.weighted += positionArea * ratio;
        st.largest = std::max(st.largest, ratio);
        st.smallest = std::min(st.smallest, ratio);
        st.area += positionArea;
        ++st.count;
      }
    }
  }
  // Without a material or a first texture the size counts as 1 by 1. Both coordinate sets use the
  // size of texture 0.
  double width = 1, height = 1;
  if (const ITexture* texture = m_pMaterial ? m_pMaterial->GetTexture(0) : nullptr) {
    width = texture->GetWidth(0);
    height = texture->GetHeight(0);
  }
  for (unsigned set = 0; set < 2; ++set) {
    const Statistic& st = sets[set];
    // A set without a usable triangle gets exactly 1, not multiplied by scale; this also keeps the
    // divisions below from dividing by zero.
    if (st.count == 0) {
      m_afTSlope[set] = 1.0f;
      continue;
    }
    double statistic = 1;
    switch (mode) {
      case MIPMAPMODE_MEAN: statistic = st.ratios / st.count; break;
      case MIPMAPMODE_AREA_WEIGHTED: statistic = st.weighted / st.area; break;
      case MIPMAPMODE_LARGEST: statistic = st.largest; break;
      case MIPMAPMODE_SMALLEST: statistic = st.smallest; break;
      default: break;
    }
    // The root turns an area ratio into a length ratio, in texels per unit of length. A 256 by 256
    // texture with a statistic of 0.25 and scale 1 gives the root of 16384, which is 128.
    m_afTSlope[set] = static_cast<float>(scale * std::sqrt(width * statistic * height));
  }
}

// Adds the plain sequence 0, 1, 2 and so on, and leaves the streams alone. A 16-bit class works up
// to 65536 vertices, whose last index is 65535; with more the call fails and the mesh stays
// non-indexed.
bool CMesh::ConvertToIndexed(unsigned indexClassId) {
  if (m_pIndexBuffer) return false;
  std::vector<uint32_t> sequence(m_uNumVertices);
  for (unsigned i = 0; i < m_uNumVertices; ++i) sequence[i] = i;
  IIndexBuffer* made = MeshProcessingMakeIndices(indexClassId, sequence);
  if (!made) return false;
  AddIndexBuffer(made);
  made->Release();
  return true;
}

// Writes one vertex for each index, in index order, so shared vertices are duplicated: indices 0,
// 1, 2, 2, 1, 3 turn four vertices into six.
bool CMesh::ConvertToNonIndexed() {
  if (!m_pIndexBuffer) return false;
  std::vector<uint32_t> indices;
  if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, indices)) return false;
  std::vector<std::pair<uint32_t, uint32_t>> moves(indices.size());
  for (uint32_t i = 0; i < indices.size(); ++i) {
    // The rebuild would silently skip such a pair and leave a zero vertex, so a bad index has to
    // be refused here.
    if (indices[i] >= m_uNumVertices) return false;
    moves[i] = {indices[i], i};
  }
  const unsigned count = static_cast<unsigned>(indices.size());
  std::vector<IVertexBuffer*> made = MeshProcessingRebuildStreams(m_apVertexBuffers, count, moves);
  if (made.size() != m_apVertexBuffers.size()) return false;
  MeshProcessingInstallStreams(*this, made);
  // The index buffer goes only after the expanded streams are in place, because until then the
  // mesh still needs it to be drawn correctly.
  m_pIndexBuffer->Release();
  m_pIndexBuffer = nullptr;
  m_uNumIndices = 0;
  m_uNumVertices = count;
  return true;
}

bool CMesh::ConvertToTriList() {
  if (m_ePrimitiveType == MESHPRIMITIVE_TRIANGLELIST) return true;
  if (m_uNumVertices == 0) {
    m_ePrimitiveType = MESHPRIMITIVE_TRIANGLELIST;
    return true;
  }
  // The primitives are read as a strip whatever the stored type; odd
  // triangles swap their last two corners to keep the winding.
  auto corners = [](uint32_t t, uint32_t out[3]) {
    out[0] = t;
    out[1] = (t & 1) ? t + 2 : t + 1;
    out[2] = (t & 1) ? t + 1 : t + 2;
  };
  if (m_pIndexBuffer) {
    std::vector<uint32_t> strip;
    if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, strip)) return false;
    std::vector<uint32_t> list;
    // Written as t + 2 < size because size - 2 would wrap round for fewer than three entries; such
    // a strip gives an empty list. Five entries give three triangles and nine indices.
    for (uint32_t t = 0; t + 2 < strip.size(); ++t) {
      uint32_t c[3];
      corners(t, c);
      for (uint32_t k : c) list.push_back(strip[k]);
    }
    IIndexBuffer* made = MeshProcessingMakeIndices(m_pIndexBuffer->GetClassId(), list);
    if (!made) return false;
    AddIndexBuffer(made);
    made->Release();
  } else {
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    for (uint32_t t = 0; t + 2 < m_uNumVertices; ++t) {
      uint32_t c[3];
      corners(t, c);
      // The size before the push is the next free position, so the corners land one after another
      // and shared vertices are repeated.
      for (uint32_t k : c) moves.push_back({k, static_cast<uint32_t>(moves.size())});
    }
    const unsigned count = static_cast<unsigned>(moves.size());
    std::vector<IVertexBuffer*> made = MeshProcessingRebuildStreams(m_apVertexBuffers, count, moves);
    if (made.size() != m_apVertexBuffers.size()) return false;
    MeshProcessingInstallStreams(*this, made);
    m_uNumVertices = count;
  }
  // The type changes last, so the failure returns above leave a mesh whose type still matches its
  // data.
  m_ePrimitiveType = MESHPRIMITIVE_TRIANGLELIST;
  return true;
}

// Sorts whole triangles by the side their centroid lies on and cuts none, so a triangle crossing
// the plane may reach over it. Either output pointer may be null when that half is not wanted.
bool DivideMeshByPlane(const CMesh& mesh, const GPlane& plane, CMesh** front, CMesh** back, unsigned indexClassId) {
  if (front) *front = nullptr;
  if (back) *back = nullptr;
  const eMeshPrimitiveType type = mesh.GetPrimitiveType();
  if (type != MESHPRIMITIVE_TRIANGLELIST && type != MESHPRIMITIVE_TRIANGLEFAN && type != MESHPRIMITIVE_TRIANGLESTRIP)
    return false;
  const IVertexBuffer* positions = nullptr;
  for (const IVertexBuffer* stream : mesh.GetVertexBuffers())
    if (stream && stream->HasXYZ()) {
      positions = stream;
      break;
    }
  if (!positions) return false;
  std::vector<uint32_t> indices;
  const IIndexBuffer* indexBuffer = mesh.GetIndexBuffer();
  if (indexBuffer && !MeshProcessingReadIndices(*indexBuffer, mesh.GetNumIndices(), indices)) return false;
  // An indexed mesh passes on its own index class; indexClassId matters only for a non-indexed
  // one.
  const unsigned classId = indexBuffer ? indexBuffer->GetClassId() : indexClassId;

  if (!positions->Lock(BUFFERLOCK_READONLY)) return false;
  std::vector<uint32_t> sides[2];
  const unsigned primitives = mesh.GetNumPrimitives();
  const unsigned vertexCount = positions->GetNumElements();
  // A bad vertex number sets this flag and leaves the loops instead of returning, so that the
  // positions are unlocked on the way out.
  bool inRange = true;
  for (unsigned p = 0; p < primitives && inRange; ++p) {
    unsigned v[3];
    // Corner positions first, then through the indices (read at 32 bits).
    mesh.GetPrimitiveElem(p, v, 0, nullptr);
    GVector3 centroid(0.0f, 0.0f, 0.0f);
    for (unsigned k = 0; k < 3; ++k) {
      if (indexBuffer) v[k] = v[k] < indices.size() ? indices[v[k]] : vertexCount;
      if (v[k] >= vertexCount) {
        inRange = false;
        break;
      }
      float x, y, z;
      positions->GetXYZ(v[k], x, y, z);
      centroid += GVector3(x, y, z);
    }
    if (!inRange) break;
    centroid *= 1.0f / 3.0f;
    const float d = plane.a * centroid.x + plane.b * centroid.y + plane.c * centroid.z + plane.d;
    // For the plane z = 0 facing up, corners at z = -1, 1 and 3 have their centroid at 1, and the
    // triangle goes to the front. A centroid exactly on the plane goes to the back.
    std::vector<uint32_t>& side = sides[d > 0.0f ? 0 : 1];
    side.insert(side.end(), v, v + 3);
  }
  positions->Unlock();
  if (!inRange) return false;
  // The sides list vertex numbers of the source mesh, three for each triangle, whatever its
  // primitive type was. A side without triangles leaves its output null although the call returns
  // true, so callers must test each output.
  CMesh** outputs[2] = {front, back};
  for (int s = 0; s < 2; ++s)
    if (outputs[s] && !sides[s].empty())
      *outputs[s] = mesh.CreateSubMesh(MESHPRIMITIVE_TRIANGLELIST, sides[s].data(),
                                       static_cast<unsigned>(sides[s].size()), classId, VBSHARING_COPY);
  return true;
}

}  // namespace ORV
