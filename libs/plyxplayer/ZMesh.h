// SKD_ZMesh: one ready-to-draw piece of a shape: a triangle strip with its
// positions (movie pixels), its coordinates within the picture and within
// the picture's texture page, the vertex colours as built and as last
// coloured by a colour transform, and the picture. Colours are recomputed
// only when the colour transform differs from the one applied last.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZColorTransform.h"
#include "orv/GVector.h"

namespace ORV {
class ITexture;
}
struct SKD_ZGfxSprite;

struct SKD_ZMesh {
  int primitive = 3;  // the triangle strip
  ORV::GVector2* positions = nullptr;
  ORV::GVector2* uv = nullptr;      // within the picture
  ORV::GVector2* pageUv = nullptr;  // within the picture's texture page
  uint32_t* sourceColors = nullptr;  // as built
  uint32_t* colors = nullptr;        // as drawn
  SKD_ZColorTransform applied;
  bool hasApplied = false;
  uint32_t vertexCount = 0;
  uint32_t primitiveCount = 0;
  SKD_ZGfxSprite* sprite = nullptr;
  ORV::ITexture* texture = nullptr;
  // The piece is filled with a picture (which may be missing until a
  // screen gives one).
  bool pictureFill = false;
  bool ownsArrays = false;

  SKD_ZMesh() = default;
  ~SKD_ZMesh();
  SKD_ZMesh(const SKD_ZMesh&) = delete;
  SKD_ZMesh& operator=(const SKD_ZMesh&) = delete;

  // Arrays for n vertices (all zero); false without memory.
  bool Allocate(uint32_t n);
  void Free();
  // A deep copy of another mesh.
  bool Copy(const SKD_ZMesh& other);
  // Points the mesh at a picture and works out its page coordinates.
  void SetSprite(SKD_ZGfxSprite* picture);
  // Recolours the vertices unless the transform is the one applied last.
  void ApplyColorTransform(const SKD_ZColorTransform& transform);
  // A mesh without a picture whose colours are all fully transparent
  // draws nothing.
  bool IsInvisible() const;
};
