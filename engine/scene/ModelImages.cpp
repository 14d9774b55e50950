// The memory-image walks of models: the plain model (256 bytes: the scene
// object, the mesh list at 208, the local box at 220) and the LOD model
// (288 bytes: the model, the level ends at 256, their squared distances at
// 268, the active level at 280). A loaded model holds one reference per
// listed mesh; loaded levels are held to the mesh list as a record's are.
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Model3d.h"
#include "orv/GArchive.h"
#include "orv/ImageValues.h"

namespace ORV {

namespace {

void ModelImageHold(const Object* object) {
  if (object) object->AddRef();
}

}  // namespace

unsigned CModel3d::Serialize(GArchive& archive) {
  CObject3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 256;
  const bool loading = archive.IsLoading();
  CGrowableArray<CMesh*> meshes;
  if (!loading) meshes = m_apMeshes;
  archive.PointerArray(208, meshes);
  GVector3 inf = m_oLocalBox.GetInfVertex(), sup = m_oLocalBox.GetSupVertex();
  SerializeValue(archive, 220, inf);
  SerializeValue(archive, 232, sup);
  if (loading && !archive.WalkFailed()) {
    ReleaseMeshes();
    m_apMeshes.swap(meshes);
    for (CMesh* mesh : m_apMeshes) ModelImageHold(mesh);
    m_oLocalBox.Assign(inf, sup);
  }
  return 256;
}

unsigned CLODModel3d::Serialize(GArchive& archive) {
  CModel3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 288;
  archive.Array(256, m_auLevelEnds, 4, [](GArchive& a, uint32_t& end) { a.Plain(0, end); });
  archive.Array(268, m_afSquaredEnds, 4, [](GArchive& a, float& end) { a.Plain(0, end); });
  archive.Plain(280, m_uActiveLevel);
  if (archive.IsLoading() && !archive.WalkFailed() && CheckLoadedLevels()) {
    m_auLevelEnds.clear();
    m_afSquaredEnds.clear();
    m_uActiveLevel = LODLEVEL_AUTO;
    archive.FailWalk();
  }
  return 288;
}

}  // namespace ORV
