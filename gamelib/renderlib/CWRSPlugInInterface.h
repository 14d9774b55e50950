// RenderLib::CWRSPlugInInterface and RenderLib::CSorter: the sorting
// plug-in a render section draws its list through and the mesh sorter the
// plug-in orders it with. The world makes both from the pipeline file's
// Sorting and SortingFunctor names through their registries. "Sort" sorts
// every frame, "Presort" once; the three sorters order by material, by
// inverse camera distance of overlapping meshes, and all meshes back to
// front. The orderings themselves come with the section drawing.
#pragma once

#include <cstdint>

#include "gamelib/renderlib/RenderLibClassIds.h"
#include "orv/Object.h"

namespace RenderLib {

class CWorldRenderSection;

class CSorter : public ORV::Object {
 public:
  unsigned GetClassId() const override = 0;
};

class CWRSPlugInInterface : public ORV::Object {
 public:
  ~CWRSPlugInInterface() override { SetSorter(nullptr); }
  unsigned GetClassId() const override = 0;
  // One reference held on the sorter; null means none.
  void SetSorter(CSorter* sorter) {
    if (sorter) sorter->AddRef();
    if (m_pSorter) m_pSorter->Release();
    m_pSorter = sorter;
  }
  CSorter* GetSorter() const { return m_pSorter; }
  // The section it serves (not a reference: the section owns the plug-in).
  void SetSection(CWorldRenderSection* section) { m_pSection = section; }
  CWorldRenderSection* GetSection() const { return m_pSection; }

 private:
  CSorter* m_pSorter = nullptr;
  CWorldRenderSection* m_pSection = nullptr;
};

class CWRSPlugInSort : public CWRSPlugInInterface {
 public:
  unsigned GetClassId() const override { return ClassId::CWRSPlugInSort; }
};

class CWRSPlugInPresort : public CWRSPlugInInterface {
 public:
  unsigned GetClassId() const override { return ClassId::CWRSPlugInPresort; }
};

class CSortMeshesByMaterial : public CSorter {
 public:
  unsigned GetClassId() const override { return ClassId::CSortMeshesByMaterial; }
};

// "SortMeshesByInverseCameraDistance": overlapping meshes by distance.
class CSortOverlappingMeshesByInvDist : public CSorter {
 public:
  unsigned GetClassId() const override { return ClassId::CSortOverlappingMeshesByInvDist; }
};

// "SortAllMeshesByInverseCameraDistance": every mesh back to front.
class CSortMeshesByInvDist : public CSorter {
 public:
  unsigned GetClassId() const override { return ClassId::CSortMeshesByInvDist; }
};

}  // namespace RenderLib
