// libFuzzer target: memory images from outside. Loads the input as an
// image and walks its root over the registered test classes (nodes with
// links, arrays and property collections, holders embedding a manager).
#include <cstddef>
#include <cstdint>

#include "orv/GArchive.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "orvsdk/core/tests/ImageTestSupport.h"

using namespace ORV;

namespace {

// True when the image loads and its root walks in full.
bool Loads(const std::vector<uint8_t>& bytes) {
  GLoadArchiveMemory memory;
  GArchive archive("");
  bool ok = false;
  if (archive.StartLoadFromMemory(bytes.data(), unsigned(bytes.size()), memory) == GARCHIVE_OK) {
    ok = archive.LoadRootObject<Object>() != nullptr;
    archive.EndLoad();
  }
  memory.ReleaseMemory();
  return ok;
}

void Keep(const char* dir, const char* name, const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || !Loads(bytes)) {
    std::fprintf(stderr, "seed %s: the writer's image does not load\n", name);
    std::exit(1);
  }
  fuzzseeds::Write(dir, name, bytes);
}

// Images from the writer: a node chain with a weak cycle, words and
// properties; a holder whose manager lists one node twice.
void WriteSeeds(const char* dir) {
  imagetest::RegisterImageTestClasses();
  using imagetest::Node;
  Node* a = GMemNew<Node>(gmem, "", 0, "");
  a->value = 1;
  a->next = GMemNew<Node>(gmem, "", 0, "");
  a->next->weak = a;
  a->words.push_back(10);
  a->words.push_back(20);
  a->properties = static_cast<PropertyCollection*>(CUserDataRegistry::Create(ClassId::PropertyCollection));
  a->properties->SetProperty("i", GVariant(-3));
  a->properties->SetProperty("s", GVariant("text"));
  a->properties->SetProperty("v3", GVariant(GVector3(1, 2, 3)));
  Keep(dir, "node_chain", imagetest::BuildImageOf(a));
  a->next->weak = nullptr;
  a->Release();

  auto* holder = GMemNew<imagetest::Holder>(gmem, "", 0, "");
  Node* shared = GMemNew<Node>(gmem, "", 0, "");
  shared->value = 7;
  holder->manager.Add(shared);
  holder->manager.Add(shared);
  shared->Release();
  Keep(dir, "holder_manager", imagetest::BuildImageOf(holder));
  holder->Release();
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (imagetest::RegisterImageTestClasses(), true);
  (void)registered;
  if (size > 1u << 20) return 0;
  GLoadArchiveMemory memory;
  GArchive archive("");
  if (archive.StartLoadFromMemory(data, static_cast<unsigned>(size), memory) == GARCHIVE_OK) {
    if (Object* root = archive.LoadRootObject<Object>()) {
      // Self links of damaged nodes are weak; counted ones are refused.
      (void)root;
    }
    archive.EndLoad();
  }
  memory.ReleaseMemory();
  return 0;
}
