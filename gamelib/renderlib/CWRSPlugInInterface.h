// RenderLib::CWRSPlugInInterface: the plug-in through which a render
// section turns its objects into a render list. The world makes it from
// the pipeline file's Sorting name and gives it the sorter named by
// SortingFunctor. When the section's objects change, the section's command
// clears the plug-in and has it build one sort record per object; every
// frame the section asks it for the list, given the binding's visibility
// flags (one per object, or none). The two kinds are CWRSPlugInSort (items
// of the visible objects rebuilt and sorted every frame) and
// CWRSPlugInPresort (items of every LOD built and sorted once, only marked
// visible per frame).
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/renderlib/CSorter.h"
#include "gamelib/renderlib/RenderItem.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"

namespace ORV {
class CCamera;
class CMesh;
class CObject3d;
class CObjects3dManager;
class CRenderDevice;
struct GMatrix;
}  // namespace ORV

namespace RenderLib {

class CWorldRenderSection;

class CWRSPlugInInterface : public ORV::Object {
 public:
  ~CWRSPlugInInterface() override;
  unsigned GetClassId() const override = 0;

  virtual int32_t Init() { return 1; }
  virtual const RenderList& BuildRenderList(const std::vector<uint32_t>* visibility, ORV::CRenderDevice* device,
                                            const ORV::CCamera* camera) = 0;
  // Frees the records (the Presort kind also forgets what it built).
  virtual void Clear();

  // One reference held on the sorter; null means none.
  void SetSorter(CSorter* sorter);
  CSorter* GetSorter() const { return m_pSorter; }
  // The section it serves (not a reference: the section owns the plug-in).
  void SetSection(CWorldRenderSection* section) { m_pSection = section; }
  CWorldRenderSection* GetSection() const { return m_pSection; }
  // The section's objects (not held).
  void SetObjects(const ORV::CObjects3dManager* objects) { m_pObjects = objects; }
  const ORV::CObjects3dManager* GetObjects() const { return m_pObjects; }

  // One record per object of the section, in object order, with the
  // section's reflection of each.
  void BuildObjectRecords();
  unsigned GetRecordCount() const { return static_cast<unsigned>(m_oRecords.size()); }
  // Fills object index's record for the camera's inverse world matrix.
  ObjectSortRecord* ComputeSortRecord(unsigned index, const ORV::GMatrix& inverseCamera, bool overlapTest);

 protected:
  unsigned ObjectCount() const;
  ORV::CObject3d* ObjectAt(unsigned index) const;
  // The level a LOD model draws at for the camera (forced, else as the
  // model chooses when it draws itself); 0 for any other object.
  static unsigned CurrentLevel(const ORV::CObject3d* object, const ORV::CCamera* camera);
  static bool IsSkinnedClass(unsigned classId);
  // True when every mesh draws through an effect (a parameter-block
  // material or one of the engine's fixed-layout effect materials); creates
  // the missing vertex declarations of such meshes on the device.
  static bool PrepareMeshes(const ORV::CGrowableArray<ORV::CMesh*>& meshes, ORV::CRenderDevice* device);
  // True for a mesh with a parameter-block material (what instanced
  // meshes need to be drawn by material).
  static bool IsEffectMaterialMesh(const ORV::CMesh* mesh);
  static ORV::GMatrix InverseCameraMatrix(const ORV::CCamera* camera);

  std::vector<ObjectSortRecord*> m_oRecords;

 private:
  CSorter* m_pSorter = nullptr;
  CWorldRenderSection* m_pSection = nullptr;
  const ORV::CObjects3dManager* m_pObjects = nullptr;
};

}  // namespace RenderLib
