// adjbuild: makes a track's adjacency map ("ADJ_DATA") from a text mesh.
//
//   adjbuild <mesh.txt> <out.adj>
//   adjbuild --grid <nx> <nz> <cell> <out.adj>     flat tarmac test ground
//
// Mesh text, one statement a line ('#' starts a comment):
//   format 20|21
//   terrain <NAME>            terrain-type names, numbered from 0
//   material <SURFACE>        material surface names, numbered from 0
//   v <x> <y> <z>             vertices, numbered from 0
//   f <a> <b> <c> <terrain> <material> [border=<t>] [grey=<g0>,<g1>,<g2>] [mark] [nohull]
// Faces sharing an edge (the same two vertex numbers) become neighbours;
// the other edges are borders carrying the face's terrain (or border=<t>).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "libs/physics/AdjMapWriter.h"

namespace {

bool ParseMesh(std::istream& in, adjbuild::Mesh& mesh, std::string& error) {
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream s(line);
    std::string word;
    if (!(s >> word)) continue;
    bool ok = true;
    if (word == "format") {
      ok = static_cast<bool>(s >> mesh.format) && (mesh.format == 20 || mesh.format == 21);
    } else if (word == "terrain" || word == "material") {
      std::string name;
      ok = static_cast<bool>(s >> name);
      (word == "terrain" ? mesh.terrainNames : mesh.materialNames).push_back(name);
    } else if (word == "v") {
      adjbuild::Vertex v;
      ok = static_cast<bool>(s >> v.x >> v.y >> v.z);
      mesh.vertices.push_back(v);
    } else if (word == "f") {
      adjbuild::Face f;
      ok = static_cast<bool>(s >> f.v[0] >> f.v[1] >> f.v[2] >> f.terrain >> f.material);
      std::string opt;
      while (ok && s >> opt) {
        unsigned g0, g1, g2;
        if (opt == "mark") f.mark = true;
        else if (opt == "nohull") f.noHull = true;
        else if (opt.rfind("border=", 0) == 0) f.borderTerrain = std::atoi(opt.c_str() + 7);
        else if (std::sscanf(opt.c_str(), "grey=%u,%u,%u", &g0, &g1, &g2) == 3) {
          f.grey[0] = static_cast<uint8_t>(g0);
          f.grey[1] = static_cast<uint8_t>(g1);
          f.grey[2] = static_cast<uint8_t>(g2);
        } else ok = false;
      }
      mesh.faces.push_back(f);
    } else {
      ok = false;
    }
    if (!ok) {
      error = "line " + std::to_string(lineNo) + ": cannot read \"" + line + "\"";
      return false;
    }
  }
  return true;
}

int Write(const adjbuild::Mesh& mesh, const char* path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!adjbuild::BuildAdjMapFile(mesh, bytes, error)) {
    std::cerr << "adjbuild: " << error << "\n";
    return 1;
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "adjbuild: cannot write " << path << "\n";
    return 1;
  }
  std::cout << path << ": " << mesh.faces.size() << " triangles, " << bytes.size() << " bytes\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--grid") {
    const int nx = std::atoi(argv[2]), nz = std::atoi(argv[3]);
    const float cell = static_cast<float>(std::atof(argv[4]));
    // Two faces a cell, and a map holds fewer than 65279 triangles.
    if (nx < 1 || nz < 1 || !(cell > 0.0f) || 2LL * nx * nz >= adjbuild::kBorderBase) {
      std::cerr << "adjbuild: bad grid size\n";
      return 2;
    }
    return Write(adjbuild::MakeFlatGrid(nx, nz, cell, 0.0f, 0.0f), argv[5]);
  }
  if (argc != 3) {
    std::cerr << "usage: adjbuild <mesh.txt> <out.adj> | adjbuild --grid <nx> <nz> <cell> <out.adj>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "adjbuild: cannot open " << argv[1] << "\n";
    return 1;
  }
  adjbuild::Mesh mesh;
  std::string error;
  if (!ParseMesh(in, mesh, error)) {
    std::cerr << "adjbuild: " << error << "\n";
    return 1;
  }
  return Write(mesh, argv[2]);
}
