// Writer of adjacency-map files ("ADJ_DATA"), beside their reader (AdjMap.h).
// The adjbuild tool (tools/adjbuild) is a front end over it, and the tests
// that need maps build them with it.
//
// Two levels:
//  - WriteRaw lays out header, triangle records, name block and material
//    records exactly as given (tests use it, together with the Put helpers,
//    to build damaged files);
//  - BuildRawMap turns a triangle mesh (3-D vertices, faces with terrain and
//    material) into the raw form: it orders every triangle's corners for the
//    map's inside test, computes planes, finds the neighbour across each
//    edge (with the neighbour's number of the shared edge) and marks the
//    remaining edges as borders.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace adjbuild {

constexpr uint16_t kBorderBase = 0xFEFF;

struct RawTriangle {
  uint16_t adj[3] = {0, 0, 0};
  float normal[3] = {0.0f, 1.0f, 0.0f};
  float d = 0.0f;
  uint32_t flags = 0;
  float vert[3][2] = {};  // (x, z)
  uint16_t grey = 0;
};

struct RawMap {
  int8_t version = 1;
  int8_t format = 20;
  std::vector<RawTriangle> triangles;
  std::vector<uint8_t> nameBlock;
  std::vector<std::string> materials;  // surface names
};

inline void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) { PutU32(b, at, static_cast<uint32_t>(v)); }
inline void PutF32(std::vector<uint8_t>& b, size_t at, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(b, at, u);
}

// Offsets inside a written file.
constexpr size_t kHeaderSize = 28;
constexpr size_t kTriangleSize = 52;
inline size_t TriangleOffset(size_t i) { return kHeaderSize + i * kTriangleSize; }

// uint16 count, count + 1 offsets from the block start, the characters.
inline std::vector<uint8_t> MakeNameBlock(const std::vector<std::string>& names) {
  const size_t table = 2 + 2 * (names.size() + 1);
  size_t total = table;
  for (const std::string& n : names) total += n.size();
  std::vector<uint8_t> b(total);
  PutU16(b, 0, static_cast<uint16_t>(names.size()));
  size_t at = table;
  for (size_t i = 0; i < names.size(); ++i) {
    PutU16(b, 2 + 2 * i, static_cast<uint16_t>(at));
    std::memcpy(b.data() + at, names[i].data(), names[i].size());
    at += names[i].size();
  }
  PutU16(b, 2 + 2 * names.size(), static_cast<uint16_t>(at));
  return b;
}

inline std::vector<uint8_t> WriteRaw(const RawMap& m) {
  const size_t n = m.triangles.size();
  std::vector<uint8_t> b(kHeaderSize + n * kTriangleSize + m.nameBlock.size() + m.materials.size() * 128, 0);
  std::memcpy(b.data(), "ADJ_DATA", 8);
  b[8] = static_cast<uint8_t>(m.version);
  b[9] = static_cast<uint8_t>(m.format);
  PutI32(b, 16, static_cast<int32_t>(n));
  PutI32(b, 20, static_cast<int32_t>(m.nameBlock.size()));
  PutI32(b, 24, static_cast<int32_t>(m.materials.size()));
  for (size_t i = 0; i < n; ++i) {
    const RawTriangle& t = m.triangles[i];
    const size_t at = TriangleOffset(i);
    for (int e = 0; e < 3; ++e) PutU16(b, at + 2 * e, t.adj[e]);
    for (int k = 0; k < 3; ++k) PutF32(b, at + 6 + 4 * k, t.normal[k]);
    PutF32(b, at + 18, t.d);
    PutU32(b, at + 22, t.flags);
    for (int v = 0; v < 3; ++v) {
      PutF32(b, at + 26 + 8 * v, t.vert[v][0]);
      PutF32(b, at + 30 + 8 * v, t.vert[v][1]);
    }
    PutU16(b, at + 50, t.grey);
  }
  size_t at = kHeaderSize + n * kTriangleSize;
  if (!m.nameBlock.empty()) std::memcpy(b.data() + at, m.nameBlock.data(), m.nameBlock.size());
  at += m.nameBlock.size();
  for (const std::string& name : m.materials) {
    std::memcpy(b.data() + at + 64, name.data(), name.size() < 63 ? name.size() : 63);
    at += 128;
  }
  return b;
}

// ---------------------------------------------------------------- meshes

struct Vertex {
  float x, y, z;
};

struct Face {
  int v[3];
  int terrain = 0;
  int material = 0;
  int borderTerrain = -1;  // terrain type of this face's border edges; -1: the face's own
  uint8_t grey[3] = {31, 31, 31};
  bool mark = false;    // triangle mark (format 21)
  bool noHull = false;  // no hull contacts while the front wheel stands here
};

struct Mesh {
  int format = 20;
  std::vector<Vertex> vertices;
  std::vector<Face> faces;
  std::vector<std::string> terrainNames;
  std::vector<std::string> materialNames;
};

inline bool BuildRawMap(const Mesh& mesh, RawMap& out, std::string& error) {
  out = RawMap();
  out.format = static_cast<int8_t>(mesh.format);
  const size_t n = mesh.faces.size();
  if (n == 0 || n >= kBorderBase) return error = "face count must be 1 to 65278", false;
  if (mesh.terrainNames.empty() || mesh.materialNames.empty())
    return error = "at least one terrain name and one material are needed", false;
  for (const std::string& m : mesh.materialNames)
    if (m.size() > 63) return error = "material name longer than 63 characters", false;
  // The name block's count and offsets are 16-bit.
  size_t nameBytes = 2 + 2 * (mesh.terrainNames.size() + 1);
  for (const std::string& t : mesh.terrainNames) nameBytes += t.size();
  if (nameBytes > 0xFFFF) return error = "terrain names do not fit the 64 KiB name block", false;
  out.nameBlock = MakeNameBlock(mesh.terrainNames);
  out.materials = mesh.materialNames;
  const int types = static_cast<int>(mesh.terrainNames.size());

  std::vector<std::array<int, 3>> corners(n);
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edges;
  out.triangles.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Face& f = mesh.faces[i];
    int c[3] = {f.v[0], f.v[1], f.v[2]};
    for (int k : c)
      if (k < 0 || static_cast<size_t>(k) >= mesh.vertices.size()) return error = "vertex index out of range", false;
    if (f.terrain < 0 || f.terrain >= types || f.terrain >= 32) return error = "terrain out of range", false;
    if (f.borderTerrain >= types || f.borderTerrain >= 32) return error = "border terrain out of range", false;
    if (f.material < 0 || static_cast<size_t>(f.material) >= mesh.materialNames.size() || f.material > 1023)
      return error = "material out of range", false;
    auto P = [&](int k) { return mesh.vertices[c[k]]; };
    const float area = (P(1).x - P(0).x) * (P(2).z - P(0).z) - (P(1).z - P(0).z) * (P(2).x - P(0).x);
    if (area == 0.0f) return error = "degenerate face", false;
    if (area > 0.0f) std::swap(c[1], c[2]);  // the map's inside test wants the other turn
    const Vertex a = P(0), b = P(1), d = P(2);
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = d.x - a.x, vy = d.y - a.y, vz = d.z - a.z;
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0.0f)) return error = "degenerate face", false;
    nx /= len;
    ny /= len;
    nz /= len;
    if (ny < 0.0f) {
      nx = -nx;
      ny = -ny;
      nz = -nz;
    }
    if (ny < 1e-4f) return error = "vertical face", false;
    RawTriangle& t = out.triangles[i];
    t.normal[0] = nx;
    t.normal[1] = ny;
    t.normal[2] = nz;
    t.d = -(nx * a.x + ny * a.y + nz * a.z);
    for (int k = 0; k < 3; ++k) {
      t.vert[k][0] = P(k).x;
      t.vert[k][1] = P(k).z;
    }
    t.flags = (static_cast<uint32_t>(f.material) << 6) | (static_cast<uint32_t>(f.terrain) << 16) |
              (f.noHull ? (1u << 29) : 0u);
    t.grey = static_cast<uint16_t>((f.grey[0] & 31) | ((f.grey[1] & 31) << 5) | ((f.grey[2] & 31) << 10) |
                                   (f.mark ? 0x8000 : 0));
    for (int e = 0; e < 3; ++e) {
      corners[i][e] = c[e];
      const int p = c[e], q = c[(e + 1) % 3];
      edges[{std::min(p, q), std::max(p, q)}].push_back({static_cast<int>(i), e});
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const Face& f = mesh.faces[i];
    RawTriangle& t = out.triangles[i];
    for (int e = 0; e < 3; ++e) {
      const int p = corners[i][e], q = corners[i][(e + 1) % 3];
      const auto& users = edges[{std::min(p, q), std::max(p, q)}];
      if (users.size() > 2) return error = "edge shared by more than two faces", false;
      if (users.size() == 2) {
        const auto& other = users[0].first == static_cast<int>(i) ? users[1] : users[0];
        t.adj[e] = static_cast<uint16_t>(other.first);
        t.flags |= static_cast<uint32_t>(other.second) << (2 * e);
      } else {
        const int border = f.borderTerrain >= 0 ? f.borderTerrain : f.terrain;
        t.adj[e] = static_cast<uint16_t>(kBorderBase + border);
      }
    }
  }
  return true;
}

inline bool BuildAdjMapFile(const Mesh& mesh, std::vector<uint8_t>& bytes, std::string& error) {
  RawMap raw;
  if (!BuildRawMap(mesh, raw, error)) return false;
  bytes = WriteRaw(raw);
  return true;
}

// A flat rectangle of nx by nz square cells of the given size from (x0, z0),
// two faces per cell, all of terrain 0 and material 0 ("TARMAC").
inline Mesh MakeFlatGrid(int nx, int nz, float cell, float x0, float z0, float y = 0.0f) {
  Mesh m;
  for (int j = 0; j <= nz; ++j)
    for (int i = 0; i <= nx; ++i) m.vertices.push_back({x0 + cell * i, y, z0 + cell * j});
  auto at = [&](int i, int j) { return j * (nx + 1) + i; };
  for (int j = 0; j < nz; ++j) {
    for (int i = 0; i < nx; ++i) {
      Face a, b;
      a.v[0] = at(i, j);
      a.v[1] = at(i + 1, j);
      a.v[2] = at(i + 1, j + 1);
      b.v[0] = at(i, j);
      b.v[1] = at(i + 1, j + 1);
      b.v[2] = at(i, j + 1);
      m.faces.push_back(a);
      m.faces.push_back(b);
    }
  }
  m.terrainNames = {"TARMAC"};
  m.materialNames = {"TARMAC"};
  return m;
}

}  // namespace adjbuild
