// A PVS section takes the span of its world's source world between the
// first and the last "Static" object (whatever lies between), drops it when
// the source world goes, and draws with the scene's flags when the binding
// tests visibility, its own otherwise.
#include <gtest/gtest.h>

#include "engine/scene/WorldManager.h"
#include "engine/scene/tests/WorldTestSupport.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/PVSRenderSection.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "orv/ClassIds.h"

namespace RenderLib {
namespace {

const char kPvsPipeline[] = R"(<WorldXmlConfig WorldName="T" StaticORVCategories="Static">
  <WorldRenderSection ClassId="PVS" WRSectionName="Scenery" ObjectFlag="Static"/>
  <WorldRenderSection ClassId="EnvmapPVS" WRSectionName="Mirror" ObjectFlag="Static"/>
  <Scene Type="Main">
    <RenderSectionName Name="Scenery" VisibilityCheckType="SkipVisibility"/>
    <RenderSectionName Name="Mirror" VisibilityCheckType="SkipVisibility"/>
  </Scene>
</WorldXmlConfig>)";

TEST_F(WorldEngineTest, PVSSectionsTakeTheStaticSpanOfTheSourceWorld) {
  Start(kPvsPipeline);
  world_->CreateScene(ORV::TString<char>("Main"), ORV::TString<char>("View"), world_->GetWorldCamera());
  Sync();
  EnableAll();
  ORV::CWorld* source = ORV::CWorldManager::Create(ORV::ClassId::CGenericWorld);
  ASSERT_NE(nullptr, source);
  ASSERT_EQ(ORV::eWorldResult_Success, source->Initialize());
  const char* categories[] = {"Dynamic", "Static", "Dynamic", "Static", "Sky"};
  ORV::CObjects3dManager objects;
  for (const char* category : categories) {
    auto* o = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create());
    SetObjectCategory(o, category);
    objects.Add(o);
    o->Release();
  }
  source->TransferResources(&objects, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  auto* scenery = static_cast<PVSRenderSection*>(Section("Scenery"));
  auto* mirror = static_cast<PVSRenderSection*>(Section("Mirror"));
  ASSERT_NE(nullptr, scenery);
  ASSERT_NE(nullptr, mirror);
  EXPECT_FALSE(scenery->IsInitialized());
  world_->SetSourceWorld(source);
  Sync();
  Sync();
  // Objects 1 to 3: the dynamic one between the two static ones too.
  EXPECT_TRUE(scenery->IsInitialized());
  EXPECT_EQ(1, scenery->GetFirst());
  EXPECT_EQ(3, scenery->GetLast());
  ASSERT_EQ(3u, scenery->GetObjects().GetSize());
  EXPECT_EQ(objects.GetAt(2), scenery->GetObjects().GetAt(1));
  EXPECT_EQ(3u, scenery->GetVisibilityFlags().size());
  EXPECT_EQ(3u, mirror->GetObjects().GetSize());
  EXPECT_TRUE(mirror->GetVisibilityFlags().empty());  // its flags come from its scene

  world_->SetSourceWorld(nullptr);
  Sync();
  EXPECT_FALSE(scenery->IsInitialized());
  EXPECT_EQ(0u, scenery->GetObjects().GetSize());
  source->Release();
}

}  // namespace
}  // namespace RenderLib
