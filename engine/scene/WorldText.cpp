#include "engine/scene/WorldText.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/EngineStreamContextBase.h"
#include "engine/render/IGenericMaterial.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/Texture.h"
#include "engine/render/VertexBuffer.h"
#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/scene/AmbientLight.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/PVSWorld.h"
#include "engine/scene/PointLight.h"
#include "engine/scene/SpotLight.h"
#include "engine/scene/WorldManager.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/GVariant.h"
#include "orv/PropertyCollection.h"
#include "orv/UserData.h"
#include "orv/MemoryOutputStream.h"
#include "orv/Stream.h"
#include "orv/Hash.h"
#include "pl/file.h"

namespace ORV {

namespace {

// Limits that keep a hostile description from asking for absurd amounts.
constexpr unsigned kWorldTextMaxVertices = 65536;
constexpr unsigned kWorldTextMaxSectors = 4096;
constexpr unsigned kWorldTextMaxSubsectors = 64;
constexpr unsigned kWorldTextMaxSides = 64;
constexpr unsigned kWorldTextMaxLevels = 8;
constexpr unsigned kWorldTextMaxAnimations = 1024;
constexpr unsigned kWorldTextMaxPoses = 1024;
constexpr unsigned kWorldTextMaxKeys = 256;
constexpr unsigned kWorldTextMaxKeyPoses = 8;
constexpr unsigned kWorldTextMaxTextureSide = 1024;

using WorldTextTokens = std::vector<std::string>;

bool WorldTextFloat(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(s.c_str(), &end);
  if (errno != 0 || *end != '\0' || v != v) return false;
  out = v;
  return true;
}

bool WorldTextUnsigned(const std::string& s, unsigned& out, unsigned limit) {
  if (s.empty() || s[0] == '-' || s[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v >= limit) return false;
  out = static_cast<unsigned>(v);
  return true;
}

bool WorldTextColour(const std::string& s, GColor& out) {
  if (s.size() != 8) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 16);
  if (*end != '\0') return false;
  out = GColor(static_cast<uint32_t>(v));
  return true;
}

// Floats of tokens[first, first + n).
bool WorldTextFloats(const WorldTextTokens& t, size_t first, size_t n, float* out) {
  if (t.size() < first + n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!WorldTextFloat(t[first + i], out[i])) return false;
  return true;
}

struct WorldTextMesh {
  std::string name;
  bool coloured = false;
  bool shadowed = false;
  GColor colour{0xFFFFFFFFu};
  std::string materialName;   // empty: the material is unnamed
  ITexture2d* texture = nullptr;  // held by the reader's texture list
  std::vector<GVector3> vertices;
  std::vector<unsigned> indices;
};

// A picture painted by the description: its texels (0xAARRGGBB, rows top
// first) go into the texture when the whole description is read.
struct WorldTextTexture {
  std::string name;
  unsigned width = 0, height = 0;
  std::vector<uint32_t> texels;
  ITexture2d* texture = nullptr;  // one reference
};

// Paints colour over the texel with coverage 0..1 (the colour's own alpha
// scales it): colour and alpha both blend towards the painted value.
void WorldTextBlend(uint32_t& texel, uint32_t colour, float coverage) {
  const float a = coverage * static_cast<float>(colour >> 24) / 255.0f;
  if (!(a > 0.0f)) return;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float under = static_cast<float>((texel >> shift) & 0xFFu);
    const float over = shift == 24 ? 255.0f : static_cast<float>((colour >> shift) & 0xFFu);
    const float v = under + (over - under) * (a > 1.0f ? 1.0f : a);
    out |= static_cast<uint32_t>(v + 0.5f) << shift;
  }
  texel = out;
}

// One bone of a named pose: turned about its own axes (degrees, X then Y
// then Z) and moved in its parent's space, from where it was built.
struct WorldTextPoseBone {
  CObject3d* bone;
  std::string name;
  GVector3 turn;
  GVector3 move;
};

struct WorldTextPose {
  std::string name;
  std::vector<WorldTextPoseBone> bones;
};

// A key of an animation: a time and the poses it puts together, each a
// pose's index (none: the built pose).
struct WorldTextKey {
  float time;
  std::vector<int> poses;
};

// An animation as declared: the bones' placements when it was, and its
// keys; its tracks are made once the whole description is read.
struct WorldTextAnimation {
  std::string name;
  CAnimation* animation = nullptr;  // held by the world's animation manager
  CSkeleton* skeleton = nullptr;
  std::vector<GMatrix> built;
  float seconds = 0.0f;
  std::vector<WorldTextKey> keys;
};

// A number as the messages show it.
std::string WorldTextNumber(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// An up vector not parallel to the view from eye to target (a light
// looking straight down takes +Z as its up).
GVector3 WorldTextUp(const GVector3& eye, const GVector3& target) {
  const GVector3 d = target - eye;
  return (d.x == 0.0f && d.z == 0.0f) ? GVector3(0, 0, 1) : GVector3(0, 1, 0);
}

class WorldTextReader {
 public:
  ~WorldTextReader() {
    for (CObject3d* o : m_objects) o->Release();
    for (WorldTextTexture& t : m_textures)
      if (t.texture) t.texture->Release();
    if (m_world) m_world->Release();
  }

  CWorld* Run(const char* text, size_t size, TString<char>* error) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
      if (text[i] == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (text[i] != '\r') {
        line += text[i];
      }
    }
    lines.push_back(line);
    for (m_line = 0; m_line < lines.size(); ++m_line) {
      WorldTextTokens tokens = Split(lines[m_line]);
      if (tokens.empty()) continue;
      if (!Statement(tokens, lines)) {
        if (error) *error = TString<char>(("line " + std::to_string(m_line + 1) + ": " + m_why).c_str());
        return nullptr;
      }
    }
    if (!m_world) {
      if (error) *error = TString<char>("line 1: no world statement");
      return nullptr;
    }
    if (!Finish()) {
      if (error) *error = TString<char>(m_why.c_str());
      return nullptr;
    }
    CWorld* world = m_world;
    m_world = nullptr;
    return world;
  }

 private:
  static WorldTextTokens Split(const std::string& line) {
    WorldTextTokens out;
    std::string token;
    for (char c : line) {
      if (c == '#') break;
      if (c == ' ' || c == '\t') {
        if (!token.empty()) out.push_back(token);
        token.clear();
      } else {
        token += c;
      }
    }
    if (!token.empty()) out.push_back(token);
    return out;
  }

  bool Fail(const std::string& why) {
    m_why = why;
    return false;
  }

  bool Statement(const WorldTextTokens& t, const std::vector<std::string>& lines) {
    const std::string& s = t[0];
    if (s == "world") return World(t);
    if (!m_world) return Fail("the first statement must be \"world\"");
    if (s == "mesh") return Mesh(t, lines);
    if (s == "material") return Material(t);
    if (s == "texture") return Texture(t);
    if (s == "paint") return Paint(t);
    if (s == "object") return Object(t);
    if (s == "lod") return Lod(t);
    if (s == "skinned") return Skinned(t);
    if (s == "bone") return Bone(t);
    if (s == "animator") return Animator(t);
    if (s == "animation") return Animation(t);
    if (s == "play") return Play(t);
    if (s == "pose") return Pose(t);
    if (s == "key") return Key(t);
    if (s == "level") return Level(t);
    if (s == "parent") return Parent(t);
    if (s == "rotate") return Rotate(t);
    if (s == "aim") return Aim(t);
    if (s == "light") return Light(t);
    if (s == "camera") return Camera(t);
    if (s == "prop") return Property(t);
    if (s == "grid" || s == "sector" || s == "set") {
      if (!m_pvs) return Fail("\"" + s + "\" needs a pvs world");
      if (s == "grid") return Grid(t);
      if (s == "sector") return Sector(t);
      return Set(t);
    }
    return Fail("unknown statement \"" + s + "\"");
  }

  bool World(const WorldTextTokens& t) {
    if (m_world) return Fail("a second world statement");
    if (t.size() != 3) return Fail("expected: world generic|pvs <name>");
    unsigned id = 0;
    if (t[1] == "generic")
      id = ClassId::CGenericWorld;
    else if (t[1] == "pvs")
      id = ClassId::CPVSWorld;
    else
      return Fail("unknown world kind \"" + t[1] + "\"");
    m_world = CWorldManager::Create(id);
    if (!m_world || m_world->Initialize() != eWorldResult_Success) return Fail("the world class is not registered");
    m_world->SetName(t[2].c_str());
    m_pvs = id == ClassId::CPVSWorld;
    return true;
  }

  bool NameFree(const std::string& name) {
    for (const WorldTextMesh& m : m_meshes)
      if (m.name == name) return false;
    for (const std::string& n : m_names)
      if (n == name) return false;
    return true;
  }

  bool Mesh(const WorldTextTokens& line, const std::vector<std::string>& lines) {
    if (line.size() < 3) return Fail("expected: mesh <name> box|quad|triangles ...");
    if (!NameFree(line[1])) return Fail("the name \"" + line[1] + "\" is taken");
    WorldTextMesh mesh;
    mesh.name = line[1];
    float f[3];
    // Boxes, quads and cylinders are centred on the origin, or on the
    // point of a trailing "at <x> <y> <z>".
    WorldTextTokens t = line;
    GVector3 at(0, 0, 0);
    if (t.size() >= 7 && t[t.size() - 4] == "at" && t[2] != "triangles") {
      float a[3];
      if (!WorldTextFloats(t, t.size() - 3, 3, a)) return Fail("expected: ... at <x> <y> <z>");
      at = GVector3(a[0], a[1], a[2]);
      t.resize(t.size() - 4);
    }
    if (t[2] == "box") {
      if (t.size() != 6 || !WorldTextFloats(t, 3, 3, f)) return Fail("expected: mesh <name> box <sx> <sy> <sz>");
      const float x = f[0] / 2, y = f[1] / 2, z = f[2] / 2;
      for (int i = 0; i < 8; ++i) mesh.vertices.push_back(GVector3(i & 1 ? x : -x, i & 2 ? y : -y, i & 4 ? z : -z));
      const unsigned faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
      mesh.indices.assign(faces, faces + 36);
    } else if (t[2] == "quad") {
      if (t.size() != 5 || !WorldTextFloats(t, 3, 2, f)) return Fail("expected: mesh <name> quad <sx> <sy>");
      const float x = f[0] / 2, y = f[1] / 2;
      mesh.vertices = {GVector3(-x, -y, 0), GVector3(x, -y, 0), GVector3(x, y, 0), GVector3(-x, y, 0)};
      mesh.indices = {0, 2, 1, 0, 3, 2};
    } else if (t[2] == "cylinder") {
      unsigned sides = 0;
      if (t.size() != 6 || !WorldTextFloats(t, 3, 2, f) || !WorldTextUnsigned(t[5], sides, kWorldTextMaxSides + 1) ||
          sides < 3 || !(f[0] > 0.0f) || !(f[1] > 0.0f))
        return Fail("expected: mesh <name> cylinder <radius> <width> <sides 3.." + std::to_string(kWorldTextMaxSides) +
                    ">");
      Cylinder(f[0], f[1], sides, mesh);
    } else if (t[2] == "triangles") {
      if (t.size() != 3) return Fail("expected: mesh <name> triangles");
      for (++m_line;; ++m_line) {
        if (m_line >= lines.size()) return Fail("the mesh has no \"end\"");
        const WorldTextTokens row = Split(lines[m_line]);
        if (row.empty()) continue;
        if (row[0] == "end" && row.size() == 1) break;
        if (row[0] == "v") {
          if (row.size() != 4 || !WorldTextFloats(row, 1, 3, f)) return Fail("expected: v <x> <y> <z>");
          if (mesh.vertices.size() >= kWorldTextMaxVertices) return Fail("too many vertices");
          mesh.vertices.push_back(GVector3(f[0], f[1], f[2]));
        } else if (row[0] == "i") {
          unsigned a, b, c;
          if (row.size() != 4 || !WorldTextUnsigned(row[1], a, kWorldTextMaxVertices) ||
              !WorldTextUnsigned(row[2], b, kWorldTextMaxVertices) || !WorldTextUnsigned(row[3], c, kWorldTextMaxVertices))
            return Fail("expected: i <a> <b> <c>");
          if (a >= mesh.vertices.size() || b >= mesh.vertices.size() || c >= mesh.vertices.size())
            return Fail("an index names a vertex not given yet");
          mesh.indices.insert(mesh.indices.end(), {a, b, c});
        } else {
          return Fail("expected v, i or end inside a mesh");
        }
      }
      if (mesh.indices.empty()) return Fail("the mesh has no triangles");
    } else {
      return Fail("unknown mesh shape \"" + t[2] + "\"");
    }
    for (GVector3& v : mesh.vertices) v += at;
    m_meshes.push_back(mesh);
    return true;
  }

  // A closed cylinder whose axis is X, centred on the origin: a wheel
  // rolls about X with the bike heading along Z.
  static void Cylinder(float radius, float width, unsigned sides, WorldTextMesh& mesh) {
    const float x = width / 2;
    for (unsigned i = 0; i < sides; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
      const float y = radius * std::cos(a), z = radius * std::sin(a);
      mesh.vertices.push_back(GVector3(-x, y, z));
      mesh.vertices.push_back(GVector3(x, y, z));
    }
    const unsigned left = static_cast<unsigned>(mesh.vertices.size());
    mesh.vertices.push_back(GVector3(-x, 0, 0));
    mesh.vertices.push_back(GVector3(x, 0, 0));
    for (unsigned i = 0; i < sides; ++i) {
      const unsigned a = 2 * i, b = 2 * ((i + 1) % sides);
      mesh.indices.insert(mesh.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
      mesh.indices.insert(mesh.indices.end(), {left, b, a, left + 1, a + 1, b + 1});
    }
  }

  // The index of a named object, or -1.
  int FindObject(const std::string& name) const {
    for (size_t i = 0; i < m_names.size(); ++i)
      if (m_names[i] == name) return static_cast<int>(i);
    return -1;
  }

  const WorldTextMesh* FindMesh(const std::string& name) const {
    for (const WorldTextMesh& m : m_meshes)
      if (m.name == name) return &m;
    return nullptr;
  }

  // material <mesh> <colour> [shadowed] [texture <name>] [name <material>]
  bool Material(const WorldTextTokens& t) {
    static const char* const kUsage =
        "expected: material <mesh> <colour> [shadowed] [texture <name>] [name <material>]";
    GColor colour;
    if (t.size() < 3 || !WorldTextColour(t[2], colour)) return Fail(kUsage);
    bool shadowed = false;
    std::string materialName;
    ITexture2d* texture = nullptr;
    for (size_t k = 3; k < t.size(); ++k) {
      if (t[k] == "shadowed" && !shadowed) {
        shadowed = true;
      } else if (t[k] == "texture" && !texture && k + 1 < t.size()) {
        const WorldTextTexture* found = FindTexture(t[++k]);
        if (!found) return Fail("no texture named \"" + t[k] + "\"");
        texture = found->texture;
      } else if (t[k] == "name" && materialName.empty() && k + 1 < t.size()) {
        materialName = t[++k];
      } else {
        return Fail(kUsage);
      }
    }
    // The shadowed technique reads no texture.
    if (shadowed && texture) return Fail("a textured material cannot be shadowed");
    for (WorldTextMesh& m : m_meshes)
      if (m.name == t[1]) {
        m.coloured = true;
        m.colour = colour;
        m.shadowed = shadowed;
        m.texture = texture;
        m.materialName = materialName;
        return true;
      }
    return Fail("no mesh named \"" + t[1] + "\"");
  }

  const WorldTextTexture* FindTexture(const std::string& name) const {
    for (const WorldTextTexture& t : m_textures)
      if (t.name == name) return &t;
    return nullptr;
  }

  // texture <name> <width> <height> <colour>: a picture of one colour, in
  // the world's texture list under that name; paint statements draw on it.
  bool Texture(const WorldTextTokens& t) {
    unsigned width = 0, height = 0;
    GColor colour;
    if (t.size() != 5 || !WorldTextUnsigned(t[2], width, kWorldTextMaxTextureSide + 1) ||
        !WorldTextUnsigned(t[3], height, kWorldTextMaxTextureSide + 1) || width == 0 || height == 0 ||
        !WorldTextColour(t[4], colour))
      return Fail("expected: texture <name> <width 1.." + std::to_string(kWorldTextMaxTextureSide) + "> <height> <colour>");
    if (FindTexture(t[1])) return Fail("the texture \"" + t[1] + "\" exists");
    auto* texture = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    if (!texture || texture->Initialize(width, height, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0,
                                        MULTISAMPLE_NONE) != TEXRESULT_SUCCESS) {
      if (texture) texture->Release();
      return Fail("cannot create the texture (no device?)");
    }
    texture->SetName(TString<char>(t[1].c_str()));
    WorldTextTexture entry;
    entry.name = t[1];
    entry.width = width;
    entry.height = height;
    entry.texels.assign(static_cast<size_t>(width) * height, colour.Get());
    entry.texture = texture;
    m_textures.push_back(std::move(entry));
    m_world->GetTextureManager().Add(texture);
    return true;
  }

  // paint <texture> rect <u0> <v0> <u1> <v1> <colour>
  // paint <texture> ring <u> <v> <inner> <outer> <colour>
  // Coordinates run 0..1 across the picture (v downwards); ring radii are
  // in widths. Ring edges are smoothed over one texel.
  bool Paint(const WorldTextTokens& t) {
    float f[4];
    GColor colour;
    if (t.size() != 8 || (t[2] != "rect" && t[2] != "ring") || !WorldTextFloats(t, 3, 4, f) ||
        !WorldTextColour(t[7], colour))
      return Fail("expected: paint <texture> rect <u0> <v0> <u1> <v1> <colour> | ring <u> <v> <inner> <outer> <colour>");
    WorldTextTexture* target = nullptr;
    for (WorldTextTexture& x : m_textures)
      if (x.name == t[1]) target = &x;
    if (!target) return Fail("no texture named \"" + t[1] + "\"");
    const float w = static_cast<float>(target->width), h = static_cast<float>(target->height);
    const uint32_t argb = colour.Get();
    for (unsigned y = 0; y < target->height; ++y)
      for (unsigned x = 0; x < target->width; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / w, v = (static_cast<float>(y) + 0.5f) / h;
        float coverage = 0.0f;
        if (t[2] == "rect") {
          coverage = u >= f[0] && u < f[2] && v >= f[1] && v < f[3] ? 1.0f : 0.0f;
        } else {
          // In texels of the picture's width.
          const float du = (u - f[0]) * w, dv = (v - f[1]) * h;
          const float d = std::sqrt(du * du + dv * dv);
          // A ring of inner radius 0 is a disc: no inner edge.
          const float outer = f[3] * w - d;
          const float inside = (f[2] > 0.0f ? std::fmin(d - f[2] * w, outer) : outer) + 0.5f;
          coverage = inside < 0.0f ? 0.0f : (inside > 1.0f ? 1.0f : inside);
        }
        WorldTextBlend(target->texels[static_cast<size_t>(y) * target->width + x], argb, coverage);
      }
    return true;
  }

  // The painted texels into their textures.
  bool UploadTextures() {
    for (WorldTextTexture& t : m_textures) {
      SLockedRect rect{};
      if (t.texture->LockSurface(&rect, TEXLOCK_READWRITE, 0, 0) != TEXRESULT_SUCCESS || !rect.bits)
        return Fail("cannot fill the texture \"" + t.name + "\"");
      for (unsigned y = 0; y < t.height; ++y)
        std::memcpy(static_cast<uint8_t*>(rect.bits) + static_cast<size_t>(y) * rect.pitch,
                    t.texels.data() + static_cast<size_t>(y) * t.width, static_cast<size_t>(t.width) * 4);
      t.texture->UnlockSurface(0, 0);
    }
    return true;
  }

  // The generic material of one colour: untextured, or the texture under
  // the colour.
  CMaterial* MakeMaterial(const WorldTextMesh& source) {
    CMaterial* material = CMaterialManager::Create(ClassId::CGenericEffectMaterial);
    auto* generic = dynamic_cast<IGenericMaterial*>(material);
    if (!generic) {
      if (material) material->Release();
      return nullptr;
    }
    const char* technique = source.texture ? "TexturedMaterial" : source.shadowed ? "MaterialShadowed" : "Material";
    generic->SelectTechniqueByName(TString<char>(technique));
    if (source.texture) material->SetTexture(source.texture, 0);
    if (!source.materialName.empty()) material->SetName(source.materialName.c_str());
    material->SetAmbient(GColor(0xFF000000u), 0);
    material->SetDiffuse(source.colour, 0);
    return material;
  }

  // Texture coordinates of a textured mesh: the mesh seen along the axis of
  // its smallest extent, its bounds stretched over the picture; u runs along
  // X, else Z (so a bike's side shows with its nose at u = 1), v downwards.
  static void ProjectUVs(const WorldTextMesh& source, std::vector<float>& u, std::vector<float>& v) {
    GVector3 lo = source.vertices[0], hi = source.vertices[0];
    for (const GVector3& p : source.vertices) {
      lo = GVector3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
      hi = GVector3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
    int ua = 0, va = 1;  // seen along Z
    if (ex <= ey && ex <= ez) ua = 2;           // along X: u = Z, v = Y
    else if (ey <= ex && ey <= ez) va = 2;      // along Y: u = X, v = Z
    const auto axis = [](const GVector3& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; };
    const float u0 = axis(lo, ua), u1 = axis(hi, ua), v0 = axis(lo, va), v1 = axis(hi, va);
    for (const GVector3& p : source.vertices) {
      u.push_back(u1 > u0 ? (axis(p, ua) - u0) / (u1 - u0) : 0.5f);
      v.push_back(v1 > v0 ? (v1 - axis(p, va)) / (v1 - v0) : 0.5f);
    }
  }

  CMesh* MakeMesh(const WorldTextMesh& source) {
    CMesh* mesh = CMeshManager::Create();
    if (!mesh) return nullptr;
    mesh->SetName(TString<char>(source.name.c_str()));
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    // A textured mesh carries texture coordinates (and white vertex colours
    // and up normals, which its technique does not read).
    const bool textured = source.coloured && source.texture;
    IVertexBuffer* vertices = CVertexBufferManager::Create(
        textured ? CDX9VertexBufferUVCNXYZ::kClassId : CDX9VertexBufferXYZ::kClassId,
        static_cast<unsigned>(source.vertices.size()), nullptr, MEMPOOL_MANAGED);
    IIndexBuffer* indices =
        CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, static_cast<unsigned>(source.indices.size()),
                                    MEMPOOL_MANAGED);
    bool ok = vertices && indices && vertices->Lock(BUFFERLOCK_WRITE);
    if (ok) {
      for (unsigned i = 0; i < source.vertices.size(); ++i)
        vertices->SetXYZ(i, source.vertices[i].x, source.vertices[i].y, source.vertices[i].z);
      if (textured) {
        std::vector<float> u, v;
        ProjectUVs(source, u, v);
        for (unsigned i = 0; i < source.vertices.size(); ++i) {
          vertices->SetU0V0(i, u[i], v[i]);
          vertices->SetC(i, 1.0f, 1.0f, 1.0f, 1.0f);
          vertices->SetN(i, 0.0f, 1.0f, 0.0f);
        }
      }
      vertices->Unlock();
      ok = indices->Lock(BUFFERLOCK_WRITE) != nullptr;
    }
    if (ok) {
      for (unsigned i = 0; i < source.indices.size(); ++i) indices->SetIndex(i, source.indices[i]);
      indices->Unlock();
      mesh->AddVertexBuffer(vertices);
      mesh->AddIndexBuffer(indices);
      mesh->RecomputeBoundingSphere();
      if (source.coloured) {
        CMaterial* material = MakeMaterial(source);
        ok = material != nullptr;
        if (material) {
          mesh->AddMaterial(material);
          m_world->GetMaterialManager().Add(material);
          material->Release();
        }
      }
    }
    if (vertices) vertices->Release();
    if (indices) indices->Release();
    if (!ok) {
      mesh->Release();
      return nullptr;
    }
    return mesh;
  }

  bool Place(CObject3d* object, const std::string& name) {
    if (!object) return Fail("cannot create the object");
    object->SetName(TString<char>(name.c_str()));
    m_objects.push_back(object);
    m_names.push_back(name);
    return true;
  }

  bool Object(const WorldTextTokens& t) {
    float p[3];
    const bool alpha = t.size() == 7 && t[6] == "alpha";
    if ((t.size() != 6 && !alpha) || !WorldTextFloats(t, 3, 3, p))
      return Fail("expected: object <name> <mesh>|- <x> <y> <z> [alpha]");
    if (!NameFree(t[1])) return Fail("the name \"" + t[1] + "\" is taken");
    CObject3d* object = nullptr;
    if (t[2] == "-") {
      object = CNullObject::Create();
    } else {
      const WorldTextMesh* source = nullptr;
      for (const WorldTextMesh& m : m_meshes)
        if (m.name == t[2]) source = &m;
      if (!source) return Fail("no mesh named \"" + t[2] + "\"");
      CMesh* mesh = MakeMesh(*source);
      if (!mesh) return Fail("cannot build the mesh");
      auto* model = static_cast<CModel3d*>(CModel3d::Create());
      if (model) {
        model->AddMesh(mesh, true);
        m_world->GetMeshManager().Add(mesh);
      }
      mesh->Release();
      object = model;
    }
    if (!Place(object, t[1])) return false;
    object->SetTranslation(GVector3(p[0], p[1], p[2]));
    if (alpha) {
      object->SetFlags(CObject3d::FLAG_ALPHA_OBJECT, ~0u);
      m_alpha.push_back(object);
    }
    return true;
  }

  // lod <name> <x> <y> <z>: a model whose meshes come in levels of detail,
  // added by "level" lines (nothing is drawn until one is).
  bool Lod(const WorldTextTokens& t) {
    float p[3];
    if (t.size() != 5 || !WorldTextFloats(t, 2, 3, p)) return Fail("expected: lod <name> <x> <y> <z>");
    if (!NameFree(t[1])) return Fail("the name \"" + t[1] + "\" is taken");
    CObject3d* object = CLODModel3d::Create();
    if (!Place(object, t[1])) return false;
    object->SetTranslation(GVector3(p[0], p[1], p[2]));
    return true;
  }

  // skinned <name> <x> <y> <z>: a skinned model with one level and an
  // empty skeleton, which "bone" lines fill. Parts hung under its bones
  // move with them.
  bool Skinned(const WorldTextTokens& t) {
    float p[3];
    if (t.size() != 5 || !WorldTextFloats(t, 2, 3, p)) return Fail("expected: skinned <name> <x> <y> <z>");
    if (!NameFree(t[1])) return Fail("the name \"" + t[1] + "\" is taken");
    auto* model = static_cast<AnimatedLODModel3d*>(AnimatedLODModel3d::Create());
    if (!Place(model, t[1])) return false;
    CGrowableArray<CMesh*> none;
    model->AddLODLevelBySquareDistance(none, 1e12f, false);
    CSkeleton* skeleton = CSkeletonManager::Create();
    if (!skeleton) return Fail("cannot create the skeleton");
    model->SetSkeleton(0, skeleton, false);
    skeleton->Release();
    model->SetTranslation(GVector3(p[0], p[1], p[2]));
    return true;
  }

  // The skinned model a bone or skinned model belongs to, or null.
  static AnimatedLODModel3d* SkinnedOwner(CObject3d* o) {
    for (; o; o = o->GetParent())
      if (o->GetClassId() == ClassId::AnimatedLODModel3d) return static_cast<AnimatedLODModel3d*>(o);
    return nullptr;
  }

  // The matrix of o in its skinned model's space (the model's own placement
  // left out).
  static GMatrix ModelSpace(const CObject3d* o) {
    GMatrix m(IdentityFlag);
    for (; o && o->GetClassId() != ClassId::AnimatedLODModel3d; o = o->GetParent()) m = m * o->GetLocalMatrix();
    return m;
  }

  // bone <name> <parent> <x> <y> <z> [aim <x> <y> <z>]: a bone of the
  // parent's skinned model (the parent is the model or one of its bones),
  // its joint at the point given in the model's space. With "aim" its X
  // axis points at the second point and its Y axis is as near the model's
  // up as it can be; without, it keeps the model's axes.
  bool Bone(const WorldTextTokens& t) {
    float p[3], a[3];
    const bool aimed = t.size() == 10 && t[6] == "aim";
    if ((t.size() != 6 && !aimed) || !WorldTextFloats(t, 3, 3, p) || (aimed && !WorldTextFloats(t, 7, 3, a)))
      return Fail("expected: bone <name> <parent> <x> <y> <z> [aim <x> <y> <z>]");
    if (!NameFree(t[1])) return Fail("the name \"" + t[1] + "\" is taken");
    const int index = FindObject(t[2]);
    if (index < 0) return Fail("no object named \"" + t[2] + "\"");
    CObject3d* parent = m_objects[static_cast<size_t>(index)];
    AnimatedLODModel3d* owner = SkinnedOwner(parent);
    if (!owner || (parent != owner && parent->GetClassId() != ClassId::CBone))
      return Fail("\"" + t[2] + "\" is neither a skinned model nor one of its bones");
    CSkeleton* skeleton = owner->GetSkeleton(0);
    if (!skeleton) return Fail("the skinned model has no skeleton");
    const GVector3 at(p[0], p[1], p[2]);
    GMatrix wanted(IdentityFlag);
    if (aimed) {
      const GVector3 d = GVector3(a[0], a[1], a[2]) - at;
      if (d.Length() < 1e-5f) return Fail("a bone cannot aim at its own joint");
      const GVector3 x = d * (1.0f / d.Length());
      const GVector3 hint = std::fabs(x.y) < 0.9f ? GVector3(0, 1, 0) : GVector3(0, 0, 1);
      GVector3 z = x ^ hint;
      z = z * (1.0f / z.Length());
      const GVector3 y = z ^ x;
      wanted = GMatrix(x, y, z, at);
    } else {
      wanted.SetTranslation(at);
    }
    GMatrix parentInverse(IdentityFlag);
    if (!ModelSpace(parent).GetInverse(parentInverse)) return Fail("the parent's placement cannot be inverted");
    GMatrix preSkin(IdentityFlag);
    if (!wanted.GetInverse(preSkin)) return Fail("the bone's placement cannot be inverted");
    CObject3d* bone = CBone::Create();
    if (!Place(bone, t[1])) return false;
    parent->AddChild(bone);
    bone->SetLocalMatrix(wanted * parentInverse);
    if (skeleton->AddBone(static_cast<CBone*>(bone), preSkin) >= skeleton->GetBonesNumber())
      return Fail("cannot add the bone");
    return true;
  }

  // The skinned model of that name with at least one bone, or null.
  CSkeleton* SkeletonOf(const std::string& name) {
    const int index = FindObject(name);
    if (index < 0) {
      Fail("no object named \"" + name + "\"");
      return nullptr;
    }
    CObject3d* o = m_objects[static_cast<size_t>(index)];
    CSkeleton* skeleton =
        o->GetClassId() == ClassId::AnimatedLODModel3d ? static_cast<AnimatedLODModel3d*>(o)->GetSkeleton(0) : nullptr;
    if (!skeleton || skeleton->GetBonesNumber() == 0) {
      Fail("\"" + name + "\" is not a skinned model with bones");
      return nullptr;
    }
    return skeleton;
  }

  // A bone's place in a key: its built placement turned about its own axes
  // by each of the key's poses in turn, and moved in its parent's space by
  // all of them.
  static void KeyedPlacement(const CObject3d* bone, const GMatrix& built, const WorldTextKey& key,
                             const std::vector<WorldTextPose>& poses, SQuaternionLinearKeyFrame& frame) {
    GMatrix turn(IdentityFlag);
    GVector3 move(0, 0, 0);
    for (int p : key.poses)
      for (const WorldTextPoseBone& b : poses[static_cast<size_t>(p)].bones) {
        if (b.bone != bone) continue;
        GMatrix r;
        r.BuildRotationDeg(b.turn.x, b.turn.y, b.turn.z);
        turn = turn * r;
        move += b.move;
      }
    GMatrix local = turn * built;
    local.SetTranslation(built.GetTranslation() + move);
    frame.m_qRotation.FromMatrix(local);
    frame.m_vPosition = local.GetTranslation();
    frame.m_fTime = key.time;
  }

  // Fills an animation with one linear track per bone (target i bone i).
  // Without keys every bone holds its built placement for `seconds`; with
  // keys each bone passes through the keys' poses, holding the first pose
  // before the first key and the last after the last.
  static bool FillTracks(CAnimation& animation, const CSkeleton& skeleton, const std::vector<GMatrix>& built,
                         float seconds, const std::vector<WorldTextKey>& keys, const std::vector<WorldTextPose>& poses) {
    std::vector<WorldTextKey> timeline = keys;
    if (timeline.empty()) {
      timeline = {{0.0f, {}}, {seconds / 2, {}}, {seconds, {}}};
    } else {
      if (timeline.front().time > 0.0f) timeline.insert(timeline.begin(), {0.0f, timeline.front().poses});
      if (timeline.back().time < seconds) timeline.push_back({seconds, timeline.back().poses});
    }
    std::vector<SQuaternionLinearKeyFrame> frames(timeline.size());
    for (unsigned i = 0; i < skeleton.GetBonesNumber() && i < built.size(); ++i) {
      const CBone* bone = skeleton.GetBone(i);
      auto* track = static_cast<CAnimTrackQuaternionLinear*>(CAnimTrackQuaternionLinear::Create());
      if (!track || !bone) {
        if (track) track->Release();
        return false;
      }
      for (size_t k = 0; k < timeline.size(); ++k) KeyedPlacement(bone, built[i], timeline[k], poses, frames[k]);
      track->SetKeyFrames(frames.data(), static_cast<unsigned>(frames.size()));
      animation.AddAnimTrack(track, i);
      track->Release();
    }
    animation.Synchronize();
    return true;
  }

  // Each bone's placement as built so far.
  static std::vector<GMatrix> BuiltPlacements(const CSkeleton& skeleton) {
    std::vector<GMatrix> out;
    for (unsigned i = 0; i < skeleton.GetBonesNumber(); ++i) {
      const CBone* bone = skeleton.GetBone(i);
      out.push_back(bone ? bone->GetLocalMatrix() : GMatrix(IdentityFlag));
    }
    return out;
  }

  // animator <name> <skinned>: an animator whose targets are the skinned
  // model's bones in skeleton order.
  bool Animator(const WorldTextTokens& t) {
    if (t.size() != 3) return Fail("expected: animator <name> <skinned>");
    for (const std::string& n : m_animatorNames)
      if (n == t[1]) return Fail("the animator \"" + t[1] + "\" is taken");
    CSkeleton* skeleton = SkeletonOf(t[2]);
    if (!skeleton) return false;
    CAnimator* animator = CAnimatorManager::Create();
    // The animator has as many targets as its animations address: a held
    // pose over every bone raises the count, then goes.
    CAnimation* pose = animator ? CAnimationManager::Create() : nullptr;
    bool ok = pose && FillTracks(*pose, *skeleton, BuiltPlacements(*skeleton), 1.0f, {}, m_poses);
    if (ok) {
      animator->AddAnimation(pose, 1.0f);
      for (unsigned i = 0; i < skeleton->GetBonesNumber() && ok; ++i) ok = animator->SetTarget(i, skeleton->GetBone(i));
      animator->RemoveAllAnimation();
      CObjectId id;
      id.SetName(TString<char>(t[1].c_str()));
      animator->SetId(id);
      if (ok) m_world->GetAnimatorManager().Add(animator);
    }
    if (pose) pose->Release();
    if (animator) animator->Release();
    if (!ok) return Fail("cannot build the animator");
    m_animatorNames.push_back(t[1]);
    return true;
  }

  WorldTextAnimation* FindAnimation(const std::string& name) {
    for (WorldTextAnimation& a : m_animations)
      if (a.name == name) return &a;
    return nullptr;
  }

  // animation <name> <skinned> <seconds>: one track per bone of the skinned
  // model (target i bone i), each bone where it was built until "key"
  // lines move it.
  bool Animation(const WorldTextTokens& t) {
    float seconds = 0.0f;
    if (t.size() != 4 || !WorldTextFloat(t[3], seconds) || !(seconds > 0.0f) || std::isinf(seconds))
      return Fail("expected: animation <name> <skinned> <seconds>");
    if (FindAnimation(t[1])) return Fail("the animation \"" + t[1] + "\" is taken");
    CSkeleton* skeleton = SkeletonOf(t[2]);
    if (!skeleton) return false;
    if (m_animations.size() >= kWorldTextMaxAnimations) return Fail("too many animations");
    CAnimation* animation = CAnimationManager::Create();
    if (!animation) return Fail("cannot build the animation");
    animation->SetName(TString<char>(t[1].c_str()));
    m_world->GetAnimationManager().Add(animation);
    WorldTextAnimation a;
    a.name = t[1];
    a.animation = animation;
    a.skeleton = skeleton;
    a.built = BuiltPlacements(*skeleton);
    a.seconds = seconds;
    m_animations.push_back(a);
    animation->Release();
    return true;
  }

  // pose <pose> <bone> <rx> <ry> <rz> [move <dx> <dy> <dz>]: one bone of a
  // named pose, turned by degrees about its own X, Y and Z axes (in that
  // order) and moved in its parent's space; bones a pose leaves out stay
  // where they were built.
  bool Pose(const WorldTextTokens& t) {
    float r[3], m[3] = {0, 0, 0};
    const bool moved = t.size() == 10 && t[6] == "move";
    if ((t.size() != 6 && !moved) || !WorldTextFloats(t, 3, 3, r) || (moved && !WorldTextFloats(t, 7, 3, m)))
      return Fail("expected: pose <pose> <bone> <rx> <ry> <rz> [move <dx> <dy> <dz>]");
    if (t[1] == "rest") return Fail("\"rest\" is the built pose and cannot be changed");
    if (t[1].find('+') != std::string::npos) return Fail("a pose's name cannot hold \"+\"");
    const int index = FindObject(t[2]);
    if (index < 0) return Fail("no object named \"" + t[2] + "\"");
    CObject3d* bone = m_objects[static_cast<size_t>(index)];
    if (bone->GetClassId() != ClassId::CBone) return Fail("\"" + t[2] + "\" is not a bone");
    WorldTextPose* pose = nullptr;
    for (WorldTextPose& p : m_poses)
      if (p.name == t[1]) pose = &p;
    if (!pose) {
      if (m_poses.size() >= kWorldTextMaxPoses) return Fail("too many poses");
      m_poses.push_back({t[1], {}});
      pose = &m_poses.back();
    }
    for (const WorldTextPoseBone& b : pose->bones)
      if (b.bone == bone) return Fail("the pose \"" + t[1] + "\" places \"" + t[2] + "\" already");
    pose->bones.push_back({bone, t[2], GVector3(r[0], r[1], r[2]), GVector3(m[0], m[1], m[2])});
    return true;
  }

  // key <animation> <seconds> <pose>[+<pose>...]|rest: the animation passes
  // through the poses put together (each turn after the one before) at that
  // time; keys come in time order.
  bool Key(const WorldTextTokens& t) {
    float time = 0.0f;
    if (t.size() != 4 || !WorldTextFloat(t[2], time) || std::isinf(time))
      return Fail("expected: key <animation> <seconds> <pose>[+<pose>...]|rest");
    WorldTextAnimation* a = FindAnimation(t[1]);
    if (!a) return Fail("no animation named \"" + t[1] + "\"");
    if (time < 0.0f || time > a->seconds)
      return Fail("the key lies outside \"" + t[1] + "\" (0 to " + WorldTextNumber(a->seconds) + " s)");
    if (!a->keys.empty() && !(time > a->keys.back().time))
      return Fail("a key must come after the animation's last key at " + WorldTextNumber(a->keys.back().time) + " s");
    if (a->keys.size() >= kWorldTextMaxKeys) return Fail("too many keys");
    WorldTextKey key{time, {}};
    if (t[3] != "rest") {
      size_t from = 0;
      while (from <= t[3].size()) {
        size_t to = t[3].find('+', from);
        if (to == std::string::npos) to = t[3].size();
        const std::string name = t[3].substr(from, to - from);
        from = to + 1;
        int pose = -1;
        for (size_t i = 0; i < m_poses.size() && pose < 0; ++i)
          if (m_poses[i].name == name) pose = static_cast<int>(i);
        if (pose < 0) return Fail("no pose named \"" + name + "\"");
        if (key.poses.size() >= kWorldTextMaxKeyPoses) return Fail("too many poses in one key");
        for (const WorldTextPoseBone& b : m_poses[static_cast<size_t>(pose)].bones) {
          bool own = false;
          for (unsigned i = 0; i < a->skeleton->GetBonesNumber() && !own; ++i) own = a->skeleton->GetBone(i) == b.bone;
          if (!own)
            return Fail("the pose \"" + name + "\" places \"" + b.name +
                        "\", which the animation's skeleton does not hold");
        }
        key.poses.push_back(pose);
      }
    }
    a->keys.push_back(key);
    return true;
  }

  // play <animator> <animation>: the animator carries the animation from
  // the start (its first one first), at full weight and time 0; both must
  // address the same number of targets.
  bool Play(const WorldTextTokens& t) {
    if (t.size() != 3) return Fail("expected: play <animator> <animation>");
    CAnimator* animator = nullptr;
    CWorldAnimatorList& animators = m_world->GetAnimatorManager();
    const uint64_t animatorHash = Hash64(t[1].c_str());
    for (unsigned i = 0; i < animators.GetSize() && !animator; ++i) {
      ORV::Object* o = animators.GetAt(i);
      if (o && o->GetClassId() == ClassId::CAnimator && static_cast<CAnimator*>(o)->GetId().GetNameHash() == animatorHash)
        animator = static_cast<CAnimator*>(o);
    }
    if (!animator) return Fail("no animator named \"" + t[1] + "\"");
    const WorldTextAnimation* animation = FindAnimation(t[2]);
    if (!animation) return Fail("no animation named \"" + t[2] + "\"");
    if (animation->skeleton->GetBonesNumber() != animator->GetTargetsNumber())
      return Fail("the animation \"" + t[2] + "\" does not fit the animator's targets");
    // Bound once the tracks are made, at the end of the description.
    m_plays.push_back({animator, animation->animation});
    return true;
  }

  // level <lod> <end> <mesh>...: one level, drawn up to <end> metres; the
  // levels may come in any order (the model keeps them by end distance).
  bool Level(const WorldTextTokens& t) {
    float end = 0;
    if (t.size() < 4 || !WorldTextFloat(t[2], end) || !(end > 0.0f) || std::isinf(end))
      return Fail("expected: level <lod> <end distance> <mesh>...");
    const int index = FindObject(t[1]);
    if (index < 0) return Fail("no object named \"" + t[1] + "\"");
    auto* model = dynamic_cast<CLODModel3d*>(m_objects[static_cast<size_t>(index)]);
    if (!model) return Fail("\"" + t[1] + "\" is not a lod model");
    if (model->GetNumLODs() >= kWorldTextMaxLevels) return Fail("too many levels");
    CGrowableArray<CMesh*> meshes;
    bool ok = true;
    for (size_t k = 3; k < t.size() && ok; ++k) {
      const WorldTextMesh* source = FindMesh(t[k]);
      if (!source) {
        Fail("no mesh named \"" + t[k] + "\"");
        ok = false;
        break;
      }
      CMesh* mesh = MakeMesh(*source);
      if (!mesh || !meshes.push_back(mesh)) {
        if (mesh) mesh->Release();
        Fail("cannot build the mesh");
        ok = false;
      }
    }
    // The model takes its own reference on each mesh.
    if (ok) {
      model->AddLODLevel(meshes, end, true);
      for (unsigned i = 0; i < meshes.size(); ++i) m_world->GetMeshManager().Add(meshes[i]);
    }
    for (unsigned i = 0; i < meshes.size(); ++i) meshes[i]->Release();
    return ok;
  }

  // parent <object> <parent>: the object hangs under the parent; the
  // position and rotation it was given are from then on the parent's
  // space. An object has one parent, and no object is its own ancestor.
  bool Parent(const WorldTextTokens& t) {
    if (t.size() != 3) return Fail("expected: parent <object> <parent>");
    const int child = FindObject(t[1]), parent = FindObject(t[2]);
    if (child < 0) return Fail("no object named \"" + t[1] + "\"");
    if (parent < 0) return Fail("no object named \"" + t[2] + "\"");
    CObject3d* c = m_objects[static_cast<size_t>(child)];
    CObject3d* p = m_objects[static_cast<size_t>(parent)];
    if (c->GetParent()) return Fail("\"" + t[1] + "\" has a parent already");
    for (const CObject3d* up = p; up; up = up->GetParent())
      if (up == c) return Fail("\"" + t[1] + "\" would be its own ancestor");
    const GMatrix local = c->GetLocalMatrix();
    p->AddChild(c);
    c->SetLocalMatrix(local);
    return true;
  }

  // rotate <object> <rx> <ry> <rz>: degrees about X, Y and Z in that
  // order; the position stays.
  bool Rotate(const WorldTextTokens& t) {
    float r[3];
    if (t.size() != 5 || !WorldTextFloats(t, 2, 3, r)) return Fail("expected: rotate <object> <rx> <ry> <rz>");
    const int index = FindObject(t[1]);
    if (index < 0) return Fail("no object named \"" + t[1] + "\"");
    CObject3d* o = m_objects[static_cast<size_t>(index)];
    GMatrix m;
    m.BuildRotationDeg(r[0], r[1], r[2]);
    m.SetTranslation(o->GetLocalMatrix().GetTranslation());
    o->SetLocalMatrix(m);
    return true;
  }

  // aim <object> <tx> <ty> <tz>: the object turns where it stands so that
  // its Z axis points at the target (its parent's space), as a camera
  // looks; the Y axis stays up unless it looks straight up or down.
  bool Aim(const WorldTextTokens& t) {
    float f[3];
    if (t.size() != 5 || !WorldTextFloats(t, 2, 3, f)) return Fail("expected: aim <object> <tx> <ty> <tz>");
    const int index = FindObject(t[1]);
    if (index < 0) return Fail("no object named \"" + t[1] + "\"");
    CObject3d* o = m_objects[static_cast<size_t>(index)];
    const GVector3 eye = o->GetLocalMatrix().GetTranslation(), target(f[0], f[1], f[2]);
    if ((target - eye).Length() < 1e-4f) return Fail("an object cannot aim at where it stands");
    o->LookAt(eye, target, WorldTextUp(eye, target));
    return true;
  }

  bool Light(const WorldTextTokens& t) {
    if (t.size() < 4) return Fail("expected: light <kind> <name> <colour> ...");
    if (!NameFree(t[2])) return Fail("the name \"" + t[2] + "\" is taken");
    GColor colour;
    if (!WorldTextColour(t[3], colour)) return Fail("a colour is 8 hex digits AARRGGBB");
    if (t[1] == "ambient") {
      if (t.size() != 4) return Fail("expected: light ambient <name> <colour>");
      auto* light = static_cast<CAmbientLight*>(CAmbientLight::Create());
      if (light) light->SetAmbientColor(colour);
      return Place(light, t[2]);
    }
    float f[6];
    if (t.size() != 10 || !WorldTextFloats(t, 4, 6, f))
      return Fail("expected: light " + t[1] + " <name> <colour> <x> <y> <z> <tx> <ty> <tz>");
    CObject3d* created = nullptr;
    if (t[1] == "directional")
      created = CDirectionalLight::Create();
    else if (t[1] == "point")
      created = CPointLight::Create();
    else if (t[1] == "spot")
      created = CSpotLight::Create();
    else
      return Fail("unknown light kind \"" + t[1] + "\"");
    if (auto* light = dynamic_cast<CColoredLight*>(created)) light->SetDiffuseColor(colour);
    if (!Place(created, t[2])) return false;
    const GVector3 eye(f[0], f[1], f[2]), target(f[3], f[4], f[5]);
    created->LookAt(eye, target, WorldTextUp(eye, target));
    return true;
  }

  bool Camera(const WorldTextTokens& t) {
    float f[6];
    if (t.size() != 8 || !WorldTextFloats(t, 2, 6, f)) return Fail("expected: camera <name> <x> <y> <z> <tx> <ty> <tz>");
    if (!NameFree(t[1])) return Fail("the name \"" + t[1] + "\" is taken");
    CObject3d* camera = CCamera::Create();
    if (!Place(camera, t[1])) return false;
    const GVector3 eye(f[0], f[1], f[2]), target(f[3], f[4], f[5]);
    camera->LookAt(eye, target, WorldTextUp(eye, target));
    return true;
  }

  // prop <object> <name> <value>: true/false a flag, a whole number an
  // integer, anything else text. The properties are the object's user data
  // (a property collection), which the renderers read: ORV_Category,
  // ReflexOnly, ReflexCast, LowQualityLOD.
  bool Property(const WorldTextTokens& t) {
    if (t.size() != 4) return Fail("expected: prop <object> <name> <value>");
    CObject3d* object = nullptr;
    for (size_t i = 0; i < m_names.size(); ++i)
      if (m_names[i] == t[1]) object = m_objects[i];
    if (!object) return Fail("no object named \"" + t[1] + "\"");
    GVariant value;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(t[3].c_str(), &end, 10);
    if (t[3] == "true" || t[3] == "false")
      value = GVariant(t[3] == "true");
    else if (errno == 0 && *end == '\0' && number >= INT32_MIN && number <= INT32_MAX)
      value = GVariant(static_cast<int32_t>(number));
    else
      value = GVariant(t[3].c_str());
    auto* collection = dynamic_cast<PropertyCollection*>(object->GetUserData());
    if (!collection) {
      UserData* made = CUserDataRegistry::Create(ClassId::PropertyCollection);
      collection = dynamic_cast<PropertyCollection*>(made);
      if (!collection) {
        if (made) made->Release();
        return Fail("the property collection class is not registered");
      }
      object->SetUserData(collection);
      collection->Release();
    }
    collection->SetProperty(t[2].c_str(), value);
    return true;
  }

  bool Grid(const WorldTextTokens& t) {
    if (t.size() != 5 || !WorldTextFloats(t, 1, 4, m_grid)) return Fail("expected: grid <left> <top> <width> <height>");
    m_hasGrid = true;
    return true;
  }

  bool Sector(const WorldTextTokens& t) {
    float f[4];
    unsigned n = 0;
    if (t.size() != 6 || !WorldTextFloats(t, 1, 4, f) || !WorldTextUnsigned(t[5], n, kWorldTextMaxSubsectors + 1) || n == 0)
      return Fail("expected: sector <left> <top> <width> <height> <subsectors 1.." +
                  std::to_string(kWorldTextMaxSubsectors) + ">");
    if (m_sectors.size() >= kWorldTextMaxSectors) return Fail("too many sectors");
    m_sectors.push_back(CPVSSector(f[0], f[1], f[2], f[3]));
    m_subsectors.push_back(std::vector<std::vector<unsigned>>(n));
    return true;
  }

  bool Set(const WorldTextTokens& t) {
    unsigned sector = 0, sub = 0;
    if (t.size() < 4 || !WorldTextUnsigned(t[1], sector, kWorldTextMaxSectors) ||
        !WorldTextUnsigned(t[2], sub, kWorldTextMaxSubsectors))
      return Fail("expected: set <sector> <subsector> all|<object>...");
    if (sector >= m_sectors.size()) return Fail("no sector " + std::to_string(sector) + " yet");
    if (sub >= m_subsectors[sector].size()) return Fail("the sector has no subsector " + std::to_string(sub));
    std::vector<unsigned>& members = m_subsectors[sector][sub];
    if (t.size() == 4 && t[3] == "all") {
      for (unsigned i = 0; i < m_objects.size(); ++i) members.push_back(i);
      return true;
    }
    for (size_t k = 3; k < t.size(); ++k) {
      unsigned index = 0;
      while (index < m_names.size() && m_names[index] != t[k]) ++index;
      if (index == m_names.size()) return Fail("no object named \"" + t[k] + "\"");
      members.push_back(index);
    }
    return true;
  }

  // The objects go in, then the PVS data that indexes them.
  bool Finish() {
    if (!UploadTextures()) return false;
    for (const WorldTextAnimation& a : m_animations)
      if (!FillTracks(*a.animation, *a.skeleton, a.built, a.seconds, a.keys, m_poses))
        return Fail("cannot build the animation \"" + a.name + "\"");
    for (const auto& [animator, animation] : m_plays) animator->SetAnimTime(animator->AddAnimation(animation, 1.0f), 0.0f);
    // A parent's bounds take in its children's, wherever they hang.
    for (CObject3d* o : m_objects)
      if (!o->GetParent() && o->GetChildren().size() > 0)
        o->RecomputeBoundingVolumes(CObject3d::RECOMPUTE_SPHERE | CObject3d::RECOMPUTE_BOX);
    CObjects3dManager objects, alpha;
    for (CObject3d* o : m_objects) objects.Add(o);
    for (CObject3d* o : m_alpha) alpha.Add(o);
    m_world->TransferResources(&objects, &alpha, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!m_pvs) return true;
    auto* pvs = static_cast<CPVSWorld*>(m_world);
    const unsigned bytes = static_cast<unsigned>(m_objects.size()) / 8 + 1;
    for (size_t s = 0; s < m_sectors.size(); ++s) {
      CGrowableArray<CBitArray> sets;
      if (!sets.resize(static_cast<unsigned>(m_subsectors[s].size()))) return Fail("out of memory");
      for (size_t i = 0; i < m_subsectors[s].size(); ++i) {
        sets[static_cast<unsigned>(i)].resize(bytes);
        for (unsigned member : m_subsectors[s][i]) sets[static_cast<unsigned>(i)].AddBit(member);
      }
      if (!m_sectors[s].SetSubsectors(sets)) return Fail("out of memory");
    }
    CPVSSectorGrid grid(-100000.0f, 100000.0f, 200000.0f, 200000.0f);
    CGrowableArray<CPVSSector> sectors;
    for (const CPVSSector& s : m_sectors)
      if (!sectors.push_back(s)) return Fail("out of memory");
    if (m_hasGrid)
      grid.Initialize(m_grid[0], m_grid[1], m_grid[2], m_grid[3], 0, 0, &sectors);
    else
      grid.Initialize(-100000.0f, 100000.0f, 200000.0f, 200000.0f, 0, 0, &sectors);
    pvs->SetPVS(grid);
    return true;
  }

  CWorld* m_world = nullptr;
  bool m_pvs = false;
  size_t m_line = 0;
  std::string m_why;
  std::vector<WorldTextMesh> m_meshes;
  std::vector<WorldTextTexture> m_textures;
  std::vector<CObject3d*> m_objects;  // one reference each
  std::vector<CObject3d*> m_alpha;
  std::vector<std::string> m_names;
  std::vector<WorldTextAnimation> m_animations;  // in statement order
  std::vector<WorldTextPose> m_poses;
  std::vector<std::pair<CAnimator*, CAnimation*>> m_plays;  // play statements, in order
  std::vector<std::string> m_animatorNames;
  float m_grid[4] = {0, 0, 0, 0};
  bool m_hasGrid = false;
  std::vector<CPVSSector> m_sectors;
  std::vector<std::vector<std::vector<unsigned>>> m_subsectors;
};

template <class T>
bool WorldTextSave(std::vector<uint8_t>* bytes, DX9EngineStreamContext* context, const T* object, unsigned classId) {
  Archive archive;
  archive.SetContext(context, kEngineStreamContextId);
  MemoryOutputStream out;
  if (archive.BeginSave(out) != eARCHIVE_OK) return false;
  const bool ok = archive.SaveObject(object, classId) == eARCHIVE_OK;
  if (archive.EndSave() != eARCHIVE_OK || !ok) return false;
  *bytes = out.GetBytes();
  return true;
}

}  // namespace

CWorld* WorldText::Build(const char* text, size_t size, TString<char>* error) {
  if (!text) size = 0;
  WorldTextReader reader;
  return reader.Run(text ? text : "", size, error);
}

namespace {

// The root object (<stem>.bin), then the resource pack its textures and
// buffers went into (<stem>.res).
template <class T>
bool WorldTextBuildPair(const T& root, unsigned classId, CRenderDevice* device, std::vector<uint8_t>* bin,
                        std::vector<uint8_t>* res) {
  auto* pack = static_cast<DX9ResourcePack*>(DX9ResourcePack::Create());
  auto* context = static_cast<DX9EngineStreamContext*>(DX9EngineStreamContext::Create());
  bool ok = pack && context && bin && res;
  if (ok) {
    context->Initialize(device, pack, eENDIANNESS_LITTLE);
    ok = WorldTextSave(bin, context, &root, classId) &&
         WorldTextSave(res, context, static_cast<ResourcePackBase*>(pack), ClassId::ResourcePackBase);
  }
  if (pack) pack->Release();
  if (context) context->Release();
  return ok;
}

// Each file replaced whole through a scratch file: a failed write (a full
// disk) leaves the file that was there.
bool WorldTextStorePair(const char* stem, const std::vector<uint8_t>& bin, const std::vector<uint8_t>& res) {
  if (!stem) return false;
  const std::string base(stem);
  return pl::ReplaceFile((base + ".res").c_str(), res.data(), res.size()) &&
         pl::ReplaceFile((base + ".bin").c_str(), bin.data(), bin.size());
}

}  // namespace

bool WorldText::BuildPair(const CWorld& world, CRenderDevice* device, std::vector<uint8_t>* bin,
                          std::vector<uint8_t>* res) {
  return WorldTextBuildPair(world, ClassId::CWorld, device, bin, res);
}

bool WorldText::BuildTexturePair(const CWorld& world, CRenderDevice* device, std::vector<uint8_t>* bin,
                                 std::vector<uint8_t>* res) {
  return WorldTextBuildPair(world.GetTextureManager(), ClassId::CTextureManager, device, bin, res);
}

bool WorldText::WritePair(const CWorld& world, const char* stem, CRenderDevice* device) {
  std::vector<uint8_t> bin, res;
  return stem && BuildPair(world, device, &bin, &res) && WorldTextStorePair(stem, bin, res);
}

bool WorldText::WriteTexturePair(const CWorld& world, const char* stem, CRenderDevice* device) {
  std::vector<uint8_t> bin, res;
  return stem && BuildTexturePair(world, device, &bin, &res) && WorldTextStorePair(stem, bin, res);
}

CCamera* WorldText::FindCamera(const CWorld& world) {
  const CObjects3dManager& objects = world.GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i)
    if (objects.GetAt(i) && objects.GetAt(i)->GetClassId() == ClassId::CCamera)
      return static_cast<CCamera*>(objects.GetAt(i));
  return nullptr;
}

}  // namespace ORV
