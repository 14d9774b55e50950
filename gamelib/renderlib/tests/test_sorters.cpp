// The three comparison rules as one table of item pairs, and the sorters
// over whole lists: by material (shared materials adjacent, objects that
// draw themselves last), by inverse distance, and the overlapping rule
// that orders separate circles by material and overlapping ones by depth.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/IGenericMaterial.h"
#include "gamelib/renderlib/CSorter.h"
#include "gamelib/renderlib/tests/SectionTestSupport.h"

namespace RenderLib {
namespace {

// Compares addresses as integers, since C++ leaves < unspecified for pointers to unrelated
// objects. The rules put the higher address first, so the table passes the object of y as the
// first argument: Lower(plain2_, plain_) is true when plain_ lies higher and plainItem must come
// first.
bool Lower(const void* a, const void* b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); }

// Holds materials chosen to differ by one step at a time: two of one file and technique, one of
// the same file with another technique, one of another file, and two from Plain(). Each pair
// drives the material rule to a different tie-break.
class SorterTest : public SectionObjectsTest {
 protected:
  void SetUp() override {
    SectionObjectsTest::SetUp();
    generic_ = Effect("Generic.fx", "Material");
    generic2_ = Effect("Generic.fx", "Material");
    genericColour_ = Effect("Generic.fx", "VertexColor");
    lit_ = Effect("GenericLighting.fx", "Material");
    plain_ = Plain();
    plain2_ = Plain();
  }
  // Assigns no record. The distance test attaches one before it compares, while the material tests
  // go without.
  RenderItem Item(ORV::CMesh* mesh, uint8_t instanced = 0) {
    RenderItem item;
    item.mesh = mesh;
    item.instanced = instanced;
    item.visible = 1;
    return item;
  }
  // An unlit fixed-layout generic material of the colour.
  ORV::CMaterial* Fixed(uint32_t diffuse) {
    ORV::CMaterial* m = Own(ORV::CMaterialManager::Create(ORV::ClassId::CGenericEffectMaterial));
    // EXPECT_TRUE records a failed cast or load but carries on, so the technique call needs its
    // own null check. ASSERT_TRUE cannot stand here because the function returns a value.
    auto* generic = dynamic_cast<ORV::IGenericMaterial*>(m);
    EXPECT_TRUE(generic && generic->LoadEffect(ORV::TString<char>("Generic.fxobj")));
    if (generic) generic->SelectTechniqueByName(ORV::TString<char>("Material"));
    m->SetDiffuse(ORV::GColor(diffuse), 0);
    return m;
  }
  // Assigns no mesh, so a rule has to place such an item by drawnByObject before it looks at mesh
  // or material.
  static RenderItem ObjectItem() {
    RenderItem item;
    item.drawnByObject = 1;
    item.visible = 1;
    return item;
  }

  ORV::NGEffectMaterial *generic_ = nullptr, *generic2_ = nullptr, *genericColour_ = nullptr, *lit_ = nullptr;
  ORV::CMaterial *plain_ = nullptr, *plain2_ = nullptr;
};

// The rows walk down the tie-breaks: object items last, then item address within one mesh, mesh
// address within one material, material address when a plain material is involved, diffuse colour
// and then material address within one technique, and technique handle within one effect. Across
// effects the instanced flag decides, then the effect address.
TEST_F(SorterTest, MaterialRuleTable) {
  ASSERT_TRUE(generic_ && generic2_ && genericColour_ && lit_);
  // Materials of one file share the effect; the other file's does not.
  ASSERT_EQ(generic_->GetEffect(), generic2_->GetEffect());
  ASSERT_EQ(generic_->GetEffect(), genericColour_->GetEffect());
  ASSERT_NE(generic_->GetEffect(), lit_->GetEffect());
  // If these handles were equal, the row for another technique would no longer reach the handle
  // comparison it is meant to test.
  ASSERT_NE(generic_->GetSelectedTechniqueHandle(), genericColour_->GetSelectedTechniqueHandle());

  // Two items use this one mesh, so only their own addresses tell them apart. The next mesh shares
  // just the material and tests the step after that.
  ORV::CMesh* shared = Mesh(generic_);
  ORV::CMesh* sameMaterial = Mesh(generic_);
  // Items in one array: their addresses rise with the index.
  RenderItem items[] = {ObjectItem(),          ObjectItem(),       Item(shared),        Item(shared),
                        Item(sameMaterial),    Item(Mesh(generic2_)), Item(Mesh(genericColour_)),
                        Item(Mesh(lit_)),      Item(Mesh(lit_), 1), Item(Mesh(plain_)), Item(Mesh(plain2_)),
                        Item(Mesh(generic_), 1)};
  // These names follow the array by position, so an item inserted above shifts the names after it.
  // object1 is one element above object0, which is why it is expected first.
  const RenderItem *object0 = &items[0], *object1 = &items[1], *shared0 = &items[2], *shared1 = &items[3],
                   *sameMat = &items[4], *otherMat = &items[5], *otherTech = &items[6], *litItem = &items[7],
                   *litInst = &items[8], *plainItem = &items[9], *plainItem2 = &items[10], *genInst = &items[11];
  // Copies of fixed-layout materials, as each bike of a field wears.
  ORV::CMaterial* red = Fixed(0xFFFF0000u);
  ORV::CMaterial* red2 = Fixed(0xFFFF0000u);
  // Read as unsigned numbers, 0xFFFF0000 is greater than 0xFF0000FF, so red is expected before
  // blue wherever the two materials were allocated.
  ORV::CMaterial* blue = Fixed(0xFF0000FFu);
  RenderItem fixedItems[] = {Item(Mesh(red)), Item(Mesh(red2)), Item(Mesh(blue))};
  const RenderItem *redItem = &fixedItems[0], *red2Item = &fixedItems[1], *blueItem = &fixedItems[2];
  const ORV::EffectWrapper* gfx = generic_->GetEffect();
  const ORV::EffectWrapper* lfx = lit_->GetEffect();
  // Each row states whether x must come before y. Rows that hang on addresses or handles compute
  // the answer, because these can change from run to run. Pairs listed both ways check that
  // swapping the arguments flips the result, as a sort needs.
  const struct {
    const char* why;
    const RenderItem* x;
    const RenderItem* y;
    bool before;
  } cases[] = {
      {"two object items: the higher address first", object1, object0, true},
      {"two object items, reversed", object0, object1, false},
      {"an object item after a mesh item", object0, shared0, false},
      {"a mesh item before an object item", shared0, object1, true},
      {"same mesh: the higher address first", shared1, shared0, true},
      {"same mesh, reversed", shared0, shared1, false},
      {"same material: the mesh with the higher address first", sameMat, shared0,
       Lower(shared0->mesh, sameMat->mesh)},
      {"a plain material: by material address", plainItem, plainItem2, Lower(plain2_, plain_)},
      {"plain against effect: by material address", plainItem, shared0, Lower(generic_, plain_)},
      {"same effect and technique, same colours: by material address", otherMat, shared0,
       Lower(generic_, generic2_)},
      {"fixed-layout materials, same effect and technique: the higher diffuse colour first", redItem, blueItem,
       true},
      {"fixed-layout materials, same effect and technique, reversed", blueItem, redItem, false},
      {"fixed-layout materials, same colours: by material address", redItem, red2Item, Lower(red2, red)},
      {"same effect, other technique: by technique handle", otherTech, shared0,
       generic_->GetSelectedTechniqueHandle() < genericColour_->GetSelectedTechniqueHandle()},
      {"other effect: a plain item before an instanced one", litItem, genInst, true},
      {"other effect: an instanced item after a plain one", genInst, litItem, false},
      {"other effect, both plain: the higher effect address first", litItem, shared0, Lower(gfx, lfx)},
      {"other effect, both instanced: the higher effect address first", litInst, genInst, Lower(gfx, lfx)},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the text names the row that
  // failed.
  for (const auto& c : cases) EXPECT_EQ(c.before, CompareMeshesByMaterial(c.x, c.y)) << c.why;
}

TEST_F(SorterTest, SortingByMaterialKeepsSharedMaterialsTogetherAndObjectItemsLast) {
  ORV::CMesh* a = Mesh(generic_);
  ORV::CMesh* b = Mesh(lit_);
  ORV::CMesh* c = Mesh(genericColour_);
  // No two neighbours share a material here, so any grouping found later is the sorter's work. The
  // list points into this vector, which therefore must not grow after the list is filled.
  std::vector<RenderItem> items = {Item(a), ObjectItem(), Item(b), Item(c), Item(a), ObjectItem(), Item(b), Item(c)};
  RenderList list;
  for (RenderItem& item : items) list.push_back(&item);
  CSortMeshesByMaterial sorter;
  sorter.Sort(list.data(), list.data() + list.size());
  EXPECT_TRUE(list[6]->drawnByObject && list[7]->drawnByObject);
  // Both object items tie on everything but address, so items[5] must precede items[1].
  EXPECT_GT(reinterpret_cast<uintptr_t>(list[6]), reinterpret_cast<uintptr_t>(list[7]));
  // Each material's items adjacent: three runs for three materials.
  unsigned runs = 0;
  // The first item opens a run, and testing i == 0 first keeps list[i - 1] in range. A split
  // material raises the count: A A C B B C would give four runs.
  for (size_t i = 0; i < 6; ++i)
    if (i == 0 || list[i]->mesh->GetMaterial() != list[i - 1]->mesh->GetMaterial()) ++runs;
  EXPECT_EQ(3u, runs);
  // Items of one effect adjacent too (the two generic techniques).
  unsigned effects = 0;
  // The material check alone would accept generic, lit, generic colour, which is three material
  // runs but also three effect runs instead of two.
  for (size_t i = 0; i < 6; ++i)
    if (i == 0 || list[i]->mesh->GetMaterial()->GetEffect() != list[i - 1]->mesh->GetMaterial()->GetEffect()) ++effects;
  EXPECT_EQ(2u, effects);
}

TEST_F(SorterTest, DistanceRules) {
  ORV::CMesh* a = Mesh(generic_);
  ORV::CMesh* b = Mesh(lit_);
  ObjectSortRecord near, far, farLayer, left, right, touching;
  near.viewDepth = 5, far.viewDepth = 50;
  // Depth 80 would put this record ahead of far at 50, so only the layer can place it behind.
  farLayer.viewDepth = 80, farLayer.layer = 1;
  // Circles of radius 1 at x = 0 and x = 3 are apart; at x = 2 they touch.
  for (ObjectSortRecord* r : {&near, &far, &left, &right, &touching}) r->overlapTest = 1, r->projectedRadius = 1.0f;
  left.projectedX = 0, left.viewDepth = 5;
  right.projectedX = 3, right.viewDepth = 50;
  // The centres are 2 apart and the radii add up to 1 + 1 = 2. The table expects this pair by
  // material, so circles overlap only when the distance is below the sum.
  touching.projectedX = 2, touching.viewDepth = 50;
  // A shared centre gives distance 0, below 2, so this pair overlaps and depth 50 goes before
  // depth 5.
  near.projectedX = far.projectedX = 0.5f;
  RenderItem items[8];
  // Stores the address of the record, not a copy, so later changes to a record show through its
  // item.
  auto with = [&](int i, ORV::CMesh* mesh, ObjectSortRecord* record) {
    items[i] = Item(mesh);
    items[i].record = record;
    return &items[i];
  };
  const RenderItem* nearA = with(0, a, &near);
  const RenderItem* farB = with(1, b, &far);
  const RenderItem* layered = with(2, a, &farLayer);
  const RenderItem* leftA = with(3, a, &left);
  const RenderItem* rightB = with(4, b, &right);
  const RenderItem* touchB = with(5, b, &touching);
  // The two effects differ, so the order depends on their addresses and is taken from the material
  // rule itself. With no tie possible, the reversed row can expect the negation.
  const bool aFirst = CompareMeshesByMaterial(leftA, rightB);
  // Each row carries its own rule, so both distance rules share one loop. In the last row depth
  // alone, 80 against 5, would answer true; the expected false shows that layer comes before
  // depth.
  const struct {
    const char* why;
    bool (*rule)(const RenderItem*, const RenderItem*);
    const RenderItem* x;
    const RenderItem* y;
    bool before;
  } cases[] = {
      {"all by distance: the farther first", &CompareMeshesByInvDist, farB, nearA, true},
      {"all by distance: the nearer after", &CompareMeshesByInvDist, nearA, farB, false},
      {"all by distance: a lower layer first whatever the depth", &CompareMeshesByInvDist, farB, layered, true},
      {"overlapping circles: the farther first", &CompareOverlappingMeshesByInvDist, farB, nearA, true},
      {"separate circles: by material", &CompareOverlappingMeshesByInvDist, leftA, rightB, aFirst},
      {"separate circles, reversed: by material", &CompareOverlappingMeshesByInvDist, rightB, leftA, !aFirst},
      {"touching circles: by material", &CompareOverlappingMeshesByInvDist, leftA, touchB,
       CompareMeshesByMaterial(leftA, touchB)},
      {"overlapping: lower layer first", &CompareOverlappingMeshesByInvDist, layered, nearA, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.before, c.rule(c.x, c.y)) << c.why;

  // Without the overlap test (a Presort record) the rule is back to front.
  left.overlapTest = 0;
  // right still has its flag set, so one record without it is enough to skip the circle test.
  // Depth then decides, 50 before 5, although the circles are apart.
  EXPECT_FALSE(CompareOverlappingMeshesByInvDist(leftA, rightB));
  EXPECT_TRUE(CompareOverlappingMeshesByInvDist(rightB, leftA));
}

}  // namespace
}  // namespace RenderLib
