/*
 * Turns splines and links held in memory into the byte image of a package. ComputeDistances has to
 * run after the positions are set and before WritePackage, which copies the stored lengths and
 * distances as they stand. Values are appended piece by piece in a fixed order, so the layout
 * depends neither on the host's byte order nor on struct padding.
 */
#include "gamelib/vehicles/ai/SampledSplinePackageWriter.h"

#include <cstring>

namespace splinepack {

namespace {

void PackU32(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PackI32(std::vector<uint8_t>& out, int32_t v) { PackU32(out, static_cast<uint32_t>(v)); }
void PackF32(std::vector<uint8_t>& out, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PackU32(out, u);
}
void PackZeros(std::vector<uint8_t>& out, size_t n) { out.insert(out.end(), n, 0); }

}  // namespace

void ComputeDistances(Spline& spline) {
  const size_t n = spline.samples.size();
  std::vector<float> along(n, 0.0f);
  for (size_t i = 1; i < n; ++i)
    along[i] = along[i - 1] + (spline.samples[i].m_vPos - spline.samples[i - 1].m_vPos).Length();
  float length = n ? along[n - 1] : 0.0f;
  if (spline.closed && n > 1) length += (spline.samples[0].m_vPos - spline.samples[n - 1].m_vPos).Length();
  // Samples 0, 3 and 7 m along an open spline get 7, 4 and 0; with a closing segment of 5 m they
  // get 12, 9 and 5.
  for (size_t i = 0; i < n; ++i) spline.samples[i].m_fDistanceToEnd = length - along[i];
  spline.length = length;
}

std::vector<uint8_t> WritePackage(const std::vector<Spline>& splines, const std::vector<Link>& links, uint8_t version) {
  std::vector<uint8_t> out;
  out.push_back('S');
  out.push_back('P');
  out.push_back('K');
  out.push_back(version);
  PackI32(out, static_cast<int32_t>(splines.size()));
  PackI32(out, static_cast<int32_t>(links.size()));
  // Fills the 12 bytes written so far up to the 32-byte header.
  PackZeros(out, 20);
  for (const Spline& s : splines) {
    PackI32(out, static_cast<int32_t>(s.samples.size()));
    PackZeros(out, 4);
    PackF32(out, s.length);
    PackI32(out, s.closed ? 1 : 0);
    PackZeros(out, 16);
    for (const CKD_SplineInfo& e : s.samples) {
      PackF32(out, e.m_vPos.x);
      PackF32(out, e.m_vPos.y);
      PackF32(out, e.m_vPos.z);
      PackF32(out, e.m_fDistanceToEnd);
      PackF32(out, e.m_fCurvature);
      PackF32(out, e.m_fRoomSide);
      PackF32(out, e.m_fRoomOther);
      // Seven floats make 28 bytes; the triangle's low 16 bits and two single bytes complete the
      // 32.
      out.push_back(static_cast<uint8_t>(e.m_uGroundTriangle));
      out.push_back(static_cast<uint8_t>(e.m_uGroundTriangle >> 8));
      out.push_back(e.m_uCheckPoint);
      out.push_back(static_cast<uint8_t>(e.m_iTvCameraId));
    }
  }
  for (const Link& l : links) {
    PackI32(out, l.splineA);
    PackI32(out, l.splineB);
    PackI32(out, l.sampleA);
    PackI32(out, l.sampleB);
  }
  return out;
}

}  // namespace splinepack
