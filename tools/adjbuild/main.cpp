// adjbuild: makes a track's adjacency map ("ADJ_DATA") from a text mesh.
//
//   adjbuild <mesh.txt> <out.adj>
//   adjbuild --grid <nx> <nz> <cell> <out.adj>     flat tarmac test ground
//
// The mesh text is described in libs/physics/AdjMeshText.h.
#include <cstdlib>
#include <iostream>
#include <string>

#include "libs/physics/AdjMeshText.h"

namespace {

int Write(const adjbuild::Mesh& mesh, const char* path) {
  size_t size = 0;
  std::string error;
  if (!adjbuild::WriteAdjMapFile(mesh, path, &size, error)) {
    std::cerr << "adjbuild: " << error << "\n";
    return 1;
  }
  std::cout << path << ": " << mesh.faces.size() << " triangles, " << size << " bytes\n";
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
  adjbuild::Mesh mesh;
  std::string error;
  if (!adjbuild::ReadMeshTextFile(argv[1], mesh, error)) {
    std::cerr << "adjbuild: " << error << "\n";
    return 1;
  }
  return Write(mesh, argv[2]);
}
