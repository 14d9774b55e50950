// The readable mesh text the adjbuild tool compiles into adjacency maps:
// one statement a line, '#' starting a comment.
//
//   format 20|21
//   terrain <NAME>            terrain-type names, numbered from 0
//   material <SURFACE>        material surface names, numbered from 0
//   v <x> <y> <z>             vertices, numbered from 0
//   f <a> <b> <c> <terrain> <material> [border=<t>] [grey=<g0>,<g1>,<g2>] [mark] [nohull]
//
// Faces sharing an edge (the same two vertex numbers) become neighbours;
// the other edges are borders carrying the face's terrain (or border=<t>).
// Grey values are the map's 5-bit vertex greys (0 to 31). Every number must
// be whole and in range, and a statement takes no further words: a
// malformed line is refused with its number, never read as zero.
#pragma once

#include <istream>
#include <string>

#include "libs/physics/AdjMapWriter.h"

namespace adjbuild {

// Parses mesh text; false with "line N: ..." on the first malformed line.
bool ParseMeshText(std::istream& in, Mesh& mesh, std::string& error);
// Parses the mesh text file at path; false with a message when it is not a
// regular file, cannot be read or is malformed.
bool ReadMeshTextFile(const std::string& path, Mesh& mesh, std::string& error);
// Writes the map built from the mesh to path through a scratch file renamed
// over it, so that a failed write leaves the old map whole; *size is the
// file's size.
bool WriteAdjMapFile(const Mesh& mesh, const std::string& path, size_t* size, std::string& error);

}  // namespace adjbuild
