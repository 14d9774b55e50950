/*
 * Swaps resources in material slots and puts the saved ones back, either at once or through
 * commands run by the render library's thread. The records live in a shared State; Apply, Restore
 * and Clear turn into an action number that Queue pushes as a SwapCmd or runs directly. A command
 * shares ownership of the State, so the list can drop its records or be destroyed while swaps
 * still wait.
 */
#include "gamelib/renderlib/CMaterialResourceList.h"

#include "engine/render/INGMaterial.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "gamelib/renderlib/CRenderLibThread.h"

namespace {

enum EResourceListAction { kResourceListApply = 0, kResourceListRestore = 1, kResourceListClear = 2 };

}  // namespace

struct CMaterialResourceList::State {
  std::vector<Record> records;

  ~State() { Release(); }
  void Apply() {
    for (Record& r : records)
      if (r.replacement) r.material->SetResourceBySlot(r.slot, r.replacement);
  }
  void Restore() {
    // Writes back each saved resource, including those of records that never had a replacement.
    for (Record& r : records) r.material->SetResourceBySlot(r.slot, r.saved);
  }
  void Release() {
    for (Record& r : records) {
      if (r.saved) r.saved->Release();
      if (r.replacement) r.replacement->Release();
      if (r.material) r.material->Release();
    }
    records.clear();
  }
  void Run(int action) {
    if (action == kResourceListApply) Apply();
    if (action == kResourceListRestore) Restore();
    if (action == kResourceListClear) {
      // The slots must get their saved resources back before the records and their references go.
      Restore();
      Release();
    }
  }
};

class CMaterialResourceList::SwapCmd : public RenderLib::CThreadCommand {
 public:
  SwapCmd(std::shared_ptr<State> state, int action) : m_pState(std::move(state)), m_iAction(action) {}
  void Execute() override { m_pState->Run(m_iAction); }

 private:
  std::shared_ptr<State> m_pState;
  int m_iAction;
};

CMaterialResourceList::CMaterialResourceList() : m_pState(std::make_shared<State>()) {}

// Clear may push a command, so a thread given to SetSyncThread must still exist here.
CMaterialResourceList::~CMaterialResourceList() { Clear(); }

void CMaterialResourceList::Collect(const ORV::CObject3d* object) {
  const ORV::CGrowableArray<ORV::CMesh*>* meshes = object ? object->GetMeshArray() : nullptr;
  if (!meshes) return;
  // Empty mesh entries and other kinds of material are skipped; a material shared by two meshes is
  // recorded twice.
  for (unsigned i = 0; i < meshes->size(); ++i)
    if ((*meshes)[i])
      if (auto* material = dynamic_cast<ORV::NGEffectMaterial*>((*meshes)[i]->GetMaterial())) AddMaterial(material);
}

void CMaterialResourceList::AddMaterial(ORV::INGMaterial* material) {
  if (!material) return;
  const unsigned slots = material->GetResources().size();
  // What a slot holds now is what Restore will put back, so collect before any swap. Slots from 16
  // up are not recorded.
  for (unsigned slot = 0; slot < 16 && slot < slots; ++slot) {
    const ORV::Object* resource = material->GetResourceBySlot(slot);
    if (!resource) continue;
    resource->AddRef();
    material->AddRef();
    m_pState->records.push_back(Record{resource, nullptr, material, slot});
  }
}

bool CMaterialResourceList::SetReplacement(unsigned index, const ORV::Object* replacement) {
  if (index >= m_pState->records.size()) return false;
  Record& r = m_pState->records[index];
  // The new reference is taken before the old one is dropped, so setting the same object again
  // cannot free it.
  if (replacement) replacement->AddRef();
  if (r.replacement) r.replacement->Release();
  r.replacement = replacement;
  return true;
}

void CMaterialResourceList::Prune() {
  std::vector<Record>& records = m_pState->records;
  size_t kept = 0;
  // Compacts in place: with replacements on the second and third of three records, those move to
  // places 0 and 1 and kept ends at 2. The references move with the plain copy, so the counts stay
  // unchanged.
  for (Record& r : records) {
    if (r.replacement) {
      records[kept++] = r;
    } else {
      r.saved->Release();
      r.material->Release();
    }
  }
  records.resize(kept);
}

void CMaterialResourceList::Queue(int action) {
  if (m_pThread && RenderLib::PushNewCommand<SwapCmd>(m_pThread, RenderLib::CRenderLibThread::MODE_ONCE, m_pState, action))
    return;
  // Reached without a thread or when the push fails, so the action is carried out either way.
  m_pState->Run(action);
}

void CMaterialResourceList::Apply() {
  // As the slots will be: the first record keeps its saved resource when
  // it has no replacement.
  m_bRestoredAsked = m_pState->records.empty() || !m_pState->records.front().replacement;
  Queue(kResourceListApply);
}

void CMaterialResourceList::Restore() {
  m_bRestoredAsked = true;
  Queue(kResourceListRestore);
}

bool CMaterialResourceList::IsRestored() const { return m_bRestoredAsked; }

void CMaterialResourceList::Clear() {
  if (!m_pState->records.empty()) Queue(kResourceListClear);
  // Any queued swap keeps the old records alive until it has run.
  m_pState = std::make_shared<State>();
  m_bRestoredAsked = true;
}

unsigned CMaterialResourceList::GetCount() const { return static_cast<unsigned>(m_pState->records.size()); }

// The index is not checked; it must be below GetCount.
const CMaterialResourceList::Record& CMaterialResourceList::GetRecord(unsigned index) const {
  return m_pState->records[index];
}
