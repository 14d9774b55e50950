// Resource packs and world archive pairs: ids, the pack record with
// internal and external textures, damaged packs, and a world saved as a
// ".res"/".bin" pair opened through ArchiveLoadHelper.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MemoryOutputStream.h"
#include "RenderFiles.h"
#include "RenderTestSupport.h"
#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/DX9CubeTexture.h"
#include "engine/render/DX9EngineStreamContext.h"
#include "engine/render/DX9ResourcePack.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/DX9Texture3d.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/PathMacro.h"
#include "engine/render/TextureArchive.h"
#include "orv/Archive.h"
#include "orv/ClassIds.h"
#include "orv/Report.h"
#include "orv/Stream.h"

namespace ORV {
namespace {

using Bytes = std::vector<uint8_t>;

// Points at the running fixture's reports_ between SetUp and TearDown and is null otherwise. The
// report handler is a plain function pointer and cannot carry a fixture, so the list has to be
// reachable from a global.
std::vector<std::string>* g_reports = nullptr;
// Copies the text into a string, so a later search does not depend on how long the reporter keeps
// its buffer. A report that arrives with no fixture attached is dropped.
void CollectReport(const char* text) {
  if (g_reports) g_reports->push_back(text);
}

// Ids are handed out by one counter across the resource kinds, while the lookup for an existing
// entry goes by kind as well as pointer: the null texture gets 1, and the null vertex buffer gets
// a new id, 2, instead of matching it.
TEST(ResourcePackIds, AddOnceAndSetResourceShareOneCounter) {
  DX9ResourcePack pack;
  auto* a = reinterpret_cast<pl::gfx::IVertexBuffer*>(0);  // null resources take ids too
  EXPECT_EQ(1u, pack.AddOnce(static_cast<pl::gfx::IBaseTexture*>(nullptr)));
  EXPECT_EQ(1u, pack.AddOnce(static_cast<pl::gfx::IBaseTexture*>(nullptr)));
  EXPECT_EQ(2u, pack.AddOnce(a));
  pack.SetResource(10, static_cast<pl::gfx::IIndexBuffer*>(nullptr));
  // Setting id 10 by hand moves the counter past it, so the next new resource gets 11 and not 3.
  EXPECT_EQ(11u, pack.AddOnce(static_cast<EffectWrapper*>(nullptr)));
  // An id below the highest one taken can be filled by hand too. It must not disturb the index
  // buffer entry stored under 10.
  pack.SetResource(4, static_cast<pl::gfx::IBaseTexture*>(nullptr));
  EXPECT_EQ(10u, pack.AddOnce(static_cast<pl::gfx::IIndexBuffer*>(nullptr)));  // found under 10
  pack.Clear();
  EXPECT_EQ(1u, pack.AddOnce(static_cast<pl::gfx::IBaseTexture*>(nullptr)));
}

// Fixture for round trips through memory. SavePack turns a pack into bytes and LoadPack reads them
// into a pack and a context of their own, so nothing held by the saving side can answer for a
// loaded resource. Texture2d and Fill make input with a known colour, Texel reads the colour back,
// and Reported searches the messages captured during the test.
class PackTest : public RenderDeviceTest {
 protected:
  // GoogleTest runs this once per suite. WorldPairTest inherits it, so a full run registers the
  // same types twice in one process, and the registration has to tolerate that.
  static void SetUpTestSuite() {
    RegisterCoreArchiveTypes();
    RegisterTextureArchiveTypes();
  }
  // The base goes first because it provides the device. The list is attached before the handler is
  // installed, so the first report already has somewhere to go.
  void SetUp() override {
    RenderDeviceTest::SetUp();
    g_reports = &reports_;
    previous_ = SetReportHandler(&CollectReport);
  }
  // Undoes SetUp in reverse. The old handler is back before the base takes the device down, so
  // reports made during that step no longer reach this fixture's list.
  void TearDown() override {
    SetReportHandler(previous_);
    g_reports = nullptr;
    RenderDeviceTest::TearDown();
  }

  // A context with a fresh pack (the caller releases both).
  DX9EngineStreamContext* NewContext(DX9ResourcePack** pack) {
    *pack = static_cast<DX9ResourcePack*>(DX9ResourcePack::Create());
    auto* context = static_cast<DX9EngineStreamContext*>(DX9EngineStreamContext::Create());
    // The pack is bound to the context here. Both remain the caller's to release, and the tests
    // let go of the pack first.
    context->Initialize(device_, *pack, eENDIANNESS_LITTLE);
    return context;
  }

  // Writes the pack as the root object of a new archive and returns the bytes even when saving
  // failed, so a test can go on to load a partly failed save. Such a test passes the error it
  // counts on as expected.
  Bytes SavePack(DX9EngineStreamContext* context, DX9ResourcePack* pack, bool plain = false,
                 eArchiveResult expected = eARCHIVE_OK) {
    Archive archive;
    // Turns all five archive options off, before BeginSave writes anything. The empty pack test
    // depends on this to find its markers as raw bytes in the output.
    if (plain) archive.GetConfig() = Archive::Config{false, false, false, false, false};
    archive.SetContext(context, kEngineStreamContextId);
    MemoryOutputStream out;
    EXPECT_EQ(eARCHIVE_OK, archive.BeginSave(out));
    // The pointer is converted to the class that the id names. LoadPack asks for DX9ResourcePack
    // instead and reads the same record.
    archive.SaveObject(static_cast<ResourcePackBase*>(pack), ClassId::ResourcePackBase);
    // Taken before EndSave, so the expectation concerns the pack record and not the closing of the
    // archive.
    EXPECT_EQ(expected, archive.GetLastResult());
    archive.EndSave();
    return out.data;
  }

  // Loads bytes into a fresh pack under a context like the one given.
  eArchiveResult LoadPack(const Bytes& bytes, DX9ResourcePack** loaded, DX9EngineStreamContext** context) {
    *context = NewContext(loaded);
    // Both out parameters are already set at this point, so the caller has a pack and a context to
    // release even when the bytes are refused at once.
    Archive archive;
    archive.SetContext(*context, kEngineStreamContextId);
    MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
    eArchiveResult r = archive.BeginLoad(in);
    // The object is read into the pack the context was initialised with, so ids resolved through
    // the context and the pack the test inspects are the same. A failed BeginLoad skips this step
    // and its error is returned.
    if (r == eARCHIVE_OK) r = archive.LoadDynamicExternal(*loaded, ClassId::DX9ResourcePack, *loaded);
    // Closing and clearing also run after a failure. Their outcome is not looked at, so r still
    // holds the first error.
    archive.EndLoad();
    archive.Clear();
    return r;
  }

  // Makes a 4 by 4 texture with one level and four bytes per texel, the layout that Fill and Texel
  // rely on. The caller owns the returned reference.
  ITexture* Texture2d(uint32_t colour, unsigned flags = 0, eTEXTUREMEMPOOL pool = TEXMEMPOOL_MANAGED) {
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    EXPECT_EQ(TEXRESULT_SUCCESS, t->Initialize(4, 4, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, pool, flags, 0,
                                               MULTISAMPLE_NONE));
    // A render target is left unfilled, so colour has no effect when that flag is given.
    if (!(flags & TEXFLAG_RENDERTARGET)) Fill(t, 0, colour);
    return t;
  }
  // Paints one sub-surface of level 0: sub picks a cube face or a volume slice and is 0 for a flat
  // texture. The function returns void because ASSERT_EQ needs that; a failed lock leaves this
  // helper but does not stop the calling test.
  static void Fill(ITexture* t, unsigned sub, uint32_t colour) {
    SLockedRect r{};
    ASSERT_EQ(TEXRESULT_SUCCESS, t->LockSurface(&r, TEXLOCK_READWRITE, 0, sub));
    // Rows are stepped by the pitch and not by width times 4, because a locked surface may have
    // padding after each row. Texel x = 1, y = 2 lies at 2 * pitch + 4.
    for (unsigned y = 0; y < t->GetHeight(0); ++y)
      for (unsigned x = 0; x < t->GetWidth(0); ++x)
        std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * 4, &colour, 4);
    t->UnlockSurface(0, sub);
  }
  // Returns the first texel of the first surface. A null or unreadable texture gives 0xDEADBEEF, a
  // colour no test here paints, so the comparison fails with a recognisable value instead of
  // crashing. Other faces or slices have to be locked and read directly.
  static uint32_t Texel(pl::gfx::IBaseTexture* native) {
    pl::gfx::Image image;
    if (!native || pl::gfx::Failed(pl::gfx::ReadTexture(native, &image))) return 0xDEADBEEFu;
    uint32_t v;
    std::memcpy(&v, image.surfaces[0].data.data(), 4);
    return v;
  }
  // Matches a part of the message, so text around the expected sentence does not matter. Reports
  // pile up over the whole test; clear reports_ first when only a later step should count.
  bool Reported(const char* text) const {
    for (const std::string& r : reports_)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> reports_;
  // The handler in force before the test, put back by TearDown.
  ReportHandler previous_ = nullptr;
};

TEST_F(PackTest, EmptyPackWritesBothMarkersAndReadsBack) {
  DX9ResourcePack* pack;
  DX9EngineStreamContext* context = NewContext(&pack);
  const Bytes bytes = SavePack(context, pack, true);
  // With no entries between them, the start and end markers, four 0xFF bytes each, lie side by
  // side. Searching for all eight finds the section without knowing its offset.
  const uint8_t markers[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  auto at = std::search(bytes.begin(), bytes.end(), markers, markers + 8);
  ASSERT_NE(bytes.end(), at);
  DX9ResourcePack* loaded;
  DX9EngineStreamContext* loadContext;
  EXPECT_EQ(eARCHIVE_OK, LoadPack(bytes, &loaded, &loadContext));
  EXPECT_TRUE(loaded->GetTextures().empty());
  // Both objects go before the next LoadPack, which overwrites the two pointers.
  loaded->Release();
  loadContext->Release();

  // A start marker of 0 is an empty section without an end marker.
  Bytes zero(bytes.begin(), at);
  zero.insert(zero.end(), {0, 0, 0, 0});
  // Resuming at + 8 skips both old markers while four zero bytes went in, so this record is four
  // bytes shorter than the saved one. The load succeeds only if the reader does not look for an
  // end marker after a zero start.
  zero.insert(zero.end(), at + 8, bytes.end());
  EXPECT_EQ(eARCHIVE_OK, LoadPack(zero, &loaded, &loadContext));
  loaded->Release();
  loadContext->Release();
  pack->Release();
  context->Release();
}

// One pack holds a flat texture, a render target, a cube and a volume under ids 1 to 4. Distinct
// colours show when an image comes back under the wrong id.
TEST_F(PackTest, InternalTexturesOfEveryKindRoundTrip) {
  DX9ResourcePack* pack;
  DX9EngineStreamContext* context = NewContext(&pack);
  ITexture* flat = Texture2d(0xFF112233u);
  // Direct3D 9 allows render targets in the default pool only, so this one cannot use the managed
  // pool like the others.
  ITexture* target = Texture2d(0, TEXFLAG_RENDERTARGET, TEXMEMPOOL_DEFAULT);
  auto* cube = static_cast<ICubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
  ASSERT_EQ(TEXRESULT_SUCCESS,
            cube->Initialize(4, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
  Fill(cube, 0, 0xFF445566u);
  auto* volume = static_cast<ITexture3d*>(CTextureManager::Create(ClassId::CDX9Texture3d));
  ASSERT_EQ(TEXRESULT_SUCCESS, volume->Initialize(4, 4, 2, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED,
                                                  0, 0, MULTISAMPLE_NONE));
  Fill(volume, 0, 0xFF778899u);
  EXPECT_EQ(1u, pack->AddOnce(flat->GetNativeTexture()));
  EXPECT_EQ(2u, pack->AddOnce(target->GetNativeTexture()));
  EXPECT_EQ(3u, pack->AddOnce(cube->GetNativeTexture()));
  EXPECT_EQ(4u, pack->AddOnce(volume->GetNativeTexture()));
  // Adding the flat texture again finds its entry, which keeps the pack at the four textures
  // counted after loading.
  EXPECT_EQ(1u, pack->AddOnce(flat->GetNativeTexture()));

  // Saves the same pack with the default options and with all of them off. LoadPack sets no
  // options either way, so the reader has to manage with what the bytes tell it.
  for (bool plain : {false, true}) {
    const Bytes bytes = SavePack(context, pack, plain);
    DX9ResourcePack* loaded;
    DX9EngineStreamContext* loadContext;
    ASSERT_EQ(eARCHIVE_OK, LoadPack(bytes, &loaded, &loadContext));
    // The render target counts although it has no image. Its null entry holds id 2, so the cube
    // and the volume stay at 3 and 4.
    ASSERT_EQ(4u, loaded->GetTextures().size());
    EXPECT_EQ(0xFF112233u, Texel(loaded->GetTexture(1)));
    EXPECT_EQ(nullptr, loaded->GetTexture(2));  // a render target is stored without image
    ASSERT_NE(nullptr, loaded->GetTexture(3));
    EXPECT_EQ(pl::gfx::ResourceType::CubeTexture, loaded->GetTexture(3)->GetType());
    EXPECT_EQ(0xFF445566u, Texel(loaded->GetTexture(3)));
    ASSERT_NE(nullptr, loaded->GetTexture(4));
    EXPECT_EQ(pl::gfx::ResourceType::VolumeTexture, loaded->GetTexture(4)->GetType());
    EXPECT_EQ(0xFF778899u, Texel(loaded->GetTexture(4)));
    loaded->Release();
    loadContext->Release();
  }
  flat->Release();
  target->Release();
  cube->Release();
  volume->Release();
  pack->Release();
  context->Release();
}

TEST_F(PackTest, PacksWithoutTheEngineContextFail) {
  DX9ResourcePack pack;
  Archive archive;
  MemoryOutputStream out;
  ASSERT_EQ(eARCHIVE_OK, archive.BeginSave(out));
  // No context was set on this archive. BeginSave accepts that, and the error first shows when the
  // pack is written.
  archive.SaveObject(static_cast<ResourcePackBase*>(&pack), ClassId::ResourcePackBase);
  EXPECT_NE(eARCHIVE_OK, archive.GetLastResult());
  EXPECT_TRUE(Reported("Engine Context NOT found in the Archive."));
}

// External textures resolve through the folder and the path macros; one
// missing file among five leaves a null entry and the others loaded.
TEST_F(PackTest, ExternalTexturesResolveAndOneMissingIsReported) {
  ScratchDataFolder files;
  // A different colour per file, so a texture loaded from the wrong path is noticed.
  const uint32_t colours[5] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u};
  DX9ResourcePack* pack;
  DX9EngineStreamContext* context = NewContext(&pack);
  // The pack now stores paths instead of images. The folder is the archive path macro and not a
  // real directory, so the files are looked up wherever the loading context says the archive lies.
  context->GetConfig().m_bKeepTexturesExternal = 1;
  context->GetConfig().m_sTextureFolder = CArchiveLoadOption::MACRO_ARCHIVEPATH;
  std::vector<ITexture2d*> textures;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "tex" + std::to_string(i) + ".dds";
    files.Write("world/" + name, ScratchDataFolder::SolidDds(4, 4, colours[i]));
    auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
    ASSERT_EQ(TEXRESULT_SUCCESS,
              t->InitializeFromFile(TString<char>(("world/" + name).c_str()), "t", 1, TEXMEMPOOL_MANAGED, 0));
    pack->AddOnce(t->GetNativeTexture());
    textures.push_back(t);
  }
  const Bytes bytes = SavePack(context, pack);
  // Removed only after saving: SavePack expects success, and the gap is to show on the loading
  // side alone.
  std::filesystem::remove("world/tex2.dds");

  // LoadPack is not used here because the path macro has to be in the context before the pack is
  // read.
  DX9ResourcePack* loaded = static_cast<DX9ResourcePack*>(DX9ResourcePack::Create());
  auto* loadContext = static_cast<DX9EngineStreamContext*>(DX9EngineStreamContext::Create());
  loadContext->Initialize(device_, loaded, eENDIANNESS_LITTLE);
  // GetDirectory yields "world/" with its separator, so the macro followed by tex0.dds leads to
  // world/tex0.dds. Just the directory part is used; this test writes no track.bin.
  loadContext->GetConfig().m_aPathMacros.push_back(
      PathMacro(TString<char>(CArchiveLoadOption::MACRO_ARCHIVEPATH), PathMacro::GetDirectory("world/track.bin")));
  Archive archive;
  archive.SetContext(loadContext, kEngineStreamContextId);
  MemoryInputStream in(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_EQ(eARCHIVE_OK, archive.BeginLoad(in));
  // One file that cannot be found makes the whole call return an error, yet the pack is filled and
  // usable, as the checks below show.
  EXPECT_NE(eARCHIVE_OK, archive.LoadDynamicExternal(loaded, ClassId::DX9ResourcePack, loaded));
  archive.EndLoad();
  archive.Clear();
  EXPECT_TRUE(Reported("Some texture files could not be loaded/streamed."));
  ASSERT_EQ(5u, loaded->GetTextures().size());
  // Ids start at 1, so file i has id i + 1 and the removed tex2.dds is id 3.
  for (unsigned i = 0; i < 5; ++i) {
    if (i == 2)
      EXPECT_EQ(nullptr, loaded->GetTexture(3));
    else
      EXPECT_EQ(colours[i], Texel(loaded->GetTexture(i + 1))) << i;
  }
  loaded->Release();
  loadContext->Release();
  for (ITexture2d* t : textures) t->Release();
  pack->Release();
  context->Release();
}

TEST_F(PackTest, SavedPathsComeFromTheSourceAndTheFolder) {
  ScratchDataFolder files;
  files.Write("art/Bike.dds", ScratchDataFolder::SolidDds(4, 4, 0xFF00FF00u));
  auto* t = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, t->InitializeFromFile("art/Bike.dds", "bike", 1, TEXMEMPOOL_MANAGED, 0));
  DX9ResourcePack* pack;
  DX9EngineStreamContext* context = NewContext(&pack);
  // The saved path is the folder plus the bare file name, in upper case with backslashes; the
  // source directory "art" is dropped. A leading "//" is removed, so "//maps/bikes" becomes
  // MAPS\BIKES\BIKE.DDS. "//" alone leaves one backslash, "tex/" does not get a second separator,
  // and an empty folder gives the name by itself.
  struct Case {
    const char* folder;
    const char* saved;
  } cases[] = {{"", "BIKE.DDS"}, {"//maps/bikes", "MAPS\\BIKES\\BIKE.DDS"}, {"//", "\\BIKE.DDS"},
               {"tex/", "TEX\\BIKE.DDS"}};
  for (const Case& c : cases) {
    context->GetConfig().m_sTextureFolder = c.folder;
    ResourceInfo info;
    PathStrings parts;
    context->GetResourceInfo(&info, t->GetNativeTexture(), parts);
    // The source path depends on the texture alone, so it stays the same whichever folder is
    // configured.
    EXPECT_EQ(TString<char>("ART\\BIKE.DDS"), info.m_sSourcePath) << c.folder;
    EXPECT_EQ(TString<char>(c.saved), info.m_sSavedPath) << c.folder;
    EXPECT_EQ(eRESOURCE_TEXTURE2D, info.m_eType);
    // Paths are filled in for an internally stored texture too; this test does not touch
    // m_bKeepTexturesExternal.
    EXPECT_TRUE(info.m_bInternal);
    EXPECT_FALSE(info.m_bRenderTarget);
  }
  // A texture made empty has no paths: the pack stores an image of it.
  ITexture* empty = Texture2d(0xFF000000u);
  ResourceInfo info;
  PathStrings parts;
  context->GetResourceInfo(&info, empty->GetNativeTexture(), parts);
  EXPECT_TRUE(info.m_sSourcePath.IsEmpty());
  EXPECT_TRUE(info.m_sSavedPath.IsEmpty());
  // GetDirectory keeps everything up to and including the last separator of either kind and leaves
  // the separators as they are. A bare file name has no directory and gives an empty string.
  EXPECT_EQ(TString<char>("a\\b/"), PathMacro::GetDirectory("a\\b/c.bin"));
  EXPECT_EQ(TString<char>("a\\"), PathMacro::GetDirectory("a/c.bin").Replace('/', '\\'));
  EXPECT_TRUE(PathMacro::GetDirectory("c.bin").IsEmpty());
  empty->Release();
  t->Release();
  pack->Release();
  context->Release();
}

// A pack cut short or damaged anywhere never crashes or reads past its
// bytes; the archive answers with an error or the pack with a failure.
TEST_F(PackTest, DamagedPacksFailCleanly) {
  DX9ResourcePack* pack;
  DX9EngineStreamContext* context = NewContext(&pack);
  ITexture* flat = Texture2d(0xFF010203u);
  pack->AddOnce(flat->GetNativeTexture());
  const Bytes bytes = SavePack(context, pack);
  // Starts with no bytes at all. A step of 3 cuts the number of loads and still lands on all four
  // positions within a four-byte field.
  for (size_t cut = 0; cut < bytes.size(); cut += 3) {
    Bytes part(bytes.begin(), bytes.begin() + cut);
    DX9ResourcePack* loaded;
    DX9EngineStreamContext* loadContext;
    // The result is not compared. The test asks that the load returns and that the pack and
    // context can still be released afterwards.
    LoadPack(part, &loaded, &loadContext);
    loaded->Release();
    loadContext->Release();
  }
  // Damages one byte at a time from offset 24 up to 199, or to the end of a shorter pack; the
  // first 24 bytes stay intact.
  for (size_t at = 24; at < bytes.size() && at < 200; ++at) {
    Bytes damaged = bytes;
    // XOR with a nonzero value is sure to change the byte: 0x00 becomes 0xA5 and 0xFF becomes
    // 0x5A.
    damaged[at] ^= 0xA5;
    DX9ResourcePack* loaded;
    DX9EngineStreamContext* loadContext;
    LoadPack(damaged, &loaded, &loadContext);
    loaded->Release();
    loadContext->Release();
  }
  flat->Release();
  pack->Release();
  context->Release();
}

// A texture whose file is gone when the pack is saved is written without an
// image; the section keeps its end marker, so the entries after it load.
TEST_F(PackTest, ATextureThatCannotBeSavedLeavesTheRestReadable) {
  ScratchDataFolder files;
  files.Write("gone.dds", ScratchDataFolder::SolidDds(4, 4, 0xFF0A0B0Cu));
  auto* gone = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, gone->InitializeFromFile("gone.dds", "gone", 1, TEXMEMPOOL_MANAGED, 0));
  // The texture is already loaded, so it stays alive in the pack while the file it came from is
  // gone at save time.
  std::filesystem::remove("gone.dds");
  ITexture* kept = Texture2d(0xFF445566u);
  DX9ResourcePack* pack;
  DX9EngineStreamContext* context = NewContext(&pack);
  pack->AddOnce(gone->GetNativeTexture());
  pack->AddOnce(kept->GetNativeTexture());
  // The save reports a failure, but its bytes are kept and loaded below.
  const Bytes bytes = SavePack(context, pack, false, eARCHIVE_SAVE_FAILED);
  EXPECT_TRUE(Reported("Some texture files could not be loaded/streamed."));
  // Saving and loading give the same message. Without clearing, the report from the save would
  // satisfy the check after the load.
  reports_.clear();
  DX9ResourcePack* loaded;
  DX9EngineStreamContext* loadContext;
  EXPECT_NE(eARCHIVE_OK, LoadPack(bytes, &loaded, &loadContext));
  EXPECT_TRUE(Reported("Some texture files could not be loaded/streamed."));
  EXPECT_EQ(nullptr, loaded->GetTexture(1));
  // The entry without an image still occupies id 1, so the kept texture is found under 2.
  EXPECT_EQ(0xFF445566u, Texel(loaded->GetTexture(2)));
  loaded->Release();
  loadContext->Release();
  gone->Release();
  kept->Release();
  pack->Release();
  context->Release();
}

// ================================================================ world pairs
class WorldPairTest : public PackTest {
 protected:
  // Writes "world/track.bin" (a texture manager of the textures) and, with
  // withRes, "world/track.res" (the pack they were stored into).
  void WriteWorld(CTextureManager& manager, bool withRes) {
    // The folder has to exist before the streams below can open files in it.
    std::filesystem::create_directories("world");  // inside the scratch folder
    DX9ResourcePack* pack;
    DX9EngineStreamContext* context = NewContext(&pack);
    {
      // The manager must be saved before the pack. Writing its textures is what puts their device
      // resources into the context's pack; saved the other way round, the .res file would hold an
      // empty pack.
      Archive archive;
      archive.SetContext(context, kEngineStreamContextId);
      FileOutputStream out;
      ASSERT_TRUE(out.Open("world/track.bin"));
      ASSERT_EQ(eARCHIVE_OK, archive.BeginSave(out));
      ASSERT_EQ(eARCHIVE_OK, archive.SaveObject(&manager, ClassId::CTextureManager));
      ASSERT_EQ(eARCHIVE_OK, archive.EndSave());
    }
    // Without the .res file the .bin still refers to pack entries, which gives the loader ids that
    // nothing can resolve.
    if (withRes) {
      Archive archive;
      // The same context as for the .bin, so this archive sees the pack that the first save
      // filled.
      archive.SetContext(context, kEngineStreamContextId);
      FileOutputStream out;
      ASSERT_TRUE(out.Open("world/track.res"));
      ASSERT_EQ(eARCHIVE_OK, archive.BeginSave(out));
      ASSERT_EQ(eARCHIVE_OK, archive.SaveObject(static_cast<ResourcePackBase*>(pack), ClassId::ResourcePackBase));
      ASSERT_EQ(eARCHIVE_OK, archive.EndSave());
    }
    pack->Release();
    context->Release();
  }
  // A member, so the scratch folder exists before SetUp and until after TearDown, and the relative
  // "world/" paths hold for the whole test.
  ScratchDataFolder files_;
};

TEST_F(WorldPairTest, AWorldPairOpensWithEveryTexture) {
  files_.Write("world/grass.dds", ScratchDataFolder::SolidDds(8, 8, 0xFF20A020u));
  CTextureManager manager;
  auto* grass = static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d));
  ASSERT_EQ(TEXRESULT_SUCCESS, grass->InitializeFromFile("world/grass.dds", "grass", 1, TEXMEMPOOL_MANAGED, 0));
  // Sampler attributes and names belong to the texture record in the .bin, while the pixels come
  // from the .res. Checking both shows that the two files were joined.
  grass->SetAttribute(TEXATTR_ADDRESSU, TEXADDRESS_CLAMP);
  ITexture* sky = Texture2d(0xFF8080FFu);
  sky->SetName("sky");
  auto* cube = static_cast<ICubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
  ASSERT_EQ(TEXRESULT_SUCCESS,
            cube->Initialize(4, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE, TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
  // Face 4 and, below, slice 1 are painted instead of the first, so a loader that restores just
  // the first sub-surface is caught.
  Fill(cube, 4, 0xFF0000AAu);
  cube->SetName("reflection");
  auto* volume = static_cast<ITexture3d*>(CTextureManager::Create(ClassId::CDX9Texture3d));
  ASSERT_EQ(TEXRESULT_SUCCESS, volume->Initialize(4, 4, 2, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE,
                                                  TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
  Fill(volume, 1, 0xFF330033u);
  volume->SetName("fog");
  manager.Add(grass);
  manager.Add(sky);
  manager.Add(cube);
  manager.Add(volume);
  manager.Add(grass);  // shared: stored once
  WriteWorld(manager, true);

  // The second path names no file that was written: its case and extension differ. The helper has
  // to find track.bin and track.res from it all the same.
  for (const char* path : {"world/track.bin", "world/TRACK.xyz"}) {
    Archive archive;
    ArchiveLoadHelper helper;
    // Set before BeginLoad because that call already loads the pack; the four textures are counted
    // before the manager is read.
    helper.SetTextureMemoryPool(TEXMEMPOOL_MANAGED);
    ASSERT_EQ(eARCHIVE_OK, helper.BeginLoad(archive, path, device_)) << path;
    ASSERT_NE(nullptr, helper.GetResourcePack());
    EXPECT_EQ(4u, helper.GetResourcePack()->GetTextures().size());
    CTextureManager* loaded = nullptr;
    ASSERT_EQ(eARCHIVE_OK, archive.LoadObject(loaded, ClassId::CTextureManager));
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(5u, loaded->GetSize());
    // The texture added twice comes back as one object in two slots, hence five entries over four
    // pack textures.
    EXPECT_EQ(loaded->GetAt(0), loaded->GetAt(4));
    EXPECT_EQ(TString<char>("grass"), loaded->GetAt(0)->DebugGetName());
    EXPECT_EQ(unsigned(TEXADDRESS_CLAMP), loaded->GetAt(0)->GetAttribute(TEXATTR_ADDRESSU));
    EXPECT_EQ(0xFF20A020u, Texel(loaded->GetAt(0)->GetNativeTexture()));
    EXPECT_EQ(0xFF8080FFu, Texel(loaded->GetAt(1)->GetNativeTexture()));
    EXPECT_EQ(ClassId::CDX9CubeTexture, loaded->GetAt(2)->GetClassId());
    // Texel sees the first surface only, so face 4 is locked and read here. The value is copied
    // out before UnlockSurface, after which r.bits must not be used.
    SLockedRect r{};
    ASSERT_EQ(TEXRESULT_SUCCESS, loaded->GetAt(2)->LockSurface(&r, TEXLOCK_READONLY, 0, 4));
    uint32_t v;
    std::memcpy(&v, r.bits, 4);
    loaded->GetAt(2)->UnlockSurface(0, 4);
    EXPECT_EQ(0xFF0000AAu, v);
    EXPECT_EQ(ClassId::CDX9Texture3d, loaded->GetAt(3)->GetClassId());
    // The slices of a volume count as its sub-textures, two for the depth of 2.
    EXPECT_EQ(2u, loaded->GetAt(3)->GetNumSubTextures());
    ASSERT_EQ(TEXRESULT_SUCCESS, loaded->GetAt(3)->LockSurface(&r, TEXLOCK_READONLY, 0, 1));
    std::memcpy(&v, r.bits, 4);
    loaded->GetAt(3)->UnlockSurface(0, 1);
    EXPECT_EQ(0xFF330033u, v);
    // Keep one texture past the load: it holds its own device texture.
    ITexture* kept = loaded->GetAt(1);
    // This reference keeps the texture alive when the manager is deleted. The pack goes in
    // EndLoad, so the later read shows that neither is needed any more.
    kept->AddRef();
    GMemDelete(gmem, loaded);  // handed out: the caller owns the manager
    EXPECT_EQ(eARCHIVE_OK, helper.EndLoad(archive));
    EXPECT_EQ(nullptr, helper.GetResourcePack());
    EXPECT_EQ(0xFF8080FFu, Texel(kept->GetNativeTexture()));
    kept->Release();
  }
  grass->Release();
  sky->Release();
  cube->Release();
  volume->Release();
}

TEST_F(WorldPairTest, AMissingResFileGivesAnEmptyPackAndAMissingBinFails) {
  CTextureManager manager;
  ITexture* sky = Texture2d(0xFF8080FFu);
  manager.Add(sky);
  WriteWorld(manager, false);
  Archive archive;
  ArchiveLoadHelper helper;
  // A world without its .res still opens: the pack exists and is empty, so callers get a pointer
  // they can use.
  ASSERT_EQ(eARCHIVE_OK, helper.BeginLoad(archive, "world/track.bin", device_));
  EXPECT_TRUE(helper.GetResourcePack()->GetTextures().empty());
  // Beginning again gives up the first load's pack and context.
  ASSERT_EQ(eARCHIVE_OK, helper.BeginLoad(archive, "world/track.bin", device_));
  CTextureManager* loaded = nullptr;
  ASSERT_EQ(eARCHIVE_OK, archive.LoadObject(loaded, ClassId::CTextureManager));
  ASSERT_EQ(1u, loaded->GetSize());
  // The texture object loads from the .bin, but its id finds nothing in the empty pack, so it has
  // no device texture. Code that uses a loaded texture has to allow for that.
  EXPECT_EQ(nullptr, loaded->GetAt(0)->GetNativeTexture());
  GMemDelete(gmem, loaded);
  EXPECT_EQ(eARCHIVE_OK, helper.EndLoad(archive));

  EXPECT_EQ(eARCHIVE_FILE_NOT_OPENED, helper.BeginLoad(archive, "world/nothing.bin", device_));
  EXPECT_NE(nullptr, helper.GetEngineStreamContext());  // kept until EndLoad
  // EndLoad is called after a failed BeginLoad as well, because it is what gives up the context.
  helper.EndLoad(archive);
  EXPECT_EQ(nullptr, helper.GetEngineStreamContext());
  sky->Release();
}

TEST_F(PackTest, TextureRecordsOfTheFirstCubeAndVolumeVersions) {
  auto* cube = static_cast<CDX9CubeTexture*>(CTextureManager::Create(ClassId::CDX9CubeTexture));
  Archive archive;  // the first versions read nothing
  // The archive was never begun, so its stream has no record to offer. The load succeeds because
  // version 1 takes nothing from it and the cube falls back on fixed values.
  SerializeResult r = cube->Load(archive.GetStream(), 1);
  EXPECT_EQ(0, r.code);
  EXPECT_EQ(32u, cube->GetWidth(0));
  // A full chain for an edge of 32: 32, 16, 8, 4, 2 and 1 make six levels.
  EXPECT_EQ(6u, cube->GetNumMipmapLevels());
  EXPECT_EQ(TEXFMT_R8G8B8, cube->GetFormat());
  EXPECT_EQ(0u, cube->GetFlags());
  auto* volume = static_cast<CDX9Texture3d*>(CTextureManager::Create(ClassId::CDX9Texture3d));
  r = volume->Load(archive.GetStream(), 1);
  EXPECT_EQ(0, r.code);
  // Unlike the cube, a version 1 volume succeeds without setting up any texture.
  EXPECT_EQ(nullptr, volume->GetNativeTexture());
  cube->Release();
  volume->Release();
}

}  // namespace
}  // namespace ORV
