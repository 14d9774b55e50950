/*
 * Turns a closed line of world points into a square ARGB picture and the matching world-to-picture
 * transform, and prints such a record as ini text. Build makes all its checks before it writes to
 * the record or the pixels, derives one uniform scale from the larger of the two extents, and
 * paints every segment through the same scale and offsets that it stores, so picture and record
 * agree. WriteRecord does not depend on Build and formats the record it is given.
 */
#include "gamelib/hud/gadgets/CKD_TrackMapWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t kRoad = 0xFFFFFFFFu;
constexpr uint32_t kEdge = 0xFF303030u;

// Squared distance from (px, py) to the segment a-b.
float TrackMapSegmentDistance2(float px, float py, float ax, float ay, float bx, float by) {
  // Two equal points give a zero length; t then stays 0 and the result is the distance to a,
  // without a division by zero.
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  const float ex = ax + t * dx - px, ey = ay + t * dy - py;
  return ex * ex + ey * ey;
}

}  // namespace

// record and argb must be valid pointers; error may be null, and then only the return value tells
// of a failure.
bool CKD_TrackMapWriter::Build(const std::vector<ORV::GVector3>& line, float trackWidth, int size,
                               SKD_ZOGOTrackMapRecord* record, std::vector<uint32_t>* argb, std::string* error) {
  if (line.size() < 3) {
    if (error) *error = "a map needs at least three points of the line";
    return false;
  }
  if (size < 32 || size > 2048) {
    if (error) *error = "map sizes run from 32 to 2048";
    return false;
  }
  float minX = line[0].x, maxX = line[0].x, minZ = line[0].z, maxZ = line[0].z;
  // Infinite and NaN coordinates must be refused before the pixel bounds below are cast to int,
  // which is undefined for them. The height y plays no part in the map and is not checked.
  for (const ORV::GVector3& p : line) {
    if (!std::isfinite(p.x) || !std::isfinite(p.z)) {
      if (error) *error = "the line has a point that is not a number";
      return false;
    }
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
  }
  const float extent = std::max(maxX - minX, maxZ - minZ);
  // Points that all share one x and z would make the scale a division by zero, however much their
  // heights differ.
  if (!(extent > 0.0f)) {
    if (error) *error = "the line has no extent";
    return false;
  }
  // At size 256 there are 224 pixels inside the margins. A lap 1000 by 500 units gets s = 0.224,
  // so its short side takes 112 pixels and starts at 16 + 56 = 72.
  const float inside = static_cast<float>(size - 2 * kMargin);
  const float s = inside / extent;
  // Centred in the picture on both axes.
  const float tx = kMargin + (inside - (maxX - minX) * s) * 0.5f - minX * s;
  const float tz = kMargin + (inside - (maxZ - minZ) * s) * 0.5f - minZ * s;
  SKD_ZOGOTrackMapRecord r;
  // The offsets sit in the last row, so a point multiplies the matrix from the left as a row
  // vector; y passes through unscaled.
  r.transform = ORV::GMatrix(ORV::IdentityFlag);
  r.transform.m[0][0] = s;
  r.transform.m[2][2] = s;
  r.transform.m[3][0] = tx;
  r.transform.m[3][2] = tz;
  r.trackWidth = trackWidth;
  r.textureSize[0] = r.textureSize[1] = size;
  *record = r;

  argb->assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0u);
  // Half the road's width in pixels, held to at least 1.5 so that a large track still shows a
  // line. A width of 12 at s = 0.224 gives 1.344 and is raised to 1.5, with the edge at 3.
  const float road = std::max(1.5f, trackWidth * s * 0.5f);
  const float edge = road + 1.5f;
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    const ORV::GVector3& a = line[i];
    // The modulo joins the last point to the first and closes the lap.
    const ORV::GVector3& b = line[(i + 1) % n];
    const float ax = a.x * s + tx, ay = a.z * s + tz, bx = b.x * s + tx, by = b.z * s + tz;
    // Only the segment's box, grown by the edge and cut to the picture, is visited; the cut also
    // keeps the pixel index in range.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx) - edge)));
    const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max(ax, bx) + edge)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by) - edge)));
    const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max(ay, by) + edge)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        // Distances are taken from the pixel's centre, hence the half.
        const float d2 = TrackMapSegmentDistance2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, ax, ay,
                                                  bx, by);
        uint32_t& px = (*argb)[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
        // Road overwrites edge but edge does not overwrite road, so a later segment leaves no dark
        // seam across a joint or crossing.
        if (d2 <= road * road)
          px = kRoad;
        else if (d2 <= edge * edge && px != kRoad)
          px = kEdge;
      }
    }
  }
  return true;
}

std::string CKD_TrackMapWriter::WriteRecord(const SKD_ZOGOTrackMapRecord& record) {
  std::string text = "[TrackMap]\n";
  char line[160];
  text += record.bestFit ? "TrackBestFit = true\n" : "TrackBestFit = false\n";
  // Nine significant digits are enough for a float to read back to the same value.
  std::snprintf(line, sizeof line, "TrackWidth = %.9g\nRotationDeg = %.9g\nTextureSize = %d %d\n", record.trackWidth,
                record.rotation, record.textureSize[0], record.textureSize[1]);
  text += line;
  text += "Transform =";
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      std::snprintf(line, sizeof line, " %.9g", record.transform.m[row][col]);
      text += line;
    }
  text += "\n";
  return text;
}
