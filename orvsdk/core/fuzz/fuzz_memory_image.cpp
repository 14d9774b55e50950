// libFuzzer target: memory images from outside. Loads the input as an
// image and walks its root over the registered test classes (nodes with
// links, arrays and property collections, holders embedding a manager).
#include <cstddef>
#include <cstdint>

#include "orv/GArchive.h"
#include "orvsdk/core/tests/ImageTestSupport.h"

using namespace ORV;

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
