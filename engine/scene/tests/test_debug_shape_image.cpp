// Debug shapes and convex bodies in Direct3D memory-image pairs: a world of
// one shape of each class loads as its stream form (the same stream bytes
// as the original); shapes whose geometry a draw cannot read are refused; every
// truncation and corruption of an image is refused or loads without fault
// under an allocator that refuses large requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/scene/Arrow.h"
#include "engine/scene/Box.h"
#include "engine/scene/Cone.h"
#include "engine/scene/ConvexBody.h"
#include "engine/scene/ConvexBodyObj3d.h"
#include "engine/scene/Cylinder.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/Sphere.h"
#include "orvsdk/core/tests/TestAllocators.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// A box whose geometry is any number of corners, as a foreign writer
// might lay one out.
class ShapeImageBrokenBox : public CBox {
 public:
  // Every corner is the same point with the same normal, so the count is the only thing that
  // varies between boxes. Four corners make one triangle and a stray corner, six make two whole
  // triangles.
  void Reshape(unsigned corners) {
    BuildGeometry(std::vector<SDebugShapeCorner>(corners, SDebugShapeCorner{GVector3(0, 0, 0), GVector3(0, 1, 0)}));
  }
};

class DebugShapeImageTest : public WorldDeviceTest {
 protected:
  // The device of the base class comes first, then the class registrations that loading depends
  // on, then the folder that holds the pair. TearDown undoes this in reverse, dropping the folder
  // while the device still exists.
  void SetUp() override {
    WorldDeviceTest::SetUp();
    RegisterSceneImageClasses();
    RegisterTextureArchiveTypes();
    folder_ = std::make_unique<ScratchDataFolder>();
  }
  void TearDown() override {
    folder_.reset();
    WorldDeviceTest::TearDown();
  }

  // A generic world listing the given objects (the world takes its own
  // references).
  static CGenericWorld* WorldOf(const std::vector<CObject3d*>& objects) {
    auto* world = static_cast<CGenericWorld*>(CGenericWorld::Create());
    world->Initialize();
    for (CObject3d* object : objects) {
      world->GetObjects3dManager().Add(object);
      // This gives up the caller's reference, so afterwards the pointers in the list are good only
      // while the world holds the objects.
      object->Release();
    }
    return world;
  }

  // One shape of each class, each with its own colour, size and place.
  static CGenericWorld* ShapeWorld() {
    std::vector<CObject3d*> shapes;
    const uint32_t ids[] = {ClassId::CBox, ClassId::CSphere, ClassId::CCone, ClassId::CCylinder, ClassId::CArrow};
    for (unsigned i = 0; i < 5; ++i) {
      auto* shape = static_cast<CDebugShape*>(CObjects3dManager::Create(ids[i]));
      // The sizes differ both within a shape and between shapes: the box gets 1.5, 2.25 and 3.75,
      // the arrow at i = 4 gets 5.5 and 6.25. Swapped or shared dimensions therefore show up in
      // the draw transform.
      const float a = 1.5f + i, b = 2.25f + i, c = 3.75f + i;
      if (auto* box = dynamic_cast<CBox*>(shape)) box->SetWidth(a), box->SetHeight(b), box->SetDepth(c);
      if (auto* sphere = dynamic_cast<CSphere*>(shape)) sphere->SetRadius(a);
      if (auto* radial = dynamic_cast<CRadialDebugShape*>(shape)) radial->SetRadius(a), radial->SetHeight(b);
      // Adding i changes only the lowest colour byte, from 0x30 to 0x34, so each shape can be told
      // from its neighbours.
      shape->SetColor(GColor(0x80102030u + i));
      shape->SetTranslation(GVector3(float(i), 2, -3));
      shapes.push_back(shape);
    }
    // The convex body goes in last, as the sixth object, and is not a CDebugShape, so the
    // comparing test needs a separate branch for it.
    auto* body = static_cast<ConvexBodyObj3d*>(ConvexBodyObj3d::Create());
    body->Assign(ConvexBody(CAABoundingBox(GVector3(0, 0, 0), GVector3(2, 1, 1))));
    body->SetColor(GColor(0x4000FF00u));
    shapes.push_back(body);
    return WorldOf(shapes);
  }

  // Both files share the stem and differ in extension. The bytes also stay in image_ and
  // resources_, so a test can damage a copy and write it back. When the build fails, nothing is
  // written and false is returned.
  bool WritePair(const Object* root, const char* stem) {
    CDX9Archive writer("");
    CGrowableArray<uint8_t> image, resources;
    if (!writer.BuildImagePair(root, image, resources)) return false;
    image_.assign(image.begin(), image.end());
    resources_.assign(resources.begin(), resources.end());
    folder_->Write(std::string(stem) + ".bin", image_);
    folder_->Write(std::string(stem) + ".res", resources_);
    return true;
  }

  // A refusal at StartLoad and a missing root object both come back as nullptr. The caller
  // supplies the memory and must keep it until it has finished with the world: the tests never
  // release a loaded world, they call ReleaseMemory after its last use.
  static CGenericWorld* LoadPair(const char* stem, CDX9ArchiveMemory& memory) {
    CDX9Archive archive("");
    if (archive.StartLoad(TString<char>(stem) + ".bin", memory) != GARCHIVE_OK) return nullptr;
    CGenericWorld* world = archive.LoadRootObject<CGenericWorld>();
    archive.EndLoad();
    return world;
  }

  std::unique_ptr<ScratchDataFolder> folder_;
  // Holds the bytes of the pair written last; the next successful WritePair replaces them.
  Bytes image_, resources_;
};

TEST_F(DebugShapeImageTest, EveryShapeLoadsAsItsStreamForm) {
  CGenericWorld* original = ShapeWorld();
  ASSERT_TRUE(WritePair(original, "shapes"));
  CDX9ArchiveMemory memory;
  CGenericWorld* loaded = LoadPair("shapes", memory);
  ASSERT_NE(loaded, nullptr);
  const CObjects3dManager& before = original->GetObjects3dManager();
  const CObjects3dManager& after = loaded->GetObjects3dManager();
  // Five debug shapes and one convex body. A shorter list would make the indexed comparison below
  // meaningless, hence the assertion.
  ASSERT_EQ(after.GetSize(), 6u);
  for (unsigned i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const CObject3d* a = before.GetAt(i);
    const CObject3d* b = after.GetAt(i);
    ASSERT_EQ(b->GetClassId(), a->GetClassId());
    const IVertexBuffer* va = nullptr;
    const IVertexBuffer* vb = nullptr;
    if (auto* shape = dynamic_cast<const CDebugShape*>(a)) {
      auto* back = dynamic_cast<const CDebugShape*>(b);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->GetColor().m_dwColor, shape->GetColor().m_dwColor);
      EXPECT_EQ(back->GetDrawTransform(), shape->GetDrawTransform()) << "dimensions and placement";
      va = shape->GetVertexBuffer(), vb = back->GetVertexBuffer();
    } else {
      auto* body = static_cast<const ConvexBodyObj3d*>(a);
      auto* back = dynamic_cast<const ConvexBodyObj3d*>(b);
      ASSERT_NE(back, nullptr);
      EXPECT_EQ(back->GetColor().m_dwColor, body->GetColor().m_dwColor);
      EXPECT_EQ(back->GetLocalBoundingSphere().GetRadius(), body->GetLocalBoundingSphere().GetRadius());
      va = body->GetVertexBuffer(), vb = back->GetVertexBuffer();
    }
    ASSERT_NE(vb, nullptr);
    // The loaded object must have a buffer of its own; with a shared one the position check below
    // would compare the buffer with itself.
    EXPECT_NE(vb, va);
    EXPECT_EQ(ReadPositions(vb), ReadPositions(va));
  }
  // The loaded world saves as the same stream archive once the original's
  // names are reduced to their hashes as an image keeps them.
  auto hashOnly = [](const CObjectId& id) { const_cast<CObjectId&>(id).SetNameHashOnly(id.GetNameHash()); };
  // The reduction changes the original world in place, so it has to cover the world's own id and
  // every object's id before either world is saved.
  hashOnly(original->GetObjectId());
  for (unsigned i = 0; i < before.GetSize(); ++i) hashOnly(before.GetAt(i)->GetId());
  EXPECT_EQ(SaveWorld(loaded), SaveWorld(original));
  original->Release();
  memory.ReleaseMemory();
}

TEST_F(DebugShapeImageTest, GeometryADrawCannotReadIsRefused) {
  struct Case {
    unsigned corners;
    bool loads;
  };
  // Only multiples of three pass: 4 and 5 leave one and two corners over, while 6 is two
  // triangles.
  const Case cases[] = {{4, false}, {5, false}, {6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corners);
    auto* box = GMemNew<ShapeImageBrokenBox>(gmem, __FILE__, __LINE__, __func__);
    box->Reshape(c.corners);
    CGenericWorld* world = WorldOf({box});
    ASSERT_TRUE(WritePair(world, "broken"));
    // The source world is gone before the load, so what comes back can only stem from the two
    // files.
    world->Release();
    CDX9ArchiveMemory memory;
    CGenericWorld* loaded = LoadPair("broken", memory);
    EXPECT_EQ(loaded != nullptr, c.loads);
    if (loaded) {
      EXPECT_EQ(static_cast<CBox*>(loaded->GetObjects3dManager().GetAt(0))->GetVertexBuffer()->GetNumElements(),
                c.corners);
    }
    memory.ReleaseMemory();
  }
}

TEST_F(DebugShapeImageTest, DamagedImagesAreRefusedCleanly) {
  // A box and a convex body keep the image small enough for every byte.
  auto* box = static_cast<CBox*>(CBox::Create());
  auto* body = static_cast<ConvexBodyObj3d*>(ConvexBodyObj3d::Create());
  body->Assign(ConvexBody(CAABoundingBox(GVector3(0, 0, 0), GVector3(1, 1, 1))));
  CGenericWorld* world = WorldOf({box, body});
  ASSERT_TRUE(WritePair(world, "shapes"));
  world->Release();
  const Bytes image = image_;
  orvtest::CappedAllocator capped;
  // The cap goes in after the pair has been built and written, so it bears on the damaged loads
  // and not on the preparation.
  orvtest::ScopedAllocator scope(&capped);
  // The cuts run from an empty file to one byte short of the whole image. The resource file stays
  // intact throughout, so each refusal is due to the image alone.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    folder_->Write("shapes.bin", Bytes(image.begin(), image.begin() + static_cast<long>(cut)));
    CDX9ArchiveMemory memory;
    EXPECT_EQ(LoadPair("shapes", memory), nullptr) << "cut at " << cut;
    memory.ReleaseMemory();
  }
  for (size_t at = 0; at < image.size(); ++at) {
    Bytes bad = image;
    // The mask is not zero, so the byte always changes: 0x00 becomes 0xA5 and 0xFF becomes 0x5A.
    // Each round starts from a fresh copy, which keeps the damage to a single byte.
    bad[at] ^= 0xA5;
    folder_->Write("shapes.bin", bad);
    CDX9ArchiveMemory memory;
    // A load may succeed here, since a flipped byte can land in plain data such as a colour. The
    // test then asks only that the geometry is still usable.
    if (CGenericWorld* loaded = LoadPair("shapes", memory)) {
      // Whatever loads draws only whole triangles of the debug format.
      const CObjects3dManager& objects = loaded->GetObjects3dManager();
      for (unsigned i = 0; i < objects.GetSize(); ++i) {
        const CObject3d* object = objects.GetAt(i);
        const IVertexBuffer* vb = nullptr;
        if (auto* shape = dynamic_cast<const CDebugShape*>(object)) vb = shape->GetVertexBuffer();
        if (auto* convex = dynamic_cast<const ConvexBodyObj3d*>(object)) vb = convex->GetVertexBuffer();
        if (vb) {
          EXPECT_EQ(vb->GetNumElements() % 3, 0u) << at;
        }
      }
    }
    // Runs after refused loads as well, so nothing a failed attempt left in the memory carries
    // over to the next byte.
    memory.ReleaseMemory();
  }
}

}  // namespace
}  // namespace ORV
