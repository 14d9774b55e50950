/*
 * Runs the visible objects through the plug-in's render list in a single pass, with low-quality
 * levels applied before the list is built and put back after the draw.
 */
#include "gamelib/renderlib/DefaultRenderSection.h"

#include "gamelib/renderlib/CWRSPlugInInterface.h"

namespace RenderLib {

int32_t DefaultRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera,
                                     const std::vector<uint32_t>* visibility, float, float) {
  if (!IsRenderEnabled() || HaveObjectsChanged() || !GetPlugIn()) return 1;
  if (GetLowQualityModels()) ApplyLowQualityLODs(camera);
  const RenderList& list = GetPlugIn()->BuildRenderList(visibility, device, camera);
  if (!list.empty()) {
    if (GetLowResMaterial())
      DrawRenderListLowRes(list, device, camera);
    else
      DrawRenderList(list, device, camera);
  }
  // Outside the empty-list test on purpose: the levels were changed before the list was known.
  if (GetLowQualityModels()) RestoreLODs();
  return 1;
}

}  // namespace RenderLib
