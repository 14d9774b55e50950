/*
 * Holds splines as arrays of samples, answers questions about them by index or pointer, and loads
 * packages of them from bytes. Samples carry no index of their own: methods that take a sample
 * find it from the pointer's place in the spline's block. Loading goes from LoadPackage, which
 * reads the whole file, to LoadPackageFromMemory, which checks, then allocates, then changes the
 * caller's splines. Side vectors are not in the package; they are computed once the block, count
 * and closed flag are in place.
 */
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gamelib/files/EnFile.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/Memory.h"

using ORV::GVector3;

namespace {

constexpr size_t kSplinePackageHeaderSize = 32;
constexpr size_t kSplineHeaderSize = 32;
constexpr size_t kSplineSampleSize = 32;
constexpr size_t kSplineLinkSize = 16;
// A package larger than this is not a track's (a lap of 100 km at 1 m).
constexpr int64_t kSplinePackageMaxBytes = 64 << 20;

uint32_t SplineU32(const uint8_t* p) {
  // Builds the number from little-endian bytes, so neither the host's byte order nor the alignment
  // of p matters: 00 00 80 3F gives 0x3F800000, which SplineF32 returns as 1.0f.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int32_t SplineI32(const uint8_t* p) { return static_cast<int32_t>(SplineU32(p)); }
float SplineF32(const uint8_t* p) {
  const uint32_t u = SplineU32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

struct SplineAllocDeleter {
  void operator()(CKD_SplineInfo* p) const { ORV::GMemDeleteArray(ORV::gmem, p); }
};
using SplineSamples = std::unique_ptr<CKD_SplineInfo, SplineAllocDeleter>;

// A count of 0 still allocates one sample, so that null can only mean a failed allocation.
SplineSamples NewSplineSamples(int32_t count) {
  return SplineSamples(ORV::GMemNewArray<CKD_SplineInfo>(ORV::gmem, static_cast<size_t>(count > 0 ? count : 1), 32));
}

}  // namespace

// ------------------------------------------------------------- samples

GVector3 CKD_SplineInfo::GetSideXZ(const CKD_SampledSpline& spline) const {
  const int32_t i = spline.IndexOf(this);
  const int32_t n = spline.GetNumSamples();
  if (i < 0 || n < 2) return GVector3(0.0f, 0.0f, 0.0f);
  GVector3 d;
  if (i + 1 < n) d = spline.GetSample(i + 1)->m_vPos - m_vPos;
  else if (spline.IsClosed()) d = spline.GetSample(0)->m_vPos - m_vPos;
  else d = m_vPos - spline.GetSample(i - 1)->m_vPos;
  // Height is left out, so the result is a unit vector in the XZ plane: d = (0, 5, 2) gives length
  // 2 and the side (1, 0, 0). The negated test below also catches NaN.
  const float len = std::sqrt(d.x * d.x + d.z * d.z);
  if (!(len > 1e-6f)) {
    Physics::Report("len > 1e-6", "CKD_SplineInfo::GetSideXZ", "distanza trai i campioni troppo piccola?");
    return GVector3(0.0f, 0.0f, 0.0f);
  }
  return GVector3(d.z / len, 0.0f, -d.x / len);
}

// ------------------------------------------------------------- links

void CKD_SplineLinkTable::Clear() {
  ORV::GMemDeleteArray(ORV::gmem, m_pNodes);
  m_pNodes = nullptr;
  m_iCount = 0;
}

void CKD_SplineLinkTable::Adopt(SKD_SampledSplineLinkNode* nodes, int32_t count) {
  Clear();
  m_pNodes = nodes;
  m_iCount = nodes ? count : 0;
}

const SKD_SampledSplineLinkNode* CKD_SplineLinkTable::Find(const CKD_SampledSpline* spline, int32_t sample) const {
  for (int32_t i = 0; i < m_iCount; ++i) {
    const SKD_SampledSplineLinkNode& n = m_pNodes[i];
    if ((n.m_pSplineA == spline && n.m_iSampleA == sample) || (n.m_pSplineB == spline && n.m_iSampleB == sample))
      return &n;
  }
  return nullptr;
}

// ------------------------------------------------------------- spline

void CKD_SampledSpline::Clear() {
  // Brings back the state of a new spline except for the closed flag, which Assign and the package
  // loader set themselves.
  ORV::GMemDeleteArray(ORV::gmem, m_pSamples);
  m_pSamples = nullptr;
  m_iNumSamples = 0;
  m_fLength = -1.0f;
  m_iAIInfoCount = 0;
}

bool CKD_SampledSpline::Assign(const CKD_SplineInfo* samples, int32_t count, float length, bool closed) {
  // Clearing first frees the old block, so samples must not point into this spline.
  Clear();
  if (count > 0) {
    CKD_SplineInfo* block = ORV::GMemNewArray<CKD_SplineInfo>(ORV::gmem, static_cast<size_t>(count), 32);
    if (!block) return false;
    for (int32_t i = 0; i < count; ++i) {
      block[i] = samples[i];
      block[i].m_vSide = GVector3(0.0f, 0.0f, 0.0f);
    }
    m_pSamples = block;
    m_iNumSamples = count;
    m_bClosed = closed ? 1 : 0;
    // GetSideXZ looks up the index, neighbours and closed flag through the spline, so this has to
    // wait until the fields above are set.
    for (int32_t i = 0; i < count; ++i) m_pSamples[i].m_vSide = m_pSamples[i].GetSideXZ(*this);
  }
  m_fLength = length;
  m_bClosed = closed ? 1 : 0;
  return true;
}

bool CKD_SampledSpline::AllocAIInfo(int32_t vehicles) {
  // Clear sets this count back to 0, so it has to be given after the samples are loaded.
  m_iAIInfoCount = vehicles;
  if (m_iNumSamples > 0) return false;
  Physics::Report("m_iNumSamples > 0", "CKD_SampledSpline::AllocAIInfo", "spline senza campioni?!");
  return true;
}

const CKD_SplineInfo* CKD_SampledSpline::GetSample(int32_t i) const {
  if (i < 0 || i >= m_iNumSamples) {
    Physics::Report("i_iId in range", "CKD_SampledSpline::GetSample", "i_iId out of bound");
    return nullptr;
  }
  return &m_pSamples[i];
}

CKD_SplineInfo* CKD_SampledSpline::GetSample(int32_t i) {
  return const_cast<CKD_SplineInfo*>(static_cast<const CKD_SampledSpline*>(this)->GetSample(i));
}

int32_t CKD_SampledSpline::IndexOf(const CKD_SplineInfo* sample) const {
  if (!sample || !m_pSamples || sample < m_pSamples || sample >= m_pSamples + m_iNumSamples) return -1;
  return static_cast<int32_t>(sample - m_pSamples);
}

const CKD_SplineInfo* CKD_SampledSpline::GetRelativeSample(const CKD_SplineInfo* sample, int32_t offset) const {
  const int32_t i = IndexOf(sample);
  if (i < 0) return nullptr;
  const int64_t n = m_iNumSamples;
  // 64 bits keep index plus offset from overflowing. % keeps the sign of the dividend: with 10
  // samples, index 2 and offset -5 give -3, and adding 10 gives 7.
  int64_t j = static_cast<int64_t>(i) + offset;
  if (m_bClosed) {
    j %= n;
    if (j < 0) j += n;
  } else if (j < 0 || j >= n) {
    return nullptr;
  }
  return &m_pSamples[j];
}

const CKD_SplineInfo* CKD_SampledSpline::GetNextSampleId(const CKD_SplineInfo* sample, int32_t offset) const {
  if (!m_pSamples || m_iNumSamples <= 0) {
    Physics::Report("m_poRoot", "CKD_SampledSpline::GetNextSampleId", "m_iNumSamples <= 0!!");
    return nullptr;
  }
  const int32_t i = IndexOf(sample);
  if (i < 0) return nullptr;
  const int64_t n = m_iNumSamples;
  // Wraps even on an open spline: from index 9 of 10, offset 1 leads to 0, where GetRelativeSample
  // would give null.
  int64_t j = (static_cast<int64_t>(i) + offset) % n;
  if (j < 0) j += n;
  return &m_pSamples[j];
}

GVector3 CKD_SampledSpline::GetTangent(const CKD_SplineInfo* sample) const {
  const int32_t i = IndexOf(sample);
  if (i < 0 || m_iNumSamples < 2) {
    Physics::Report("m_iNumSamples > 1", "CKD_SampledSpline::GetTangent", "spline con un solo nodo?!");
    return GVector3(0.0f, 0.0f, 1.0f);
  }
  GVector3 d;
  if (i + 1 < m_iNumSamples) d = m_pSamples[i + 1].m_vPos - sample->m_vPos;
  else if (m_bClosed) d = m_pSamples[0].m_vPos - sample->m_vPos;
  else d = sample->m_vPos - m_pSamples[i - 1].m_vPos;
  // Takes the height into account, unlike GetSideXZ; two samples in the same place give the
  // default direction instead of a division by zero.
  const float len = d.Length();
  if (!(len > 0.0f)) return GVector3(0.0f, 0.0f, 1.0f);
  return d / len;
}

const CKD_SplineInfo* CKD_SampledSpline::WalkDistance(const CKD_SplineInfo* start, float d, float lapLength) const {
  if (IndexOf(start) < 0 || d == 0.0f || !(d == d)) return start;
  const int32_t step = d > 0.0f ? 1 : -1;
  const CKD_SplineInfo* s = start;
  // At most one lap of samples: a distance longer than the lap stops where
  // it started over rather than going round for ever.
  for (int32_t k = 0; k < m_iNumSamples; ++k) {
    const CKD_SplineInfo* next = GetRelativeSample(s, step);
    // The end of an open spline stops the walk at its last sample, or at its first when going
    // backwards.
    if (!next) return s;
    s = next;
    // The distance to the end falls while riding forward, so the difference is the distance
    // covered. Across the start of a lap of 100, from 5 left to 98 left, it is -93, and adding the
    // lap gives 7.
    float covered = start->m_fDistanceToEnd - s->m_fDistanceToEnd;
    if (step > 0) {
      if (covered < 0.0f) covered += lapLength;
      // Stops at the first sample at or beyond d, with no interpolation, so the result can lie a
      // little further than asked.
      if (covered >= d) return s;
    } else {
      // The mirror case: backwards from 98 left to 5 left gives 93, less the lap -7, comparable
      // with the negative d.
      if (covered > 0.0f) covered -= lapLength;
      if (covered <= d) return s;
    }
  }
  return s;
}

const CKD_SplineInfo* CKD_SampledSpline::FindNearestSample(const GVector3& point) const {
  const CKD_SplineInfo* best = nullptr;
  // Distances are compared squared, so 1e9 limits the search to about 31623 units; a point further
  // than that from every sample gives null.
  float bestD = 1e9f;
  for (int32_t i = 0; i < m_iNumSamples; ++i) {
    const float d = (m_pSamples[i].m_vPos - point).Length2();
    if (d < bestD) {
      bestD = d;
      best = &m_pSamples[i];
    }
  }
  return best;
}

// ------------------------------------------------------------- package

int CKD_SampledSpline::LoadPackage(const char* fileName, CKD_SampledSpline* splines, int capacity,
                                   CKD_SplineLinkTable* links) {
  if (!fileName || !*fileName) return -1;
  CEnFile file;
  if (!file.Open(fileName, "rb")) return -1;
  const int64_t size = file.GetSize();
  // The limit comes before the allocation and also keeps the size within the 32 bits used for the
  // read.
  if (size < 0 || size > kSplinePackageMaxBytes) {
    file.Close();
    return -1;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const uint32_t got = size ? file.Read(bytes.data(), 1, static_cast<uint32_t>(size)) : 0;
  file.Close();
  if (got != static_cast<uint32_t>(size)) return -1;
  return LoadPackageFromMemory(bytes.data(), bytes.size(), splines, capacity, links);
}

int CKD_SampledSpline::LoadPackageFromMemory(const uint8_t* data, size_t size, CKD_SampledSpline* splines,
                                             int capacity, CKD_SplineLinkTable* links) {
  static_assert(kSplinePackageHeaderSize == 32 && kSplineHeaderSize == 32, "the package's record sizes");
  if (!data || size < kSplinePackageHeaderSize || data[3] != kPackageVersion) return -1;
  const int32_t splineCount = SplineI32(data + 4);
  const int32_t linkCount = SplineI32(data + 8);
  if (splineCount < 0 || linkCount < 0 || splineCount > capacity || (splineCount > 0 && !splines)) return -1;

  // Everything is checked against the bytes before anything is allocated
  // or any spline changed.
  struct Span {
    size_t at;
    int32_t samples;
    float length;
    bool closed;
  };
  std::vector<Span> spans;
  size_t at = kSplinePackageHeaderSize;
  for (int32_t i = 0; i < splineCount; ++i) {
    if (size - at < kSplineHeaderSize) return -1;
    const int32_t n = SplineI32(data + at);
    // Divides the remaining bytes instead of multiplying n, which cannot overflow: 100 bytes after
    // the header allow 3 samples of 32. It also keeps at from passing size, so the subtractions do
    // not wrap around.
    if (n < 0 || static_cast<size_t>(n) > (size - at - kSplineHeaderSize) / kSplineSampleSize) return -1;
    spans.push_back({at + kSplineHeaderSize, n, SplineF32(data + at + 8), SplineI32(data + at + 12) != 0});
    at += kSplineHeaderSize + static_cast<size_t>(n) * kSplineSampleSize;
  }
  if (static_cast<size_t>(linkCount) > (size - at) / kSplineLinkSize) return -1;
  const size_t linksAt = at;
  for (int32_t k = 0; k < linkCount; ++k) {
    const uint8_t* p = data + linksAt + static_cast<size_t>(k) * kSplineLinkSize;
    const int32_t a = SplineI32(p), b = SplineI32(p + 4), sa = SplineI32(p + 8), sb = SplineI32(p + 12);
    const char* bad = nullptr;
    // The spline indices are tested before the sample indices, because spans[a] and spans[b] may
    // only be read for valid a and b.
    if (a < 0 || a >= splineCount) bad = "oSampledSplineLinkNode.m_iSplineAId out of bound!";
    else if (b < 0 || b >= splineCount) bad = "oSampledSplineLinkNode.m_iSplineBId out of bound!";
    else if (sa < 0 || sa >= spans[a].samples) bad = "oSampledSplineLinkNode.m_iSampleAId out of bound!";
    else if (sb < 0 || sb >= spans[b].samples) bad = "oSampledSplineLinkNode.m_iSampleBId out of bound!";
    if (bad) {
      Physics::Report("link in range", "CKD_SampledSpline::LoadPackage", bad);
      return -1;
    }
  }
  if (linkCount > 0 && !links) return -1;

  // Until the commit the blocks belong to this vector, so a failed allocation frees those already
  // made and the splines keep their old samples.
  std::vector<SplineSamples> blocks;
  for (const Span& s : spans) {
    blocks.push_back(NewSplineSamples(s.samples));
    if (!blocks.back()) return -1;
    CKD_SplineInfo* out = blocks.back().get();
    for (int32_t j = 0; j < s.samples; ++j) {
      const uint8_t* p = data + s.at + static_cast<size_t>(j) * kSplineSampleSize;
      CKD_SplineInfo& e = out[j];
      e.m_vPos = GVector3(SplineF32(p), SplineF32(p + 4), SplineF32(p + 8));
      e.m_vSide = GVector3(0.0f, 0.0f, 0.0f);
      e.m_fDistanceToEnd = SplineF32(p + 12);
      e.m_fCurvature = SplineF32(p + 16);
      e.m_fRoomSide = SplineF32(p + 20);
      e.m_fRoomOther = SplineF32(p + 24);
      // Low byte first: FF FF gives 65535, which is kNoTriangle.
      e.m_uGroundTriangle = static_cast<uint16_t>(p[28] | p[29] << 8);
      e.m_uCheckPoint = p[30];
      e.m_iTvCameraId = static_cast<int8_t>(p[31]);
    }
  }
  // Allocated last: once this array exists no return lies between it and Adopt, so the raw pointer
  // needs no owner in between.
  SKD_SampledSplineLinkNode* nodes = nullptr;
  if (linkCount > 0) {
    nodes = ORV::GMemNewArray<SKD_SampledSplineLinkNode>(ORV::gmem, static_cast<size_t>(linkCount), 8);
    if (!nodes) return -1;
  }

  // Commit.
  for (int32_t i = 0; i < splineCount; ++i) {
    CKD_SampledSpline& sp = splines[i];
    sp.Clear();
    // An empty spline keeps a null block; its one-sample allocation is freed with blocks.
    if (spans[i].samples > 0) {
      sp.m_pSamples = blocks[i].release();
      sp.m_iNumSamples = spans[i].samples;
      sp.m_bClosed = spans[i].closed ? 1 : 0;
      for (int32_t j = 0; j < sp.m_iNumSamples; ++j) sp.m_pSamples[j].m_vSide = sp.m_pSamples[j].GetSideXZ(sp);
    }
    sp.m_fLength = spans[i].length;
    sp.m_bClosed = spans[i].closed ? 1 : 0;
  }
  if (links) {
    for (int32_t k = 0; k < linkCount; ++k) {
      const uint8_t* p = data + linksAt + static_cast<size_t>(k) * kSplineLinkSize;
      // The nodes point into the caller's array, which must stay in place as long as the table is
      // used. The indices were checked above.
      nodes[k].m_pSplineA = &splines[SplineI32(p)];
      nodes[k].m_pSplineB = &splines[SplineI32(p + 4)];
      nodes[k].m_iSampleA = SplineI32(p + 8);
      nodes[k].m_iSampleB = SplineI32(p + 12);
    }
    // With no links nodes is null, and Adopt still runs to drop whatever links the table held
    // before.
    links->Adopt(nodes, linkCount);
  }
  return splineCount;
}
