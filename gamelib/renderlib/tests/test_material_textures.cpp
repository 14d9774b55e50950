// Texture replacement by material name, as the race's bikes and the front
// end's scenes dress their models: a material with resource slots takes
// diffuse, normal map and mask in their own slots; a plain material keeps
// the diffuse (a normal map or mask given with it must not take its
// place); other materials, and the children unless the whole tree is
// asked for, are left alone.
#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "gamelib/renderlib/MaterialTextures.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"

namespace RenderLib {
namespace {

class MaterialTexturesTest : public SectionObjectsTest {
 protected:
  void SetUp() override {
    SectionObjectsTest::SetUp();
    CopyEffect("SKIDFURROW", "Media/Shaders/SKIDFURROW.FXOBJ");
    for (ORV::ITexture** t : {&diffuse_, &normal_, &mask_, &old_}) {
      *t = Own(ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d));
      ASSERT_NE(nullptr, *t);
    }
    diffuse_->SetName(ORV::TString<char>("suit07"));
    normal_->SetName(ORV::TString<char>("suit07_N"));
    mask_->SetName(ORV::TString<char>("suit07_Mask"));
    old_->SetName(ORV::TString<char>("placeholder"));
  }
  // A material of that name: with resource slots (the furrow effect has a
  // diffuse and a normal-map slot, no mask slot) or a plain one.
  ORV::CMaterial* Named(const char* name, bool slots) {
    ORV::CMaterial* m = slots ? static_cast<ORV::CMaterial*>(Effect("SkidFurrow", "MainTechnique_2_0")) : Plain();
    m->SetName(name);
    m->SetTexture(old_, 0);
    return m;
  }

  ORV::ITexture *diffuse_ = nullptr, *normal_ = nullptr, *mask_ = nullptr, *old_ = nullptr;
};

TEST_F(MaterialTexturesTest, EachKindOfMaterialTakesWhatItHasSlotsFor) {
  ORV::CMaterial* slotted = Named("rider", true);
  ASSERT_TRUE(static_cast<ORV::INGMaterial*>(slotted)->HasResource(ORV::MR_NormalMapTexture));
  ASSERT_FALSE(static_cast<ORV::INGMaterial*>(slotted)->HasResource(ORV::MR_SpecularMapTexture));
  ORV::CMaterial* plain = Named("rider", false);
  ORV::CMaterial* other = Named("helmet", false);
  ORV::CModel3d* model = Model({Mesh(slotted), Mesh(plain), Mesh(other)});
  SetModelMaterialTextures(model, diffuse_, normal_, mask_, "rider");
  EXPECT_EQ(diffuse_, slotted->GetTexture(ORV::MR_Pass0_Texture));
  EXPECT_EQ(normal_, slotted->GetTexture(ORV::MR_NormalMapTexture));
  EXPECT_EQ(diffuse_, plain->GetTexture(0)) << "the mask took the plain material's picture";
  EXPECT_EQ(old_, other->GetTexture(0));
  // A null texture keeps its slot.
  SetModelMaterialTextures(model, nullptr, diffuse_, nullptr, "rider");
  EXPECT_EQ(diffuse_, slotted->GetTexture(ORV::MR_Pass0_Texture));
  EXPECT_EQ(diffuse_, slotted->GetTexture(ORV::MR_NormalMapTexture));
  EXPECT_EQ(diffuse_, plain->GetTexture(0));
}

TEST_F(MaterialTexturesTest, TheTreeFormsReachTheChildrenTheModelFormDoesNot) {
  struct SCase {
    bool tree;
    bool childDressed;
  };
  for (const SCase c : {SCase{false, false}, SCase{true, true}}) {
    ORV::CMaterial* own = Named("rider", false);
    ORV::CMaterial* below = Named("rider", true);
    ORV::CModel3d* root = Model({Mesh(own)});
    ORV::CModel3d* child = Model({Mesh(below)});
    root->AddChild(child);
    if (c.tree)
      SetTreeMaterialTextures(root, diffuse_, nullptr, nullptr, "rider");
    else
      SetModelMaterialTextures(root, diffuse_, nullptr, nullptr, "rider");
    EXPECT_EQ(diffuse_, own->GetTexture(0)) << c.tree;
    EXPECT_EQ(c.childDressed ? diffuse_ : old_, below->GetTexture(0)) << c.tree;
  }
}

TEST_F(MaterialTexturesTest, ReplacingByNameSwapsOnlyThatPictureAnywhereInTheTree) {
  ORV::CMaterial* plain = Named("suit", false);
  ORV::CMaterial* slotted = Named("cap", true);
  ORV::CMaterial* other = Named("skin", false);
  other->SetTexture(mask_, 0);
  ORV::CModel3d* root = Model({Mesh(plain)});
  ORV::CModel3d* child = Model({Mesh(slotted), Mesh(other)});
  root->AddChild(child);
  ReplaceTreeTextureByName(root, "placeholder", diffuse_);
  EXPECT_EQ(diffuse_, plain->GetTexture(0));
  EXPECT_EQ(diffuse_, slotted->GetTexture(ORV::MR_Pass0_Texture));
  EXPECT_EQ(mask_, other->GetTexture(0));
  // Nothing to put in, or no name: nothing changes.
  ReplaceTreeTextureByName(root, "suit07", nullptr);
  ReplaceTreeTextureByName(root, nullptr, normal_);
  SetModelMaterialTextures(nullptr, diffuse_, nullptr, nullptr, "suit");
  SetTreeMaterialTextures(root, normal_, nullptr, nullptr, nullptr);
  EXPECT_EQ(diffuse_, plain->GetTexture(0));
}

}  // namespace
}  // namespace RenderLib
