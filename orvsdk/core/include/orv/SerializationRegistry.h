// ORV::CSerializationRegistry: the classes that may live in a memory image,
// by class id, with the size of their image and the function that creates
// an empty native object for the loader to fill.
//
// Each layer registers its own classes (RegisterCoreImageClasses and the
// renderer's, scene's and animation's counterparts) so the loader, which
// lies in the core, reaches every walk without including a higher layer.
// A class that only ever lives embedded in another (the managers of a
// world) registers its size without a create function.
#pragma once

#include <map>

#include "orv/GrowableArray.h"
#include "orv/Memory.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/Singleton.h"

namespace ORV {
class GArchive;
}

namespace ORV {

class ORV_API CSerializationRegistry : public TSingleton<CSerializationRegistry> {
 public:
  // A new object with one reference, or null.
  using CreateFunc = Object* (*)();
  // A walk kept beside a class whose header does not declare it; answers
  // the image size as Serialize does.
  using WalkFunc = unsigned (*)(Object& object, GArchive& archive);

  CSerializationRegistry() {}
  ~CSerializationRegistry() override {}

  bool IsRegistered(unsigned id) const { return m_entries.count(id) != 0; }
  // A non-zero token for a registered id (what stands in an object's first
  // word once the loader knows its class), 0 when absent.
  unsigned GetVTable(unsigned id) const;
  // The class's image size; 0 when absent.
  unsigned GetSizeOf(unsigned id) const;
  CreateFunc GetCreateFunc(unsigned id) const;
  // Size 0, capacity raised to exactly the count when below, ids ascending.
  void GetRegisteredIds(CGrowableArray<unsigned>& ids) const;
  void Unregister(unsigned id) { m_entries.erase(id); }
  // A second registration of an id replaces the first.
  bool Register(unsigned id, unsigned imageSize, CreateFunc create, WalkFunc walk = nullptr);
  // The class's walk of object: its registered walk, else its Serialize.
  unsigned Walk(unsigned id, Object& object, GArchive& archive) const;

  template <class T>
  bool Register(unsigned id, unsigned imageSize) {
    return Register(id, imageSize, []() -> Object* { return GMemNew<T>(gmem, "", 0, ""); });
  }

 private:
  struct Entry {
    unsigned size;
    CreateFunc create;
    WalkFunc walk;
    unsigned token;
  };
  GMem m_gmem;
  unsigned m_nextToken = 1;
  std::map<unsigned, Entry, std::less<unsigned>, StlAllocator<std::pair<const unsigned, Entry>>> m_entries;
};

// The core's image classes (property collections).
ORV_API void RegisterCoreImageClasses();

}  // namespace ORV
