// Low-quality models: a section forces its LOD models to the wanted level
// (their LowQualityLOD property, else 3) around its draw, never finer than
// the level the model already has, and puts every setting back afterwards.
#include <gtest/gtest.h>

#include "engine/scene/LODModel3d.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"
#include "orv/GVariant.h"
#include "orv/Memory.h"

namespace RenderLib {
namespace {

// The one test here runs a section through its low-quality cycle: models go in with a starting
// level and perhaps a property, the table is built from them, the levels are applied for a camera,
// then restored. GetActiveLOD is read after each half of the cycle.
class LowQualityTest : public SectionObjectsTest {
 protected:
  // Each level gets one mesh of its own, at 10, 20, 30 and so on, so six levels give indices 0 to
  // 5.
  ORV::CLODModel3d* LodModel(unsigned levels) {
    auto* model = static_cast<ORV::CLODModel3d*>(Own(ORV::CLODModel3d::Create()));
    for (unsigned i = 0; i < levels; ++i) {
      ORV::CGrowableArray<ORV::CMesh*> meshes;
      meshes.push_back(Mesh(nullptr));
      model->AddLODLevel(meshes, 10.0f * float(i + 1), false);
    }
    return model;
  }
};

TEST_F(LowQualityTest, ForcedLevelsNeverFinerAndRestoredAfterTheFrame) {
  const uint32_t kAuto = ORV::CLODModel3d::LODLEVEL_AUTO;
  const struct {
    const char* why;
    uint32_t before;
    int property;  // -1: none
    // The coarser of the starting and wanted level wins: 1 against 3 gives 3, 4 against 3 stays 4,
    // and 0 with a property of 2 gives 2.
    uint32_t during;
  } cases[] = {
      {"automatic: the default low level", kAuto, -1, 3},
      {"finer than wanted: coarsened", 1, -1, 3},
      {"coarser than wanted: kept", 4, -1, 4},
      {"its own LowQualityLOD", 0, 2, 2},
  };
  auto* section = ORV::GMemNew<DefaultRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  section->SetLowQualityModels(true);
  std::vector<ORV::CLODModel3d*> models;
  for (const auto& c : cases) {
    ORV::CLODModel3d* model = LodModel(6);
    model->SetActiveLOD(c.before);
    if (c.property >= 0) SetObjectProperty(model, "LowQualityLOD", ORV::GVariant(c.property));
    section->AddObject(model);
    models.push_back(model);
  }
  section->BuildLowQualityLODTable();
  ORV::CCamera* camera = Camera();
  section->ApplyLowQualityLODs(camera);
  for (size_t i = 0; i < models.size(); ++i) EXPECT_EQ(cases[i].during, models[i]->GetActiveLOD()) << cases[i].why;
  section->RestoreLODs();
  // The automatic model must return to LODLEVEL_AUTO itself, not to the level it was forced to.
  for (size_t i = 0; i < models.size(); ++i) EXPECT_EQ(cases[i].before, models[i]->GetActiveLOD()) << cases[i].why;
  section->Release();
}

}  // namespace
}  // namespace RenderLib
