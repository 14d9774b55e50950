#include "gamelib/race/TrackBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "gamelib/renderlib/CSceneDescription.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "gamelib/vehicles/mobobj/SKD_MobObjDummy.h"
#include "gamelib/vehicles/ai/SampledSplinePackageWriter.h"
#include "libs/camera/CKD_AfxVirtualCameraMng.h"
#include "libs/camera/CKD_TvCameraFile.h"
#include "libs/physics/AdjMapWriter.h"
#include "orv/Memory.h"

namespace trackbuild {

namespace {

using ORV::GVector3;

constexpr float kTrackPi = 3.14159265358979f;
constexpr float kRowSpacing = 2.0f;     // metres between cross-sections of the map
constexpr float kSampleSpacing = 1.0f;  // metres between spline samples
constexpr int kTunnelTerrain = 3;       // the map's terrain type of covered road
constexpr float kSunDistance = 1500.0f; // metres from the eye to the flare's sun

struct Segment {
  float length;
  float curvature;  // 1/m, + left
  int line;
};

struct CentrePoint {
  GVector3 pos;
  GVector3 dir;  // unit, horizontal
  float curvature;
};

struct Circuit {
  std::string name;
  float width = 12.0f, kerb = 1.0f, verge = 12.0f, elevation = 0.0f;
  std::vector<Segment> segments;
  float sectors[2] = {-1.0f, -1.0f};
  float pitFrom = -1.0f, pitTo = -1.0f, pitSide = -1.0f;
  int gridSlots = 30;
  std::vector<std::string> scenes;
  // Mobile objects: kind (0 cone, 1 box), distance, offset (+ left).
  struct Prop {
    int kind;
    float distance, offset;
    int line;
  };
  std::vector<Prop> props;
  float length = 0.0f;
  // TV stretches: the racing-line samples from `from` to `to` (metres from
  // the start line) carry the camera id; the eye stands `distance` beside
  // the track on `side`, `height` above it, and slides along the stretch.
  struct TvStretch {
    int id;
    float from, to, side, distance, height;
  };
  std::vector<TvStretch> tv;
  // Grandstands: from, to (metres from the start line), side.
  struct Stand {
    float from, to, side;
    int line;
  };
  std::vector<Stand> stands;
  int treeSpots = 0;
  // The direction the sunlight travels (the environment file's light), when
  // the description gives it: sunny races see the sun's flare there.
  bool hasSun = false;
  float sun[3] = {0.0f, -1.0f, 0.0f};
  // Covered stretches (metres from the start line): their road surface is
  // "TUNNEL", which rides as tarmac and tells the race audio it is inside.
  struct Tunnel {
    float from, to;
    int line;
  };
  std::vector<Tunnel> tunnels;
  // Gravel traps (metres from the start line, side +1 left, -1 right): the
  // verge there is "GRAVEL", where a sliding bike throws sand and a fall
  // raises dust.
  struct Gravel {
    float from, to, side;
    int line;
  };
  std::vector<Gravel> gravels;
  // Animated objects above the track (a helicopter): a named bone that a
  // mobile sound can bind to, at a distance along the lap, an offset left
  // (+) or right (-) of the centre line and a height above the ground.
  struct Flyer {
    std::string name;
    float distance, offset, height;
    int line;
  };
  std::vector<Flyer> flyers;
};

// The model boxes of the props trackbuild places (metres).
constexpr float kConeBase = 0.36f, kConeHeight = 0.5f, kBoxSide = 0.6f;

bool ParseFloat(std::istringstream& in, float& v) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  const double d = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end || !std::isfinite(d)) return false;
  v = static_cast<float>(d);
  return true;
}

bool Parse(const std::string& text, Circuit& c, std::string& error) {
  std::istringstream lines(text);
  std::string raw;
  int n = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(n) + ": " + what;
    return false;
  };
  while (std::getline(lines, raw)) {
    ++n;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    std::istringstream in(raw);
    std::string word;
    if (!(in >> word)) continue;
    float a = 0.0f, b = 0.0f, d = 0.0f;
    if (word == "name") {
      if (!(in >> c.name) || c.name.find_first_of("/\\.") != std::string::npos) return fail("a plain name");
    } else if (word == "width") {
      if (!ParseFloat(in, c.width) || c.width < 4.0f || c.width > 40.0f) return fail("width 4 to 40 m");
    } else if (word == "kerb") {
      if (!ParseFloat(in, c.kerb) || c.kerb < 0.2f || c.kerb > 5.0f) return fail("kerb 0.2 to 5 m");
    } else if (word == "verge") {
      if (!ParseFloat(in, c.verge) || c.verge < 2.0f || c.verge > 60.0f) return fail("verge 2 to 60 m");
    } else if (word == "elevation") {
      if (!ParseFloat(in, c.elevation) || std::fabs(c.elevation) > 20.0f) return fail("elevation within 20 m");
    } else if (word == "straight") {
      if (!ParseFloat(in, a) || a <= 0.0f || a > 5000.0f) return fail("straight of 0 to 5000 m");
      c.segments.push_back({a, 0.0f, n});
    } else if (word == "arc") {
      if (!ParseFloat(in, a) || !ParseFloat(in, b) || a == 0.0f || std::fabs(a) > 360.0f || b <= 0.0f || b > 5000.0f)
        return fail("arc <degrees> <radius>");
      if (b <= c.width * 0.5f + c.kerb + c.verge) return fail("radius tighter than the track's half width");
      c.segments.push_back({std::fabs(a) * kTrackPi / 180.0f * b, (a > 0.0f ? 1.0f : -1.0f) / b, n});
    } else if (word == "sectors") {
      if (!ParseFloat(in, a) || !ParseFloat(in, b) || a <= 0.0f || b <= a) return fail("sectors <d1> <d2>, d1 < d2");
      c.sectors[0] = a;
      c.sectors[1] = b;
    } else if (word == "pit") {
      if (!ParseFloat(in, a) || !ParseFloat(in, b) || !ParseFloat(in, d) || a < 0.0f || b <= a || (d != 1.0f && d != -1.0f))
        return fail("pit <from> <to> <1 or -1>");
      c.pitFrom = a;
      c.pitTo = b;
      c.pitSide = d;
    } else if (word == "grid") {
      int slots = 0;
      if (!(in >> slots) || slots < 27 || slots > 60) return fail("grid of 27 to 60 slots");
      c.gridSlots = slots;
    } else if (word == "cone" || word == "box") {
      if (!ParseFloat(in, a) || !ParseFloat(in, b) || a < 0.0f) return fail(word + " <distance> <offset>");
      if (c.props.size() >= static_cast<size_t>(SKD_MobObjDummy::kMaxDummies)) return fail("too many mobile objects");
      c.props.push_back({word == "cone" ? 0 : 1, a, b, n});
    } else if (word == "tv") {
      int id = -1;
      float e = 0.0f, f = 0.0f;
      if (!(in >> id) || id < 0 || id > 127 || !ParseFloat(in, a) || !ParseFloat(in, b) || !ParseFloat(in, d) ||
          !ParseFloat(in, e) || !ParseFloat(in, f) || a < 0.0f || b <= a || (d != 1.0f && d != -1.0f) || e < 0.0f ||
          e > 200.0f || f < 0.0f || f > 100.0f)
        return fail("tv <id 0-127> <from> <to> <1 or -1> <distance> <height>");
      for (const Circuit::TvStretch& t : c.tv)
        if (t.id == id) return fail("tv id " + std::to_string(id) + " used twice");
      c.tv.push_back({id, a, b, d, e, f});
    } else if (word == "stand") {
      if (!ParseFloat(in, a) || !ParseFloat(in, b) || !ParseFloat(in, d) || a < 0.0f || b <= a || b - a > 500.0f ||
          (d != 1.0f && d != -1.0f))
        return fail("stand <from> <to> <1 or -1>, at most 500 m long");
      if (c.stands.size() >= 8) return fail("at most eight stands");
      c.stands.push_back({a, b, d, n});
    } else if (word == "tunnel") {
      if (!ParseFloat(in, a) || !ParseFloat(in, b) || a < 0.0f || b <= a) return fail("tunnel <from> <to>, from < to");
      if (c.tunnels.size() >= 8) return fail("at most eight tunnels");
      c.tunnels.push_back({a, b, n});
    } else if (word == "gravel") {
      if (!ParseFloat(in, a) || !ParseFloat(in, b) || !ParseFloat(in, d) || a < 0.0f || b <= a ||
          (d != 1.0f && d != -1.0f))
        return fail("gravel <from> <to> <1 or -1>");
      if (c.gravels.size() >= 16) return fail("at most sixteen gravel traps");
      c.gravels.push_back({a, b, d, n});
    } else if (word == "flyer") {
      Circuit::Flyer f;
      if (!(in >> f.name) || f.name.find_first_not_of(
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos ||
          f.name.size() > 60 || !ParseFloat(in, f.distance) || !ParseFloat(in, f.offset) || !ParseFloat(in, f.height) ||
          f.distance < 0.0f || std::fabs(f.offset) > 500.0f || f.height < 0.0f || f.height > 500.0f)
        return fail("flyer <name> <distance> <offset> <height>, a plain name, within 500 m");
      for (const Circuit::Flyer& g : c.flyers)
        if (g.name == f.name) return fail("flyer \"" + f.name + "\" named twice");
      if (c.flyers.size() >= 8) return fail("at most eight flyers");
      f.line = n;
      c.flyers.push_back(f);
    } else if (word == "trees") {
      int spots = 0;
      if (!(in >> spots) || spots < kSceneryTrees || spots > 400)
        return fail("trees of " + std::to_string(kSceneryTrees) + " to 400 places");
      c.treeSpots = spots;
    } else if (word == "sun") {
      if (!ParseFloat(in, a) || !ParseFloat(in, b) || !ParseFloat(in, d) || b >= 0.0f ||
          a * a + b * b + d * d < 1e-6f || a * a + b * b + d * d > 1e6f)
        return fail("sun <x> <y> <z>, shining downwards");
      c.hasSun = true;
      c.sun[0] = a;
      c.sun[1] = b;
      c.sun[2] = d;
    } else if (word == "scene") {
      std::string s;
      while (in >> s) {
        if (s.find_first_of("/\\.") != std::string::npos) return fail("a plain scene name");
        c.scenes.push_back(s);
      }
    } else {
      return fail("unknown statement \"" + word + "\"");
    }
    std::string extra;
    if (word != "scene" && (in >> extra)) return fail("unexpected \"" + extra + "\"");
  }
  if (c.name.empty()) {
    error = "the circuit has no name";
    return false;
  }
  if (c.segments.empty()) {
    error = "the circuit has no segments";
    return false;
  }
  for (const Segment& s : c.segments) c.length += s.length;
  for (const Circuit::Prop& p : c.props) {
    if (p.distance >= c.length || std::fabs(p.offset) > c.width * 0.5f + c.kerb + c.verge - 0.5f) {
      error = "line " + std::to_string(p.line) + ": the object is off the track's ground";
      return false;
    }
  }
  if (c.sectors[1] >= c.length) {
    error = "a sector line lies beyond the lap";
    return false;
  }
  if (c.pitTo >= c.length) {
    error = "the pit lane ends beyond the lap";
    return false;
  }
  for (const Circuit::TvStretch& t : c.tv)
    if (t.to > c.length + 0.5f) {
      error = "a tv stretch ends beyond the lap";
      return false;
    }
  for (const Circuit::Tunnel& t : c.tunnels)
    if (t.to > c.length) {
      error = "line " + std::to_string(t.line) + ": the tunnel ends beyond the lap";
      return false;
    }
  for (const Circuit::Gravel& g : c.gravels)
    if (g.to > c.length) {
      error = "line " + std::to_string(g.line) + ": the gravel trap ends beyond the lap";
      return false;
    }
  for (const Circuit::Flyer& f : c.flyers)
    if (f.distance >= c.length) {
      error = "line " + std::to_string(f.line) + ": the flyer stands beyond the lap";
      return false;
    }
  for (const Circuit::Stand& st : c.stands)
    if (st.to > c.length) {
      error = "line " + std::to_string(st.line) + ": the stand ends beyond the lap";
      return false;
    }
  return true;
}

// The centre line every `spacing` metres (the last point before the lap
// closes); false when the lap does not come back to its start.
bool Walk(const Circuit& c, float spacing, std::vector<CentrePoint>& out, std::string& error) {
  const int count = static_cast<int>(std::lround(c.length / spacing));
  const float step = c.length / static_cast<float>(count);
  out.clear();
  // Integrate in fine steps for accuracy.
  GVector3 pos(0.0f, 0.0f, 0.0f);
  float heading = 0.0f;  // 0 is +z; a left turn (+ curvature) turns towards +x
  double along = 0.0;
  size_t seg = 0;
  double segStart = 0.0;
  const int fine = 8;
  for (int i = 0; i <= count; ++i) {
    const double target = static_cast<double>(i) * step;
    while (along < target - 1e-9) {
      while (seg + 1 < c.segments.size() && along >= segStart + c.segments[seg].length - 1e-9) {
        segStart += c.segments[seg].length;
        ++seg;
      }
      // Fine steps that never straddle two segments.
      double h = std::min(static_cast<double>(step) / fine, target - along);
      const double segEnd = segStart + c.segments[seg].length;
      if (seg + 1 < c.segments.size() && along + h > segEnd) h = segEnd - along;
      const float k = c.segments[seg].curvature;
      const float mid = heading + 0.5f * k * static_cast<float>(h);
      pos.x += std::sin(mid) * static_cast<float>(h);
      pos.z += std::cos(mid) * static_cast<float>(h);
      heading += k * static_cast<float>(h);
      along += h;
    }
    while (seg + 1 < c.segments.size() && along >= segStart + c.segments[seg].length - 1e-9) {
      segStart += c.segments[seg].length;
      ++seg;
    }
    const float phase = static_cast<float>(along) / c.length;
    CentrePoint p;
    p.pos = GVector3(pos.x, c.elevation * std::sin(2.0f * kTrackPi * phase), pos.z);
    p.dir = GVector3(std::sin(heading), 0.0f, std::cos(heading));
    p.curvature = c.segments[seg].curvature;
    if (i < count) out.push_back(p);
    else if (p.pos.x * p.pos.x + p.pos.z * p.pos.z > 1.0f ||
             std::fabs(std::remainder(heading, 2.0f * kTrackPi)) > 0.01f) {
      error = "the lap does not close: it ends at (" + std::to_string(pos.x) + ", " + std::to_string(pos.z) +
              ") heading " + std::to_string(heading * 180.0f / kTrackPi) + " degrees (line " +
              std::to_string(c.segments.back().line) + ")";
      return false;
    }
  }
  return true;
}

// The left of a heading (y up, right-handed): the side vector the splines
// compute.
GVector3 SideOf(const GVector3& d) { return GVector3(d.z, 0.0f, -d.x); }

float CentreAt(const std::vector<CentrePoint>& pts, float lapLength, float distance, CentrePoint& out) {
  const float spacing = lapLength / static_cast<float>(pts.size());
  float d = std::fmod(distance, lapLength);
  if (d < 0.0f) d += lapLength;
  const size_t i = static_cast<size_t>(d / spacing) % pts.size();
  out = pts[i];
  return d;
}

// The centre line at a distance, between the two samples around it (the
// props stand where the description puts them, not a sample short).
CentrePoint CentreBetween(const std::vector<CentrePoint>& pts, float lapLength, float distance) {
  const float spacing = lapLength / static_cast<float>(pts.size());
  float d = std::fmod(distance, lapLength);
  if (d < 0.0f) d += lapLength;
  const float at = d / spacing;
  const size_t i = static_cast<size_t>(at) % pts.size();
  const float t = at - std::floor(at);
  const CentrePoint& a = pts[i];
  const CentrePoint& b = pts[(i + 1) % pts.size()];
  CentrePoint out = a;
  out.pos = a.pos + (b.pos - a.pos) * t;
  const GVector3 dir = a.dir + (b.dir - a.dir) * t;
  const float len = dir.Length();
  if (len > 1e-6f) out.dir = dir / len;
  return out;
}

// A point on or within a millimetre of a triangle (seen from above): a
// sample on the edge between two triangles takes the first one tried,
// whatever the last bit of the arithmetic.
bool InTriangleXZ(const GVector3& p, const GVector3& a, const GVector3& b, const GVector3& c) {
  auto cross = [](const GVector3& o, const GVector3& u, const GVector3& v) {
    return static_cast<double>(u.x - o.x) * (v.z - o.z) - static_cast<double>(u.z - o.z) * (v.x - o.x);
  };
  auto edge = [](const GVector3& u, const GVector3& v) {
    return std::sqrt(static_cast<double>(v.x - u.x) * (v.x - u.x) + static_cast<double>(v.z - u.z) * (v.z - u.z));
  };
  const double tol = 1e-3;
  const double d1 = cross(a, b, p) / edge(a, b), d2 = cross(b, c, p) / edge(b, c), d3 = cross(c, a, p) / edge(c, a);
  const bool neg = d1 < -tol || d2 < -tol || d3 < -tol;
  const bool pos = d1 > tol || d2 > tol || d3 > tol;
  return !(neg && pos);
}

int CheckpointAt(const Circuit& c, float d) { return d >= c.sectors[1] && c.sectors[1] > 0.0f ? 2 : d >= c.sectors[0] && c.sectors[0] > 0.0f ? 1 : 0; }

}  // namespace

namespace {

// The ground round the track, out past the far plane of the race's camera
// (its environment files give 2500 m): grass in a height field of 20 m
// cells over the map and 200 m round it, then a flat ring as far again as
// the camera sees. Near the track it follows the height of the nearest
// ground of the map, a little under it and lowered wherever it would rise
// through the map's surfaces, so the stands and trees beyond the verges
// stand on it; further off it levels out to the lowest ground of the lap.
// It is scenery: the collision map keeps the bikes on the verges.
std::string TerrainText(const adjbuild::Mesh& map, const char* colour) {
  constexpr float kCell = 20.0f, kMargin = 200.0f, kHorizon = 3000.0f;
  constexpr float kBelow = 0.1f;    // metres under the map's ground
  constexpr float kFlat = 20.0f;    // metres beyond the map at the map's height
  constexpr float kLevel = 150.0f;  // metres more to level out
  const auto& mv = map.vertices;
  float minX = mv[0].x, maxX = minX, minZ = mv[0].z, maxZ = minZ, lowest = mv[0].y;
  for (const auto& v : mv) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
    lowest = std::min(lowest, v.y);
  }
  const float left = std::floor((minX - kMargin) / kCell) * kCell;
  const float back = std::floor((minZ - kMargin) / kCell) * kCell;
  const int nx = static_cast<int>(std::ceil((maxX + kMargin - left) / kCell));
  const int nz = static_cast<int>(std::ceil((maxZ + kMargin - back) / kCell));
  const auto at = [nx](int i, int j) { return static_cast<size_t>(j * (nx + 1) + i); };
  std::vector<float> height(static_cast<size_t>((nx + 1) * (nz + 1)));
  for (int j = 0; j <= nz; ++j)
    for (int i = 0; i <= nx; ++i) {
      const float x = left + kCell * static_cast<float>(i), z = back + kCell * static_cast<float>(j);
      float nearest = 1e30f, ground = lowest;
      for (const auto& v : mv) {
        const float d = (v.x - x) * (v.x - x) + (v.z - z) * (v.z - z);
        if (d < nearest) nearest = d, ground = v.y;
      }
      const float t = std::clamp((std::sqrt(nearest) - kFlat) / kLevel, 0.0f, 1.0f);
      height[at(i, j)] = ground + (lowest - ground) * t * t * (3.0f - 2.0f * t) - kBelow;
    }
  // Lowered where the field would come within kBelow of a point of the
  // map: its vertices, the middles of its edges and its faces. Lowering
  // never lifts a point already under, so one pass is enough.
  const auto keepUnder = [&](float x, float y, float z) {
    const float fx = (x - left) / kCell, fz = (z - back) / kCell;
    const int i = std::clamp(static_cast<int>(std::floor(fx)), 0, nx - 1);
    const int j = std::clamp(static_cast<int>(std::floor(fz)), 0, nz - 1);
    const float u = fx - static_cast<float>(i), w = fz - static_cast<float>(j);
    // A cell's two triangles meet on the diagonal from (i + 1, j) to (i, j + 1).
    size_t corners[3];
    float h;
    if (u + w <= 1.0f) {
      corners[0] = at(i, j), corners[1] = at(i + 1, j), corners[2] = at(i, j + 1);
      h = height[corners[0]] + (height[corners[1]] - height[corners[0]]) * u + (height[corners[2]] - height[corners[0]]) * w;
    } else {
      corners[0] = at(i + 1, j + 1), corners[1] = at(i, j + 1), corners[2] = at(i + 1, j);
      h = height[corners[0]] + (height[corners[1]] - height[corners[0]]) * (1.0f - u) +
          (height[corners[2]] - height[corners[0]]) * (1.0f - w);
    }
    const float over = h - (y - kBelow);
    if (over > 0.0f)
      for (size_t c : corners) height[c] -= over;
  };
  for (const auto& v : mv) keepUnder(v.x, v.y, v.z);
  for (const auto& f : map.faces) {
    const auto &a = mv[f.v[0]], &b = mv[f.v[1]], &c = mv[f.v[2]];
    keepUnder((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f);
    keepUnder((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    keepUnder((b.x + c.x) * 0.5f, (b.y + c.y) * 0.5f, (b.z + c.z) * 0.5f);
    keepUnder((c.x + a.x) * 0.5f, (c.y + a.y) * 0.5f, (c.z + a.z) * 0.5f);
  }
  std::ostringstream w;
  w.setf(std::ios::fixed);
  w.precision(3);
  w << "mesh terrainmesh triangles\n";
  for (int j = 0; j <= nz; ++j)
    for (int i = 0; i <= nx; ++i)
      w << "v " << left + kCell * static_cast<float>(i) << ' ' << height[at(i, j)] << ' '
        << back + kCell * static_cast<float>(j) << "\n";
  // The ring: each border corner of the field again, pushed out from the
  // field's middle, joined to its neighbour along the border.
  const int inner = (nx + 1) * (nz + 1);
  std::vector<int> border;
  for (int i = 0; i < nx; ++i) border.push_back(i);
  for (int j = 0; j < nz; ++j) border.push_back(j * (nx + 1) + nx);
  for (int i = nx; i > 0; --i) border.push_back(nz * (nx + 1) + i);
  for (int j = nz; j > 0; --j) border.push_back(j * (nx + 1));
  const float midX = left + kCell * static_cast<float>(nx) * 0.5f, midZ = back + kCell * static_cast<float>(nz) * 0.5f;
  const float scale = 1.0f + kHorizon / (kCell * static_cast<float>(std::min(nx, nz)) * 0.5f);
  for (int b : border) {
    const float x = left + kCell * static_cast<float>(b % (nx + 1)), z = back + kCell * static_cast<float>(b / (nx + 1));
    w << "v " << midX + (x - midX) * scale << ' ' << lowest - kBelow << ' ' << midZ + (z - midZ) * scale << "\n";
  }
  // Faces up, as the map's surfaces are drawn.
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) {
      const size_t a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
      w << "i " << a << ' ' << c << ' ' << b << "\ni " << b << ' ' << c << ' ' << d << "\n";
    }
  const int n = static_cast<int>(border.size());
  for (int k = 0; k < n; ++k) {
    const int a = border[k], b = border[(k + 1) % n], fa = inner + k, fb = inner + (k + 1) % n;
    w << "i " << a << ' ' << b << ' ' << fa << "\ni " << b << ' ' << fb << ' ' << fa << "\n";
  }
  w << "end\nmaterial terrainmesh " << colour << " shadowed\n";
  w << "object terrain terrainmesh 0 0 0\nprop terrain ORV_Category Static\n";
  return w.str();
}

// The drawable world of the map: one mesh per surface (tarmac, kerbs,
// grass, gravel) made of the map's own triangles, each drawn in one colour as a
// static object of a potentially-visible-set world whose one sector sees
// everything. Triangles face up.
std::string WorldTextOfMap(const std::string& name, const adjbuild::Mesh& mesh, const std::string& props,
                           const std::string& stands) {
  static const char* const kSurfaces[4] = {"tarmac", "kerb", "grass", "gravel"};
  static const char* const kColours[4] = {"FF4A4A50", "FFC83232", "FF2E8B34", "FFB49B6E"};
  // Each terrain type's surface, by its name: covered road is drawn as road.
  std::vector<int> surfaceOf;
  for (const std::string& t : mesh.terrainNames)
    surfaceOf.push_back(t == "CORDOLO" ? 1 : t == "GRASS" ? 2 : t == "GRAVEL" ? 3 : 0);
  float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
  for (const auto& v : mesh.vertices) {
    minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z), maxZ = std::max(maxZ, v.z);
  }
  std::ostringstream w;
  w.setf(std::ios::fixed);
  w.precision(3);
  w << "# The drawable world of the track " << name << ", written by trackbuild.\n";
  w << "world pvs " << name << "\n";
  for (int s = 0; s < 4; ++s) {
    // The faces of the surface and the vertices they use, renumbered.
    std::vector<int> remap(mesh.vertices.size(), -1);
    std::vector<int> used;
    std::ostringstream faces;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
      const auto& face = mesh.faces[f];
      const bool known = face.terrain >= 0 && static_cast<size_t>(face.terrain) < surfaceOf.size();
      if ((known ? surfaceOf[static_cast<size_t>(face.terrain)] : 0) != s) continue;
      int at[3];
      for (int k = 0; k < 3; ++k) {
        int& r = remap[face.v[k]];
        if (r < 0) {
          r = static_cast<int>(used.size());
          used.push_back(face.v[k]);
        }
        at[k] = r;
      }
      // The map's faces turn the other way.
      faces << "i " << at[0] << ' ' << at[2] << ' ' << at[1] << "\n";
    }
    if (used.empty()) continue;
    w << "mesh " << kSurfaces[s] << "mesh triangles\n";
    for (int v : used) w << "v " << mesh.vertices[v].x << ' ' << mesh.vertices[v].y << ' ' << mesh.vertices[v].z << "\n";
    // The surfaces receive the bikes' shadows.
    w << faces.str() << "end\nmaterial " << kSurfaces[s] << "mesh " << kColours[s] << " shadowed\n";
    w << "object " << kSurfaces[s] << ' ' << kSurfaces[s] << "mesh 0 0 0\n";
    w << "prop " << kSurfaces[s] << " ORV_Category Static\n";
  }
  // The grass beyond the verges, out to the horizon.
  w << TerrainText(mesh, kColours[2]);
  // The cones and boxes, static objects the race moves when bikes strike
  // them: it finds them by their names.
  w << props;
  // The grandstands are the track's too: drawn with it, before what moves
  // (the crowd on their treads).
  w << stands;
  // The sun the race's dynamic objects are lit and shadowed by: the race
  // pipeline binds it by name, the track's environment file turns it.
  w << "light directional LightForDynamics FFFFFFFF 0 100 0 -60 0 -20\n";
  w << "camera start 0 3 -12 0 1 10\n";
  const float left = std::floor(minX - 10.0f), top = std::ceil(maxZ + 10.0f);
  const float width = std::ceil(maxX + 10.0f) - left, height = top - std::floor(minZ - 10.0f);
  w << "grid " << left << ' ' << top << ' ' << width << ' ' << height << "\n";
  w << "sector " << left << ' ' << top << ' ' << width << ' ' << height << " 1\n";
  w << "set 0 0 all\n";
  return w.str();
}

}  // namespace

namespace {

// Numbers in the scene builder's text: fixed, millimetres.
std::ostringstream SceneText() {
  std::ostringstream w;
  w.setf(std::ios::fixed);
  w.precision(3);
  return w;
}

void Point(std::ostringstream& w, const GVector3& p) { w << p.x << ' ' << p.y << ' ' << p.z; }

// The starting grid's scene world. Entry i's girl stands outside her
// rider's slot, a little ahead, facing the view the camera takes of that
// slot: from ahead and outside, at head height, looking back at bike and
// girl. The camera node carries the flight: an animation of a one-bone rig
// whose length is the time the camera spends on each slot.
std::string GridSceneText(const std::string& q, const std::vector<CentrePoint>& samples, float lapLength, float half,
                          int slots) {
  std::ostringstream w = SceneText();
  w << "# The starting grid's scene of the track, written by trackbuild.\n";
  w << "world generic " << q << "\n";
  for (int k = 0; k < slots; ++k) {
    CentrePoint p;
    CentreAt(samples, lapLength, -(8.0f + 4.0f * static_cast<float>(k)), p);
    const float out = k % 2 == 0 ? -1.0f : 1.0f;  // the slot's side, + left
    const GVector3 side = SideOf(p.dir);
    const GVector3 bike = p.pos + side * (out * half * 0.45f);
    const GVector3 girl = bike + side * (out * 1.4f) + p.dir * 0.4f;
    const GVector3 eye = bike + side * (out * 3.5f) + p.dir * 6.0f + GVector3(0.0f, 1.7f, 0.0f);
    const GVector3 look = bike + side * (out * 0.6f) + GVector3(0.0f, 0.9f, 0.0f);
    const int i = k + 1;
    w << "object null_start_umb" << i << '@' << q << " - ";
    Point(w, girl);
    w << "\naim null_start_umb" << i << '@' << q << ' ' << eye.x << ' ' << girl.y << ' ' << eye.z << "\n";
    w << "object camera" << i << '@' << q << " - ";
    Point(w, eye);
    w << "\naim camera" << i << '@' << q << ' ';
    Point(w, look);
    w << "\n";
  }
  w << "object camera@" << q << " - 0 0 0\n";
  w << "skinned rig@" << q << " 0 -40 0\n";
  w << "bone rigbone@" << q << " rig@" << q << " 0 -39 0\n";
  w << "animator " << q << " rig@" << q << "\n";
  w << "animation " << q << '@' << q << " rig@" << q << " 2.5\n";
  w << "prop rig@" << q << " ORV_Category Dynamic\n";
  return w.str();
}

// The scenery's world: the seats of the stands (pieces of about 10 m of
// four stepped tiers beyond the verge, written into `stands` for the
// track's world) as the children of "crowd_root", and
// places for trees round the lap, away from the stands, as the children of
// "trees_root". Places are nulls that face the track; both roots stand at
// the origin, so a child's local matrix is where a model goes. The scenery
// world holds one track at a time: the roots need no qualifier.
std::string SceneryText(const Circuit& c, const std::vector<CentrePoint>& samples, float half, std::string& stands,
                        std::string& error) {
  std::ostringstream w = SceneText();
  std::ostringstream standText = SceneText();
  const std::string& stem = c.name;
  const float beyond = half + c.kerb + c.verge;
  constexpr int kTiers = 4;
  constexpr float kTierDepth = 1.2f, kTierRise = 0.6f, kSeatSpacing = 2.0f, kPiece = 10.0f;
  w << "# The scenery of the track " << stem << ", written by trackbuild.\n";
  w << "world generic " << stem << "_crowd\n";
  w << "object crowd_root - 0 0 0\nobject trees_root - 0 0 0\n";
  // A tier is a box standing on the ground, as deep as a tread and as high
  // as its tread, an object of the track's own world.
  for (int r = 0; r < kTiers; ++r) {
    const float height = kTierRise * static_cast<float>(r + 1);
    if (c.stands.empty()) break;
    standText << "mesh tier" << r << " box " << kTierDepth << ' ' << height << ' ' << kPiece << " at 0 "
              << height * 0.5f << " 0\n";
    standText << "material tier" << r << (r % 2 == 0 ? " FF2A2C32" : " FF34363C") << "\n";
  }
  int pieces = 0, seats = 0;
  std::ostringstream seatText = SceneText();
  for (size_t s = 0; s < c.stands.size(); ++s) {
    const Circuit::Stand& st = c.stands[s];
    const int count = std::max(1, static_cast<int>(std::lround((st.to - st.from) / kPiece)));
    const float length = (st.to - st.from) / static_cast<float>(count);
    for (int k = 0; k < count; ++k) {
      const float mid = st.from + length * (static_cast<float>(k) + 0.5f);
      const CentrePoint p = CentreBetween(samples, c.length, mid);
      const GVector3 side = SideOf(p.dir);
      ++pieces;
      for (int r = 0; r < kTiers; ++r) {
        const float out = st.side * (beyond + 4.0f + kTierDepth * (static_cast<float>(r) + 0.5f));
        const GVector3 at = p.pos + side * out;
        const std::string name = "stand" + std::to_string(pieces) + "_" + std::to_string(r) + "@" + stem;
        standText << "object " << name << " tier" << r << ' ';
        Point(standText, at);
        standText << "\naim " << name << ' ';
        Point(standText, at + p.dir);
        standText << "\nprop " << name << " ORV_Category Static\n";
        // The seats of the tread, facing the track.
        const float up = kTierRise * static_cast<float>(r + 1);
        for (float z = -length * 0.5f + kSeatSpacing * 0.5f; z < length * 0.5f; z += kSeatSpacing) {
          const GVector3 seatAt = at + p.dir * z + GVector3(0.0f, up, 0.0f);
          const GVector3 track = seatAt - side * (st.side * 10.0f);
          const std::string seat = "seat" + std::to_string(++seats) + "@" + stem;
          seatText << "object " << seat << " - ";
          Point(seatText, seatAt);
          seatText << "\naim " << seat << ' ' << track.x << ' ' << seatAt.y << ' ' << track.z << "\nparent " << seat
                   << " crowd_root\n";
        }
      }
    }
  }
  stands = standText.str();
  if (!c.stands.empty() && seats < kSceneryFans) {
    error = "the stands seat " + std::to_string(seats) + " of the crowd's " + std::to_string(kSceneryFans);
    return std::string();
  }
  w << seatText.str();
  // Trees: evenly round the lap, sides in turn, some further out than
  // others; none beside a stand.
  int trees = 0;
  for (int j = 0; j < c.treeSpots * 4 && trees < c.treeSpots; ++j) {
    const float d = c.length * (static_cast<float>(j) + 0.5f) / static_cast<float>(c.treeSpots * 4);
    const float side = (j % 2 == 0) ? 1.0f : -1.0f;
    bool blocked = false;
    for (const Circuit::Stand& st : c.stands)
      if (st.side == side && d > st.from - 15.0f && d < st.to + 15.0f) blocked = true;
    if (blocked || j % 4 > 1) continue;
    const CentrePoint p = CentreBetween(samples, c.length, d);
    const GVector3 at = p.pos + SideOf(p.dir) * (side * (beyond + 6.0f + 3.0f * static_cast<float>(j % 3)));
    const std::string tree = "spot" + std::to_string(++trees) + "@" + stem;
    w << "object " << tree << " - ";
    Point(w, at);
    w << "\nparent " << tree << " trees_root\n";
  }
  if (c.treeSpots > 0 && trees < kSceneryTrees) {
    error = "the lap has room for " + std::to_string(trees) + " of the scenery's " + std::to_string(kSceneryTrees) +
            " trees";
    return std::string();
  }
  return w.str();
}

}  // namespace

bool Build(const std::string& description, Output& out, std::string& error) {
  Circuit c;
  if (!Parse(description, c, error)) return false;
  std::vector<CentrePoint> rows, samples;
  if (!Walk(c, kRowSpacing, rows, error) || !Walk(c, kSampleSpacing, samples, error)) return false;
  out = Output();
  out.stem = c.name;
  out.lapLength = c.length;
  out.gridSlots = c.gridSlots;

  // The map: six vertices a cross-section, five bands between them.
  const float half = c.width * 0.5f;
  const float offsets[6] = {-(half + c.kerb + c.verge), -(half + c.kerb), -half, half, half + c.kerb,
                            half + c.kerb + c.verge};
  const int bands[5] = {2, 1, 0, 1, 2};  // GRASS, CORDOLO, TARMAC
  adjbuild::Mesh mesh;
  mesh.terrainNames = {"TARMAC", "CORDOLO", "GRASS"};
  if (!c.tunnels.empty()) mesh.terrainNames.push_back("TUNNEL");  // type 3, the covered road
  const int gravelTerrain = static_cast<int>(mesh.terrainNames.size());
  if (!c.gravels.empty()) mesh.terrainNames.push_back("GRAVEL");
  mesh.materialNames = mesh.terrainNames;
  const int nrows = static_cast<int>(rows.size());
  if (nrows * 10 > 60000) {
    error = "the lap is too long for one map";
    return false;
  }
  for (const CentrePoint& r : rows) {
    const GVector3 side = SideOf(r.dir);
    for (float o : offsets) {
      const GVector3 v = r.pos + side * o;
      mesh.vertices.push_back({v.x, v.y, v.z});
    }
  }
  for (int r = 0; r < nrows; ++r) {
    const int next = (r + 1) % nrows;
    for (int b = 0; b < 5; ++b) {
      const int a0 = r * 6 + b, a1 = a0 + 1, b0 = next * 6 + b, b1 = b0 + 1;
      adjbuild::Face f, g;
      f.v[0] = a0, f.v[1] = a1, f.v[2] = b1;
      g.v[0] = a0, g.v[1] = b1, g.v[2] = b0;
      int terrain = bands[b];
      const float at = c.length * static_cast<float>(r) / static_cast<float>(nrows);
      if (b == 2)
        for (const Circuit::Tunnel& t : c.tunnels)
          if (at >= t.from && at < t.to) terrain = kTunnelTerrain;
      // The outer bands are the verges: band 0 on the right, band 4 on the left.
      if (b == 0 || b == 4)
        for (const Circuit::Gravel& g : c.gravels)
          if (at >= g.from && at < g.to && (g.side > 0.0f) == (b == 4)) terrain = gravelTerrain;
      f.terrain = g.terrain = f.material = g.material = terrain;
      mesh.faces.push_back(f);
      mesh.faces.push_back(g);
    }
  }
  if (!adjbuild::BuildAdjMapFile(mesh, out.adjacency, error)) return false;

  // The racing line.
  splinepack::Spline line;
  line.closed = true;
  const float sampleSpacing = c.length / static_cast<float>(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    CKD_SplineInfo e;
    e.m_vPos = samples[i].pos;
    e.m_fCurvature = std::fabs(samples[i].curvature) < 0.0001f ? 0.0f : samples[i].curvature;
    e.m_fRoomSide = half;
    e.m_fRoomOther = half;
    e.m_uCheckPoint = static_cast<uint8_t>(CheckpointAt(c, sampleSpacing * static_cast<float>(i)));
    e.m_iTvCameraId = -1;
    for (const Circuit::TvStretch& t : c.tv) {
      const float at = sampleSpacing * static_cast<float>(i);
      if (at >= t.from && at < t.to) e.m_iTvCameraId = static_cast<int8_t>(t.id);
    }
    // The ground triangle: one of the two road faces of its row.
    const int row = static_cast<int>(static_cast<float>(i) * sampleSpacing / (c.length / nrows)) % nrows;
    for (int k = 0; k < 6 && e.m_uGroundTriangle == CKD_SplineInfo::kNoTriangle; ++k) {
      const int r = (row + nrows + (k / 2 == 0 ? 0 : k / 2 == 1 ? -1 : 1)) % nrows;
      const int face = (r * 5 + 2) * 2 + (k % 2);
      const adjbuild::Face& f = mesh.faces[static_cast<size_t>(face)];
      const auto& va = mesh.vertices[f.v[0]];
      const auto& vb = mesh.vertices[f.v[1]];
      const auto& vc = mesh.vertices[f.v[2]];
      if (InTriangleXZ(e.m_vPos, GVector3(va.x, va.y, va.z), GVector3(vb.x, vb.y, vb.z), GVector3(vc.x, vc.y, vc.z)))
        e.m_uGroundTriangle = static_cast<uint16_t>(face);
    }
    line.samples.push_back(e);
  }
  splinepack::ComputeDistances(line);

  // The pit lane: open, on the verge beside the line, joined at both ends.
  std::vector<splinepack::Spline> splines = {line};
  std::vector<splinepack::Link> links;
  if (c.pitFrom >= 0.0f) {
    splinepack::Spline pit;
    const float offset = c.pitSide * -(half + c.kerb + c.verge * 0.5f);
    for (float d = c.pitFrom; d <= c.pitTo; d += kSampleSpacing) {
      CentrePoint p;
      CentreAt(samples, c.length, d, p);
      CKD_SplineInfo e;
      e.m_vPos = p.pos + SideOf(p.dir) * offset;
      e.m_fRoomSide = e.m_fRoomOther = c.verge * 0.5f;
      e.m_iTvCameraId = -1;
      pit.samples.push_back(e);
    }
    splinepack::ComputeDistances(pit);
    if (pit.samples.size() >= 2) {
      const int n = static_cast<int>(samples.size());
      links.push_back({0, 1, static_cast<int>(c.pitFrom / sampleSpacing) % n, 0});
      links.push_back({1, 0, static_cast<int>(pit.samples.size()) - 1, static_cast<int>(c.pitTo / sampleSpacing) % n});
      splines.push_back(pit);
    }
  }
  out.package = splinepack::WritePackage(splines, links);

  // The guidance text: a node every 10 m, the first of each sector flagged
  // as a check point.
  {
    CKD_HermiteCurveGraph g;
    g.SetName("AIGuidanceSpline");
    g.Dictionary().SetCount(1);
    g.Dictionary().SetName(0, "CheckPoint");
    g.Dictionary().SetType(0, kCurveInt);
    const int nodes = std::min(CKD_HermiteCurveGraph::kMaxNodes, std::max(3, static_cast<int>(c.length / 10.0f)));
    for (int i = 0; i < nodes; ++i) {
      const float d = c.length * static_cast<float>(i) / static_cast<float>(nodes);
      CentrePoint p;
      CentreAt(samples, c.length, d, p);
      auto* node = ORV::GMemNew<CKD_HermiteCurveGraphNode>(ORV::gmem, __FILE__, __LINE__, __func__);
      node->m_vPosition = p.pos;
      node->m_vTangent = p.dir;
      g.AddNode(node);
      // Flagged: the first node of each sector (the start line's too).
      const float before = c.length * static_cast<float>(i - 1) / static_cast<float>(nodes);
      node->m_oData.SetInt(0, i == 0 || CheckpointAt(c, d) != CheckpointAt(c, before) ? 1 : 0);
    }
    for (int i = 0; i < nodes; ++i) g.GetNode(i)->AddAdjacency(g.GetNode((i + 1) % nodes));
    out.guidance = WriteHermiteCurveGraph(g);
  }

  // The starting grid: the start line's two ends, then the slots, two
  // abreast and staggered, behind the line.
  {
    CKD_HermiteCurveGraph g;
    g.SetName("StartingGrid");
    const GVector3 side = SideOf(samples[0].dir);
    auto add = [&g](const GVector3& pos, const GVector3& dir) {
      auto* node = ORV::GMemNew<CKD_HermiteCurveGraphNode>(ORV::gmem, __FILE__, __LINE__, __func__);
      node->m_vPosition = pos;
      node->m_vTangent = dir;
      g.AddNode(node);
    };
    add(samples[0].pos - side * half, samples[0].dir);
    add(samples[0].pos + side * half, samples[0].dir);
    for (int k = 0; k < c.gridSlots; ++k) {
      CentrePoint p;
      CentreAt(samples, c.length, -(8.0f + 4.0f * static_cast<float>(k)), p);
      const float lateral = (k % 2 == 0 ? -1.0f : 1.0f) * half * 0.45f;
      add(p.pos + SideOf(p.dir) * lateral, p.dir);
    }
    out.grid = WriteHermiteCurveGraph(g);
  }

  // The mobile objects as the scene's dummies, standing on the centre
  // line's height and facing along the lap.
  std::ostringstream props = SceneText();
  if (!c.props.empty()) {
    std::vector<SKD_MobObjDummy> dummies;
    int cones = 0, boxes = 0;
    // Orange cones and brown boxes, standing on their base.
    props << "mesh MO_ConeMesh box " << kConeBase << ' ' << kConeHeight << ' ' << kConeBase << " at 0 "
          << kConeHeight * 0.5f << " 0\nmaterial MO_ConeMesh FFFF7A10 shadowed\n";
    props << "mesh MO_BoxMesh box " << kBoxSide << ' ' << kBoxSide << ' ' << kBoxSide << " at 0 " << kBoxSide * 0.5f
          << " 0\nmaterial MO_BoxMesh FF9A6A38 shadowed\n";
    for (const Circuit::Prop& prop : c.props) {
      const CentrePoint p = CentreBetween(samples, c.length, prop.distance);
      SKD_MobObjDummy d;
      std::snprintf(d.m_szName, sizeof d.m_szName, prop.kind == 0 ? "MO_Cone%02d" : "MO_Box%02d",
                    prop.kind == 0 ? ++cones : ++boxes);
      d.m_iKind = prop.kind;
      d.m_vPosition = p.pos + SideOf(p.dir) * prop.offset;
      d.m_fYaw = std::atan2(p.dir.x, p.dir.z);
      const float h = prop.kind == 0 ? kConeBase * 0.5f : kBoxSide * 0.5f;
      d.m_vBoxMin = GVector3(-h, 0.0f, -h);
      d.m_vBoxMax = GVector3(h, prop.kind == 0 ? kConeHeight : kBoxSide, h);
      dummies.push_back(d);
      props << "object " << d.m_szName << (prop.kind == 0 ? " MO_ConeMesh " : " MO_BoxMesh ");
      Point(props, d.m_vPosition);
      props << "\nrotate " << d.m_szName << " 0 " << d.m_fYaw * 180.0f / kTrackPi << " 0\nprop " << d.m_szName
            << " ORV_Category Static\n";
    }
    out.mobileObjects = WriteMobObjDummies(dummies);
  }

  // The TV cameras. Key-frame positions are the racing line's distances
  // to the end of the lap, as the samples carry them.
  if (!c.tv.empty()) {
    std::vector<cameralib::SKD_TvCameraDesc> cams;
    for (const Circuit::TvStretch& t : c.tv) {
      CentrePoint a, b;
      CentreAt(samples, c.length, t.from, a);
      CentreAt(samples, c.length, t.to, b);
      const float out = t.side * (half + c.kerb + t.distance);
      cameralib::SKD_TvCameraDesc d;
      d.m_iIndex = t.id;
      d.m_sName = "Tv " + std::to_string(t.id);
      d.m_vPosition = a.pos + SideOf(a.dir) * out + GVector3(0.0f, t.height, 0.0f);
      const GVector3 end = b.pos + SideOf(b.dir) * out + GVector3(0.0f, t.height, 0.0f);
      d.m_vPosOffset = end - d.m_vPosition;
      d.m_fStartPos = c.length - t.from;
      d.m_fStopPos = c.length - t.to;
      d.m_oKeyFrames = {{0.75f, d.m_fStartPos}, {0.5f, d.m_fStopPos}};
      d.m_bVibration = true;
      d.m_avSpring[0] = GVector3(12.0f, 0.3f, 1.0f);
      d.m_avSpring[1] = GVector3(9.0f, 0.2f, 1.0f);
      d.m_fMaxVibTime = 0.6f;
      d.m_fDelayBeforeStart = 0.1f;
      d.m_bTargetNoise = true;
      cams.push_back(d);
    }
    out.tvCameras = cameralib::WriteTvCameraFile(cams, cameralib::CKD_TvCameraSet::kAbsolutePositionsVersion);
  }

  // The after-effect script: per weather a default the track's cameras
  // inherit, and the views' virtual cameras under it.
  {
    struct Look {
      const char* weather;
      const char* fogDensity;
      const char* bloomStart;
      bool drops;
    };
    const Look looks[] = {{"Sunny", "0.0006", "0.75", false},
                          {"Wet", "0.0015", "0.8", true},
                          {"Cloudy", "0.0012", "0.85", false},
                          {"Rainy", "0.0025", "0.9", true}};
    std::vector<cameralib::SKD_AfxScriptEntry> afx;
    for (const Look& l : looks) {
      cameralib::SKD_AfxScriptEntry base;
      base.m_sName = std::string(l.weather) + " Default";
      base.m_sWeather = l.weather;
      base.m_bDefaultForExtern = true;
      // The haze is white towards the sun and grey away from it; the render
      // pipeline's own colours are a deep blue and a dark purple.
      base.m_oKeys = {{"Fog", "Active", "true"},
                      {"Fog", "Density", l.fogDensity},
                      {"Fog", "LightColor", "255, 255, 255, 255"},
                      {"Fog", "NoLightColor", "128, 128, 128, 255"},
                      {"Bloom", "BloomEnable", "true"},
                      {"Bloom", "BloomStart", l.bloomStart},
                      {"Drops", "DoUpdate", l.drops ? "true" : "false"},
                      {"Drops", "DoRender", l.drops ? "true" : "false"}};
      // The sun's glow and flares in sunny weather, the sun far along the
      // light's way back (inside the camera's range), kept at that offset
      // from the eye.
      if (c.hasSun && std::string(l.weather) == "Sunny") {
        const float length = std::sqrt(c.sun[0] * c.sun[0] + c.sun[1] * c.sun[1] + c.sun[2] * c.sun[2]);
        char offset[96];
        std::snprintf(offset, sizeof offset, "%.1f, %.1f, %.1f", -c.sun[0] / length * kSunDistance,
                      -c.sun[1] / length * kSunDistance, -c.sun[2] / length * kSunDistance);
        base.m_oKeys.push_back({"Flare", "GlowActive", "true"});
        base.m_oKeys.push_back({"Flare", "FlaresActive", "true"});
        base.m_oKeys.push_back({"Flare", "SunOffset", offset});
      }
      afx.push_back(base);
      const char* const views[] = {"InGame", "GameFall", "GameOrbit", "GameStill", "GameUmbrella"};
      for (const char* v : views) {
        cameralib::SKD_AfxScriptEntry e;
        e.m_sName = std::string(l.weather) + v;
        e.m_sWeather = l.weather;
        e.m_sParentName = base.m_sName;
        if (std::string(v) == "InGame") e.m_oKeys = {{"MotionBlur", "Active", "true"}, {"MotionBlur", "Strenght", "0.4"}};
        // The fall view blurs up to 4 pixels, growing evenly from the
        // focus (the pipeline's own circle of 0.1 pixels blurs nothing).
        if (std::string(v) == "GameFall")
          e.m_oKeys = {{"Dof", "Active", "true"},
                       {"Dof", "Exponent", "1"},
                       {"Dof", "MaxCircleOfConfusion", "4"},
                       {"Dof", "DefaultFocusedDist", "10"}};
        afx.push_back(e);
      }
    }
    out.afterEffects = cameralib::WriteAfxScript(afx);
  }

  out.gridScene = GridSceneText("grid_" + c.name, samples, c.length, half, c.gridSlots);
  std::string stands;
  out.scenery = SceneryText(c, samples, half, stands, error);
  if (out.scenery.empty()) return false;
  // Each flyer is the one bone of a rig of its own, which an animator
  // drives: the world's animated targets are where mobile sounds bind.
  for (const Circuit::Flyer& f : c.flyers) {
    const CentrePoint p = CentreBetween(samples, c.length, f.distance);
    const GVector3 at = p.pos + SideOf(p.dir) * f.offset + GVector3(0.0f, f.height, 0.0f);
    std::ostringstream w = SceneText();
    w << "skinned " << f.name << "_rig ";
    Point(w, at);
    w << "\nbone " << f.name << ' ' << f.name << "_rig 0 0 0\n";
    w << "animator " << f.name << "_flight " << f.name << "_rig\n";
    w << "prop " << f.name << "_rig ORV_Category Dynamic\n";
    stands += w.str();
  }
  out.world = WorldTextOfMap(c.name, mesh, props.str(), stands);

  const std::string stem = c.name;
  std::vector<std::pair<std::string, std::string>> files = {
      {"AdjFile", stem + ".adj"}, {"BufFile", stem + ".buf"}, {"SplFile", stem + ".spl"},
      {"StrGrdSplFile", stem + "_grid.spl"},
      // The environment and the race pipeline live in the game's data.
      {"EnvFile", "[GamePath]\\Data\\Env\\" + stem + "_env.xml"},
      {"RenderPipeFile", "[GamePath]\\Data\\RacePipeline.xml"},
      {"ScnFile0", stem + ".bin"}};
  if (!out.mobileObjects.empty()) files.push_back({"MobObjFile", stem + ".mob"});
  if (!out.tvCameras.empty()) files.push_back({"CamFile", stem + "_tv.cam"});
  files.push_back({"AfxFlowFile", stem + "_afx.afl"});
  files.push_back({"GridFile", "grid_" + stem + ".bin"});
  if (!c.stands.empty() || c.treeSpots > 0) files.push_back({"CrowdFile", stem + "_crowd.bin"});
  if (c.scenes.empty()) c.scenes.push_back(stem);
  for (const std::string& s : c.scenes) out.scenes.push_back({s, WriteSceneDescription(files)});
  return true;
}

}  // namespace trackbuild
