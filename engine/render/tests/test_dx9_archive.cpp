// The Direct3D memory image: an image pair written by the project's writer
// and read back through CDX9Archive, the resource file's header codes, and
// damaged resource files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RenderFiles.h"
#include "RenderTestSupport.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/DX9ResourceFile.h"
#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/DX9Texture3d.h"
#include "orv/Hash.h"
#include "orv/MemoryLock.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the growable array into a std::vector, so that two images can be compared with == and the
// bytes outlive the writer's arrays.
Bytes ToBytes(const CGrowableArray<uint8_t>& a) { return Bytes(a.begin(), a.end()); }

// Keeps the written pair twice: as files under maps/ and as bytes in image_ and resources_. A test
// can therefore damage one file and still have the good bytes to restore or compare with.
class DX9ArchiveTest : public RenderDeviceTest {
 protected:
  // Runs once, before the first test of the suite. The tests build and load images without
  // registering any class themselves.
  static void SetUpTestSuite() { RegisterRenderImageClasses(); }
  void SetUp() override {
    RenderDeviceTest::SetUp();
    // The scratch folder is made after the base fixture is up and dropped before the base goes
    // down, so its life lies inside the base's.
    folder_ = std::make_unique<ScratchDataFolder>();
  }
  void TearDown() override {
    folder_.reset();
    RenderDeviceTest::TearDown();
  }

  // A 16 x 8 texture with a name and one attribute changed, written as a
  // pair "level.bin" / "level.res".
  void WriteTexturePair() {
    CDX9Texture2d* texture = static_cast<CDX9Texture2d*>(CDX9Texture2d::Create());
    // The ASSERT macros return from the enclosing function, so this helper has to be void, and a
    // failure here leaves the helper only, not the test that called it.
    ASSERT_EQ(texture->Initialize(16, 8, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0,
                                  MULTISAMPLE_NONE),
              TEXRESULT_SUCCESS);
    // The name and the attribute value 3 are marks for the round trip: the loading test looks for
    // Hash64("road") and for 3 in the texture it gets back.
    texture->SetName("road");
    texture->SetAttribute(TEXATTR_ADDRESSU, 3);
    CDX9Archive writer("");
    CGrowableArray<uint8_t> image, resources;
    ASSERT_TRUE(writer.BuildImagePair(texture, image, resources));
    // Both arrays are filled by now, so the source texture can go before the bytes are copied and
    // written out.
    texture->Release();
    image_ = ToBytes(image);
    resources_ = ToBytes(resources);
    folder_->Write("maps/level.bin", image_);
    folder_->Write("maps/level.res", resources_);
  }

  std::unique_ptr<ScratchDataFolder> folder_;
  // The last pair as written: image_ is the content of level.bin, resources_ that of level.res.
  // The failure test puts level.bin back from image_ before each case.
  Bytes image_, resources_;
};

TEST_F(DX9ArchiveTest, TexturePairLoadsIntoANativeTexture) {
  WriteTexturePair();
  // Declared outside the archive's block, because the checks at the end need the memory after the
  // archive is gone.
  CDX9ArchiveMemory memory;
  {
    CDX9Archive archive("");
    // Names the .res half, with a backslash, where the other tests name the .bin half with a
    // forward slash. Either spelling has to open the same pair.
    ASSERT_EQ(archive.StartLoad("maps\\level.res", memory), GARCHIVE_OK);
    // The root object is fetched between StartLoad and EndLoad. It is still used after EndLoad,
    // since it belongs to the load memory and not to the archive.
    CDX9Texture2d* loaded = archive.LoadRootObject<CDX9Texture2d>();
    EXPECT_EQ(archive.EndLoad(), GARCHIVE_OK);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(0), 16u);
    EXPECT_EQ(loaded->GetHeight(0), 8u);
    EXPECT_EQ(loaded->GetFormat(), TEXFMT_A8R8G8B8);
    EXPECT_NE(loaded->GetNativeTexture(), nullptr);
    EXPECT_EQ(loaded->GetAttribute(TEXATTR_ADDRESSU), 3u);
    EXPECT_EQ(loaded->GetId().GetNameHash(), Hash64("road"));
    // One texture was written, so the resource file has one device texture for the load memory to
    // hold.
    EXPECT_EQ(memory.GetResourceCount(), 1u);
    // The loaded texture writes the same image back.
    CDX9Archive again("");
    CGrowableArray<uint8_t> image, resources;
    // Writing the loaded texture again has to give the first image byte for byte, which also
    // covers fields without a check of their own above. The resource half is not compared.
    ASSERT_TRUE(again.BuildImagePair(loaded, image, resources));
    EXPECT_EQ(ToBytes(image), image_);
  }
  // The address is noted before the release, because the lock must be asked about at the place
  // where the image was.
  const uint8_t* start = memory.begin();
  // The lock outlives the archive. ReleaseMemory is what ends it, and it also lets go of the
  // device resources, so the count falls from 1 to 0.
  EXPECT_TRUE(IsMemoryLocked(start));
  memory.ReleaseMemory();
  EXPECT_FALSE(IsMemoryLocked(start));
  EXPECT_EQ(memory.GetResourceCount(), 0u);
}

// Cube and volume textures travel as 2d textures do: their device texture
// in the resource file, their size and id in the image.
TEST_F(DX9ArchiveTest, CubeAndVolumeTexturesLoadIntoNativeTextures) {
  auto* cube = static_cast<CDX9CubeTexture*>(CDX9CubeTexture::Create());
  ASSERT_EQ(cube->Initialize(8, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE),
            TEXRESULT_SUCCESS);
  auto* volume = static_cast<CDX9Texture3d*>(CDX9Texture3d::Create());
  ASSERT_EQ(volume->Initialize(4, 2, 3, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0,
                               MULTISAMPLE_NONE),
            TEXRESULT_SUCCESS);
  cube->SetName("sky");
  volume->SetName("fog");
  // The last column is the count of sub-textures: six faces for the cube, and three for the
  // volume, from the depth 3 given to Initialize. The cube's single edge of 8 gives both its width
  // and its height.
  const struct {
    ITexture* texture;
    unsigned width, height, subTextures;
  } cases[] = {{cube, 8, 8, 6}, {volume, 4, 2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texture->GetId().DebugGetName().c_str());
    CDX9Archive writer("");
    CGrowableArray<uint8_t> image, resources;
    ASSERT_TRUE(writer.BuildImagePair(c.texture, image, resources));
    // Both rounds use the same two file names, so the volume's pair replaces the cube's.
    folder_->Write("maps/tex.bin", ToBytes(image));
    folder_->Write("maps/tex.res", ToBytes(resources));
    CDX9ArchiveMemory memory;
    {
      CDX9Archive archive("");
      ASSERT_EQ(archive.StartLoad("maps/tex.bin", memory), GARCHIVE_OK);
      // Asks for the common interface, so one loop serves both kinds. The class id check below
      // then tells whether the right concrete class was made.
      ITexture* loaded = archive.LoadRootObject<ITexture>();
      archive.EndLoad();
      ASSERT_NE(loaded, nullptr);
      EXPECT_EQ(loaded->GetClassId(), c.texture->GetClassId());
      EXPECT_EQ(loaded->GetWidth(0), c.width);
      EXPECT_EQ(loaded->GetHeight(0), c.height);
      EXPECT_EQ(loaded->GetNumSubTextures(), c.subTextures);
      EXPECT_NE(loaded->GetNativeTexture(), nullptr);
      EXPECT_EQ(loaded->GetId().GetNameHash(), c.texture->GetId().GetNameHash());
    }
    memory.ReleaseMemory();
  }
  // The sources are released only after the loop, because cases holds bare pointers to them.
  cube->Release();
  volume->Release();
}

TEST_F(DX9ArchiveTest, ResourceFileFailuresGiveTheImageBack) {
  WriteTexturePair();
  // Builds a bare 16-byte header: class id at 0, path mode at 4, a 16-bit word at 6, entry count
  // at 8, the last four bytes zero. With a count of 3 and nothing behind it, the table is missing,
  // which is the "short table" case.
  auto header = [&](uint32_t classId, uint16_t mode, uint16_t word6, uint32_t count) {
    Bytes b(16, 0);
    std::memcpy(b.data(), &classId, 4);
    std::memcpy(b.data() + 4, &mode, 2);
    std::memcpy(b.data() + 6, &word6, 2);
    std::memcpy(b.data() + 8, &count, 4);
    return b;
  };
  struct Case {
    const char* name;
    // False means that the file is removed instead of written; res is then not used.
    bool write;
    Bytes res;
    int expected;
  };
  const std::vector<Case> cases = {
      {"missing", false, {}, GARCHIVE_CANNOT_OPEN},
      {"another class id", true, header(ClassId::GArchive, 0, 0, 0), GARCHIVE_WRONG_CLASS},
      {"word at 6", true, header(ClassId::CDX9Archive, 0, 1, 0), GARCHIVE_RESOURCE_HEADER},
      {"short table", true, header(ClassId::CDX9Archive, 0, 0, 3), GARCHIVE_READ_FAILED},
      {"short header", true, Bytes(10, 0), GARCHIVE_READ_FAILED},
  };
  for (const Case& c : cases) {
    // The image half is good in every round, so the code that comes back can only be due to the
    // resource half.
    folder_->Write("maps/level.bin", image_);
    if (c.write) folder_->Write("maps/level.res", c.res);
    else std::filesystem::remove(std::filesystem::path("maps/level.res"));
    CDX9ArchiveMemory memory;
    CDX9Archive archive("");
    // Each failure has its own code, and after any of them the memory must be empty and unlocked,
    // although the image file itself was readable.
    EXPECT_EQ(archive.StartLoad("maps/level.bin", memory), c.expected) << c.name;
    EXPECT_EQ(memory.size(), 0u) << c.name;
    EXPECT_FALSE(IsMemoryLocked(memory.begin())) << c.name;
  }
  // No entries: loads; the texture's id maps to nothing, so it has none.
  folder_->Write("maps/level.res", header(ClassId::CDX9Archive, 0, 0, 0));
  CDX9ArchiveMemory memory;
  CDX9Archive archive("");
  ASSERT_EQ(archive.StartLoad("maps/level.bin", memory), GARCHIVE_OK);
  CDX9Texture2d* loaded = archive.LoadRootObject<CDX9Texture2d>();
  archive.EndLoad();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetNativeTexture(), nullptr);
  memory.ReleaseMemory();
}

TEST_F(DX9ArchiveTest, BuffersAndNamesComeFromTheirBlocks) {
  // The 1 is the path mode; it comes back below as parsed.pathMode.
  DX9ResourceFileWriter writer(1);
  const uint8_t vertices[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The 8 here and the 6 in idesc equal the byte counts handed to AddBuffer: eight vertex bytes,
  // and three indices of two bytes.
  const uint32_t vdesc[6] = {static_cast<uint32_t>(pl::gfx::Format::VertexData), 6, 0, 1, 8, 0};
  const uint16_t indices[3] = {0, 1, 2};
  const uint32_t idesc[5] = {static_cast<uint32_t>(pl::gfx::Format::Index16), 7, 0, 1, 6};
  ASSERT_TRUE(writer.AddBuffer(DX9RES_VERTEXBUFFER, 5, vdesc, vertices, 8));
  ASSERT_TRUE(writer.AddBuffer(DX9RES_INDEXBUFFER, 6, idesc, indices, 6));
  ASSERT_TRUE(writer.AddName(DX9RES_EXTERNAL_TEXTURE2D, 7, "a.dds"));
  ASSERT_TRUE(writer.AddName(DX9RES_EXTERNAL_EFFECT, 9, "missing.fx"));
  CGrowableArray<uint8_t> file;
  ASSERT_TRUE(writer.Write(ClassId::CDX9Archive, file));
  const Bytes bytes = ToBytes(file);

  // The parsed entries point into the bytes they were read from, so the buffer has to live as long
  // as they are used.
  DX9ResourceFile parsed;
  ASSERT_EQ(ParseDX9ResourceFile(bytes.data(), bytes.size(), ClassId::CDX9Archive, parsed), 1);
  EXPECT_EQ(parsed.pathMode, 1);
  ASSERT_EQ(parsed.entries.size(), 4u);
  EXPECT_EQ(parsed.entries[0].type, DX9RES_VERTEXBUFFER);
  // An entry's size covers the description and the data behind it, here the description plus 8
  // vertex bytes.
  EXPECT_EQ(parsed.entries[0].size, kDX9VertexBufferDescSize + 8);
  const char* name = nullptr;
  uint32_t end = 0;
  ASSERT_TRUE(ReadDX9ResourceName(parsed.entries[2], &name, &end));
  EXPECT_STREQ(name, "a.dds");

  // Loaded beside an image: both buffers and the external texture (read
  // from the archive's folder, the path mode being 1) are created and kept
  // by the load memory; the missing effect maps to nothing.
  WriteTexturePair();
  // Only the resource half is exchanged; the image is still the one of the "road" texture.
  folder_->Write("maps/level.res", bytes);
  folder_->Write("maps/a.dds", ScratchDataFolder::SolidDds(4, 4, 0xFF00FF00u));
  {
    CDX9ArchiveMemory memory;
    CDX9Archive archive("");
    ASSERT_EQ(archive.StartLoad("maps/level.bin", memory), GARCHIVE_OK);
    EXPECT_NE(archive.LoadRootObject<CDX9Texture2d>(), nullptr);
    archive.EndLoad();
    EXPECT_EQ(memory.GetResourceCount(), 3u);
    memory.ReleaseMemory();
  }

  // Every truncation and every corrupted byte parses without reading past
  // the bytes (the sanitizers watch) and gives complete blocks inside them.
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    // A copy of exactly cut bytes lets the sanitizers notice a read just past the end. Passing a
    // smaller size with the whole buffer would hide it.
    Bytes part(bytes.begin(), bytes.begin() + cut);
    DX9ResourceFile out;
    if (ParseDX9ResourceFile(part.data(), part.size(), ClassId::CDX9Archive, out) != 1) continue;
    for (const auto& e : out.entries) {
      // A block that was cut short may still be listed, but its data and size promise nothing, so
      // bounds are checked for complete blocks only.
      if (e.complete) {
        EXPECT_LE(e.data + e.size, part.data() + part.size());
      }
    }
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    Bytes damaged = bytes;
    // Flipping all eight bits changes the byte whatever it held: 0x01 becomes 0xFE and 0x00
    // becomes 0xFF.
    damaged[at] ^= 0xFF;
    DX9ResourceFile out;
    if (ParseDX9ResourceFile(damaged.data(), damaged.size(), ClassId::CDX9Archive, out) != 1) continue;
    for (const auto& e : out.entries) {
      if (!e.complete) continue;
      EXPECT_LE(e.data + e.size, damaged.data() + damaged.size());
      // The result is ignored, since a damaged name may or may not be readable. What counts is
      // that looking for its end stays inside the block.
      ReadDX9ResourceName(e, &name, &end);
    }
  }
}

}  // namespace
}  // namespace ORV
