// Loading a world of 300 models (each with its own mesh, buffers and
// material) and a few lights: from its memory-image pair through the
// Direct3D archive, against loading the same world from its stream-archive
// pair (goal: the image load no slower than the stream load). Both pairs
// are written once into a scratch folder on the recording device.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/ArchiveLoadHelper.h"
#include "engine/render/DX9Archive.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldText.h"
#include "orv/FileSystemPC.h"
#include "orv/TypeRegistry.h"

namespace {

using namespace ORV;

constexpr unsigned kImageBenchModels = 300;

// Both pairs are written from one built world, so the two benchmarks load the same content. They
// find the files through the folder name kept here.
struct WorldImageBench : RecordingBenchDevice {
  WorldImageBench() {
    // Brought up first and shut down last in the destructor, so it spans the writing here and the
    // loads in both benchmarks.
    files.Initialize();
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orv_world_image_XXXXXX";
    const char* made = mkdtemp(pattern);
    folder = made ? made : "/tmp";
    // The type and class registrations come before the world is built and saved, and the later
    // loads rely on them too.
    RegisterCoreArchiveTypes();
    RegisterBufferArchiveTypes();
    RegisterTextureArchiveTypes();
    RegisterMaterialArchiveTypes();
    RegisterSceneArchiveTypes();
    RegisterSceneClasses();
    RegisterSceneImageClasses();

    std::string text = "world generic Bench\n";
    for (unsigned i = 0; i < kImageBenchModels; ++i) {
      const std::string n = std::to_string(i);
      // Each mesh line precedes the lines that name it. For i = 41 the text is mesh m41, material
      // FF20C040 (odd index) and object o41 at 1 0 2: 41 % 20 = 1 and 41 / 20 = 2. The 300 objects
      // thus fill 15 rows of 20.
      text += "mesh m" + n + " box 1 2 3\nmaterial m" + n + " FF" + (i % 2 ? "20C040" : "C04020") + "\n";
      text += "object o" + n + " m" + n + " " + std::to_string(i % 20) + " 0 " + std::to_string(i / 20) + "\n";
    }
    text += "light ambient sky FF202020\nlight directional sun FFFFFFFF 6 10 0 0 0 0\ncamera eye 0 5 -10 0 0 0\n";
    TString<char> error;
    CWorld* world = WorldText::Build(text.data(), text.size(), &error);
    // Without a world no pair is written, and each benchmark then ends in its own SkipWithError.
    if (!world) return;
    WorldText::WritePair(*world, (folder + "/stream").c_str(), device);
    CDX9Archive writer("");
    CGrowableArray<uint8_t> image, resources;
    if (writer.BuildImagePair(world, image, resources)) {
      WriteFile(folder + "/image.bin", image);
      WriteFile(folder + "/image.res", resources);
    }
    world->Release();
  }
  ~WorldImageBench() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    files.Destroy();
  }
  // A file that cannot be opened is passed over silently; the failure shows later, when the
  // benchmark tries to load it.
  static void WriteFile(const std::string& path, const CGrowableArray<uint8_t>& bytes) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  CPCFileSystem files;
  std::string folder;
};

WorldImageBench& Bench() {
  static WorldImageBench bench;
  return bench;
}

void BM_LoadWorldFromImagePair(benchmark::State& state) {
  WorldImageBench& bench = Bench();
  // StartLoad is given the full .bin name, while the stream loader below takes the stem without an
  // extension.
  const TString<char> path((bench.folder + "/image.bin").c_str());
  for (auto _ : state) {
    // Declared outside the inner block so that it outlives the archive, which is destroyed at the
    // block's end before ReleaseMemory runs. The world gets no Release of its own on this path.
    // The teardown is timed, as the world's Release is in the stream benchmark.
    CDX9ArchiveMemory memory;
    {
      CDX9Archive archive("");
      if (archive.StartLoad(path, memory) != GARCHIVE_OK) {
        state.SkipWithError("no image pair");
        break;
      }
      CWorld* world = archive.LoadRootObject<CWorld>();
      // Called before the null check, so the load is closed whether or not a world came back.
      archive.EndLoad();
      if (!world) {
        state.SkipWithError("the image did not load");
        break;
      }
      benchmark::DoNotOptimize(world);
    }
    memory.ReleaseMemory();
  }
}
BENCHMARK(BM_LoadWorldFromImagePair)->Unit(benchmark::kMillisecond);

void BM_LoadWorldFromStreamPair(benchmark::State& state) {
  WorldImageBench& bench = Bench();
  const std::string stem = bench.folder + "/stream";
  for (auto _ : state) {
    ArchiveLoadHelper helper;
    Archive archive;
    // Stays null when BeginLoad fails, so a failed open and a failed read both reach the one check
    // below.
    CWorld* world = nullptr;
    if (helper.BeginLoad(archive, stem.c_str(), bench.device) == eARCHIVE_OK)
      archive.LoadObject(world, ClassId::CWorld);
    // Taken before EndLoad, so the benchmark holds its own reference when the load closes; the
    // Release at the end of the iteration gives it back.
    if (world) world->AddRef();
    helper.EndLoad(archive);
    if (!world) {
      state.SkipWithError("the stream pair did not load");
      break;
    }
    world->Release();
  }
}
BENCHMARK(BM_LoadWorldFromStreamPair)->Unit(benchmark::kMillisecond);

}  // namespace
