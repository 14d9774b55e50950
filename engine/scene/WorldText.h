// ORV::WorldText: the scene builder's readable world description, and the
// writer of a world archive pair (".bin" scene records, ".res" resource
// pack) with the engine's own Save functions.
//
// One statement per line; '#' starts a comment; numbers are decimal,
// colours 8 hex digits (AARRGGBB):
//   world generic|pvs <name>
//   mesh <name> box <sx> <sy> <sz>          a box centred on the origin
//   mesh <name> quad <sx> <sy>              a quad in the X-Y plane
//   mesh <name> cylinder <radius> <width> <sides>   axis X, centred (a wheel)
//     (each of the three may end in "at <x> <y> <z>": centred there)
//   mesh <name> triangles                   then "v x y z" and "i a b c"
//     ...                                   lines up to "end"
//   material <mesh> <colour> [shadowed] [texture <name>] [name <material>]
//                                           the mesh's objects draw in one colour
//                                           (darkened where the device's
//                                           shadow map holds a caster), or
//                                           with the texture under the colour
//                                           (seen along the mesh's thinnest
//                                           axis, its bounds over the picture);
//                                           the material takes the given name
//   texture <name> <width> <height> <colour>   a picture (1..1024 texels a
//                                           side) of one colour, in the
//                                           world's texture list ...
//   paint <texture> rect <u0> <v0> <u1> <v1> <colour>   ... painted over: a
//   paint <texture> ring <u> <v> <inner> <outer> <colour>   rectangle, or a
//                                           ring (radii in picture widths;
//                                           inner 0 is a disc); 0..1 across
//                                           the picture, v downwards
//   object <name> <mesh>|- <x> <y> <z> [alpha]   "-" makes a dummy (null object)
//   lod <name> <x> <y> <z>                  a level-of-detail model ...
//   level <lod> <end> <mesh>...             ... and one of its levels, drawn
//                                           up to <end> metres
//   skinned <name> <x> <y> <z>              a skinned model with an empty
//                                           skeleton ...
//   bone <name> <parent> <x> <y> <z> [aim <x> <y> <z>]   ... and one of its
//                                           bones under the model or a bone,
//                                           placed in the model's space, its
//                                           X axis aimed at the second point
//   animator <name> <skinned>               an animator over the model's bones
//   animation <name> <skinned> <seconds>    an animation of the model's bones,
//                                           each held where it was built ...
//   pose <pose> <bone> <rx> <ry> <rz> [move <dx> <dy> <dz>]   ... one bone of
//                                           a named pose: turned (degrees about
//                                           its own X, Y, Z) and moved (its
//                                           parent's space) from where it was
//                                           built ...
//   key <animation> <seconds> <pose>[+<pose>...]|rest   ... and the
//                                           animation passing through poses
//                                           put together ("rest": as built);
//                                           keys in time order, the first and
//                                           last held to the ends
//   parent <object> <parent>                the object hangs under the parent;
//                                           its position is the parent's space
//   rotate <object> <rx> <ry> <rz>          degrees about X, then Y, then Z
//   aim <object> <tx> <ty> <tz>             turned where it stands, its Z axis
//                                           towards the point, Y kept up
//   animator <name> <skinned>               an animator over the model's bones
//   animation <name> <skinned> <seconds>    the bones held as built, that long
//   play <animator> <animation>             the animator carries the animation
//                                           from the start, in listed order
//   light ambient <name> <colour>
//   light directional|point|spot <name> <colour> <x> <y> <z> <tx> <ty> <tz>
//   camera <name> <x> <y> <z> <tx> <ty> <tz>
//   prop <object> <name> true|false|<integer>|<text>   a property of the object
//   grid <left> <top> <width> <height>      PVS worlds: the ground rectangle
//   sector <left> <top> <width> <height> <subsectors>
//   set <sector> <subsector> all|<object>...  the subsector's visible objects
// Cameras and lights are objects of the world; objects are listed in file
// order (children too), alpha objects also in the alpha list. Names may
// carry a qualifier ("Chassis@bike_falco"): they are taken as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/World.h"
#include "orv/OrvExport.h"
#include "orv/TString.h"

namespace ORV {

class CRenderDevice;

class ORV_API WorldText {
 public:
  // A new initialised world (one reference), or null with "line N: why" in
  // *error. Malformed input is refused, never half-read.
  static CWorld* Build(const char* text, size_t size, TString<char>* error);
  // The bytes of <stem>.bin and <stem>.res as WritePair stores them, for a
  // writer that lands several files together.
  static bool BuildPair(const CWorld& world, CRenderDevice* device, std::vector<uint8_t>* bin,
                        std::vector<uint8_t>* res);
  static bool BuildTexturePair(const CWorld& world, CRenderDevice* device, std::vector<uint8_t>* bin,
                               std::vector<uint8_t>* res);
  // Writes <stem>.bin and <stem>.res, each replaced whole; false when either
  // cannot be written.
  static bool WritePair(const CWorld& world, const char* stem, CRenderDevice* device);
  // Writes the world's texture list alone as <stem>.bin (a texture manager)
  // and <stem>.res: a shared texture archive. False when either cannot be
  // written.
  static bool WriteTexturePair(const CWorld& world, const char* stem, CRenderDevice* device);
  // The first camera among the world's objects, or null.
  static CCamera* FindCamera(const CWorld& world);
};

}  // namespace ORV
