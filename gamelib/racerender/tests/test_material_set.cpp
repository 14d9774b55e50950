// The material set: each material of a mesh list once, its diffuse colour's
// bytes recorded beside it as it was when it joined, tables growing by
// doubling from sixteen, and the index of the last material met.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Material.h"
#include "engine/render/MaterialManager.h"
#include "orv/ClassIds.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "gamelib/racerender/bikes/CKD_MaterialSet.h"
#include "orv/GColor.h"

namespace {

class MaterialSetTest : public ::testing::Test {
 protected:
  void SetUp() override { ORV::RegisterMaterialClasses(); }
  void TearDown() override {
    for (ORV::CMesh* m : meshes_) m->Release();
    for (ORV::CMaterial* m : materials_) m->Release();
  }
  ORV::CMaterial* Material(uint32_t diffuse) {
    ORV::CMaterial* m = ORV::CMaterialManager::Create(ORV::ClassId::CGenericEffectMaterial);
    EXPECT_NE(m, nullptr);
    if (m) {
      m->SetDiffuse(ORV::GColor(diffuse), 0);
      materials_.push_back(m);
    }
    return m;
  }
  ORV::CMesh* Mesh(ORV::CMaterial* material) {
    ORV::CMesh* mesh = ORV::CMeshManager::Create();
    if (material) mesh->AddMaterial(material);
    meshes_.push_back(mesh);
    return mesh;
  }
  std::vector<ORV::CMaterial*> materials_;
  std::vector<ORV::CMesh*> meshes_;
};

TEST_F(MaterialSetTest, EachMaterialOnceWithItsColourBytes) {
  ORV::CMaterial* paint = Material(0x80112233u);
  ORV::CMaterial* tyre = Material(0xFF445566u);
  ORV::CGrowableArray<ORV::CMesh*> list;
  for (ORV::CMesh* m : {Mesh(paint), Mesh(nullptr), Mesh(tyre), Mesh(paint)}) list.push_back(m);
  CKD_MaterialSet set;
  EXPECT_EQ(set.AddMeshMaterials(nullptr), -1);
  EXPECT_EQ(set.AddMeshMaterials(&list), 0) << "the last mesh's material is the first listed";
  ASSERT_EQ(set.GetSize(), 2u);
  EXPECT_EQ(set.GetAt(0), paint);
  EXPECT_EQ(set.GetAt(1), tyre);
  const struct {
    unsigned index;
    uint8_t rgba[4];
  } cases[] = {{0, {0x11, 0x22, 0x33, 0x80}}, {1, {0x44, 0x55, 0x66, 0xFF}}, {2, {0, 0, 0, 0}}};
  for (const auto& c : cases)
    for (unsigned t = 0; t < CKD_MaterialSet::kTables; ++t) EXPECT_EQ(set.GetByte(t, c.index), c.rgba[t]) << c.index << t;
  EXPECT_EQ(set.GetByte(CKD_MaterialSet::kTables, 0), 0);
  // The recorded base stays when the material fades later.
  paint->SetDiffuse(ORV::GColor(0x00112233u), 0);
  EXPECT_EQ(set.AddMeshMaterials(&list), 0);
  EXPECT_EQ(set.GetByte(CKD_MaterialSet::TABLE_ALPHA, 0), 0x80);
  // The set holds its own reference on each material.
  EXPECT_EQ(paint->GetRefCounter(), 1 + 2 + 1) << "the test, two meshes and the set";
  // A mesh list with no material answers -1.
  ORV::CGrowableArray<ORV::CMesh*> bare;
  bare.push_back(Mesh(nullptr));
  EXPECT_EQ(set.AddMeshMaterials(&bare), -1);
}

TEST_F(MaterialSetTest, TablesGrowByDoublingFromSixteen) {
  const struct {
    unsigned reserve, materials, capacity;
  } cases[] = {{0, 1, 16}, {0, 17, 32}, {0, 33, 64}, {164, 10, 164}, {164, 165, 328}, {4, 5, 16}};
  for (const auto& c : cases) {
    CKD_MaterialSet set(c.reserve);
    ORV::CGrowableArray<ORV::CMesh*> list;
    for (unsigned i = 0; i < c.materials; ++i) list.push_back(Mesh(Material(0xFF000000u | i)));
    EXPECT_EQ(set.AddMeshMaterials(&list), static_cast<int32_t>(c.materials) - 1);
    EXPECT_EQ(set.GetSize(), c.materials);
    EXPECT_EQ(set.GetCapacity(), c.capacity) << c.reserve << " " << c.materials;
    EXPECT_EQ(set.GetByte(CKD_MaterialSet::TABLE_BLUE, c.materials - 1), static_cast<uint8_t>(c.materials - 1));
    set.Reserve(1);  // never shrinks
    EXPECT_EQ(set.GetCapacity(), c.capacity);
  }
}

}  // namespace
