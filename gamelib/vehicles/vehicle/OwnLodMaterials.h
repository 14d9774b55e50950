// Materials of one's own on a shared level-of-detail model. The race copies
// a bike's or a rider's parts from one loaded model, so every copy shares
// its meshes and their materials; painting one rider's livery would paint
// them all. Each mesh is replaced by an instance that shares its buffers
// and carries a copy of its material.
#pragma once

#include <functional>

namespace ORV {
class CLODModel3d;
class CMesh;
}  // namespace ORV

// An instance of `mesh` with a copy of its material; null when either cannot
// be made.
ORV::CMesh* OwnMesh(ORV::CMesh* mesh);

// Every level's meshes replaced by what `make` answers for each (a mesh
// with one reference, the caller's), in the same order; the levels' end
// distances, the active level and a skinned model's level skeletons are
// kept. False, and the model left as it was, when `make` answers null.
bool ReplaceLodMeshes(ORV::CLODModel3d* model, const std::function<ORV::CMesh*(ORV::CMesh*)>& make);

// Every level's meshes replaced by own instances (OwnMesh). False, and the
// model left sharing, when any copy cannot be made.
bool OwnLodMaterials(ORV::CLODModel3d* model);
