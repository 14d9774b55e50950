// RenderLib::CWRSPlugInPresort: the plug-in that builds the items of every
// level of detail of every object once, sorts them once, and per frame only
// marks the items of each visible object's current level. Its list order
// never changes between builds and a frame allocates nothing: suited to
// large static sets. Without a sorter it keeps its build order.
#pragma once

#include <vector>

#include "gamelib/renderlib/CWRSPlugInInterface.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace RenderLib {

class CWRSPlugInPresort : public CWRSPlugInInterface {
 public:
  ~CWRSPlugInPresort() override { FreeLists(); }
  unsigned GetClassId() const override { return ClassId::CWRSPlugInPresort; }
  // Every item invisible for a visibility array whose count is not the
  // object count.
  const RenderList& BuildRenderList(const std::vector<uint32_t>* visibility, ORV::CRenderDevice* device,
                                    const ORV::CCamera* camera) override;
  void Clear() override;
  bool IsBuilt() const { return m_bBuilt; }

 private:
  // Items of one LOD level (stable addresses: the flat list points at them).
  using LodList = std::vector<RenderItem>;
  void Build(ORV::CRenderDevice* device, const ORV::CCamera* camera);
  void FreeLists();

  std::vector<std::vector<LodList>*> m_oObjectLists;
  RenderList m_oList;
  int32_t m_iCurrentLod = 0;
  int32_t m_iCurrentList = 0;
  bool m_bBuilt = false;
  ORV::CGrowableArray<ORV::CMesh*> m_oScratch;
};

}  // namespace RenderLib
