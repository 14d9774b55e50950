// RenderLib::CWRSPlugInSort: the plug-in that rebuilds its render list
// every frame from the visible objects at their current level of detail,
// then sorts it. Suited to sections whose objects move or change LOD.
#pragma once

#include "gamelib/renderlib/CWRSPlugInInterface.h"
#include "gamelib/renderlib/RenderLibClassIds.h"

namespace RenderLib {

class CWRSPlugInSort : public CWRSPlugInInterface {
 public:
  unsigned GetClassId() const override { return ClassId::CWRSPlugInSort; }
  // An empty list without objects or for a visibility array whose count
  // is not the object count.
  const RenderList& BuildRenderList(const std::vector<uint32_t>* visibility, ORV::CRenderDevice* device,
                                    const ORV::CCamera* camera) override;
  const RenderList& GetRenderList() const { return m_oList; }

 private:
  // Appends the items of one object at its current level.
  void AddItems(ObjectSortRecord* record, ORV::CRenderDevice* device, const ORV::CCamera* camera);

  std::vector<RenderItem> m_oItems;
  RenderList m_oList;
  ORV::CGrowableArray<ORV::CMesh*> m_oScratch;
};

}  // namespace RenderLib
