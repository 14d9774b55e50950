// The registry of memory-image classes.
#include "orv/SerializationRegistry.h"

#include "orv/ClassIds.h"
#include "orv/GArchive.h"
#include "orv/Registry.h"
#include "orv/PropertyCollection.h"

namespace ORV {

// An unknown id gives 0.
unsigned CSerializationRegistry::GetVTable(unsigned id) const {
  auto it = m_entries.find(id);
  return it == m_entries.end() ? 0 : it->second.token;
}

unsigned CSerializationRegistry::GetSizeOf(unsigned id) const {
  auto it = m_entries.find(id);
  return it == m_entries.end() ? 0 : it->second.size;
}

CSerializationRegistry::CreateFunc CSerializationRegistry::GetCreateFunc(unsigned id) const {
  auto it = m_entries.find(id);
  return it == m_entries.end() ? nullptr : it->second.create;
}

// Replaces whatever ids held before; the order is that of m_entries.
void CSerializationRegistry::GetRegisteredIds(CGrowableArray<unsigned>& ids) const {
  ids.clear();
  ids.reserve(static_cast<unsigned>(m_entries.size()));
  for (const auto& entry : m_entries) ids.push_back(entry.first);
}

// A walk function given at registration takes precedence; without one, or for an unknown id, the
// object serializes itself.
unsigned CSerializationRegistry::Walk(unsigned id, Object& object, GArchive& archive) const {
  auto it = m_entries.find(id);
  if (it != m_entries.end() && it->second.walk) return it->second.walk(object, archive);
  return object.Serialize(archive);
}

// Registering an id again replaces its size and functions but keeps its token, so a token already
// handed out still belongs to the same id. Only a new id draws the next one. Running out of memory
// gives false instead of an exception.
bool CSerializationRegistry::Register(unsigned id, unsigned imageSize, CreateFunc create, WalkFunc walk) {
  try {
    auto it = m_entries.find(id);
    const unsigned token = it != m_entries.end() ? it->second.token : m_nextToken++;
    m_entries[id] = Entry{imageSize, create, walk, token};
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void RegisterCoreImageClasses() {
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  // Does not depend on the image registry, so it comes before the null check below.
  if (TRegistry<GArchive>* archives = TRegistry<GArchive>::GetInstance())
    archives->Register(ClassId::GArchive, &GArchive::Create);
  if (!registry) return;
  // The 20 matches the size that PropertyCollection::Serialize returns.
  registry->Register(ClassId::PropertyCollection, 20,
                     []() -> Object* { return CUserDataRegistry::Create(ClassId::PropertyCollection); });
}

}  // namespace ORV
