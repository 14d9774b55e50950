// Singletons and creation registries.
#include <gtest/gtest.h>

#include "orv/Object.h"
#include "orv/Registry.h"
#include "orv/Singleton.h"
#include "orvsdk/core/tests/TestAllocators.h"

using namespace ORV;

namespace {

// Number of live Service objects: the constructor adds one and the destructor takes one away.
int g_services = 0;

// A released singleton is never created again; the tests start each run
// from "not created" so that they can be repeated in one process.
template <class T>
struct FreshSingleton : TSingleton<T> {
  // Only clears the pointer and frees nothing, so an instance that is still alive would be lost.
  // The derived class is there to reach the static member.
  static void Forget() { FreshSingleton::m_poSingleton = nullptr; }
};

class Service : public TSingleton<Service> {
 public:
  Service() { ++g_services; }
  ~Service() override { --g_services; }
  int value = 42;
};

// A type of its own has its own static pointer, so the failed allocation cannot disturb the
// Service test.
class Refused : public TSingleton<Refused> {};

struct Widget : Object {};
struct Gadget : Widget {};
Widget* CreateWidget() { return GMemNew<Widget>(gmem, "", 0, ""); }
// Returns the base type so that both creators fit one registry; the object made tells which of
// them ran.
Widget* CreateGadget() { return GMemNew<Gadget>(gmem, "", 0, ""); }

}  // namespace

TEST(Singleton, CreatedOnceReleasedOnceNeverRecreated) {
  FreshSingleton<Service>::Forget();
  g_services = 0;
  Service* first = TSingleton<Service>::GetInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->value, 42);
  EXPECT_EQ(TSingleton<Service>::GetInstance(), first);
  EXPECT_EQ(g_services, 1);

  TSingleton<Service>::ReleaseInstance();
  EXPECT_EQ(g_services, 0);
  EXPECT_TRUE(TSingleton<Service>::IsReleased());
  TSingleton<Service>::ReleaseInstance();  // finds the released marker: nothing to free
  EXPECT_EQ(g_services, 0);
  // After the release the answer is null and not a new object, so late callers have to expect
  // null.
  EXPECT_EQ(TSingleton<Service>::GetInstance(), nullptr);
  EXPECT_EQ(g_services, 0);
}

TEST(Singleton, FailedAllocationAnswersNullAndRetries) {
  FreshSingleton<Refused>::Forget();
  orvtest::RecordingAllocator recorder;
  {
    orvtest::ScopedAllocator scope(&recorder);
    recorder.failing = true;
    // A failed allocation leaves the state at "not created", unlike a release, so the next call
    // tries again.
    EXPECT_EQ(TSingleton<Refused>::GetInstance(), nullptr);
    recorder.failing = false;
    EXPECT_NE(TSingleton<Refused>::GetInstance(), nullptr);
    // Released while the recorder is still installed, so the block goes back to the allocator that
    // supplied it.
    TSingleton<Refused>::ReleaseInstance();
  }
  // One block was handed out and one came back; the failed attempt left nothing to free.
  EXPECT_EQ(recorder.releases.size(), 1u);
}

TEST(Registry, IdsSortedSecondRegistrationWins) {
  FreshSingleton<TRegistry<Widget>>::Forget();
  TRegistry<Widget>* registry = TSingleton<TRegistry<Widget>>::GetInstance();
  ASSERT_NE(registry, nullptr);
  EXPECT_FALSE(registry->IsRegistered(0x30));
  EXPECT_EQ(registry->GetCreateFunc(0x30), nullptr);

  EXPECT_TRUE(registry->Register(0x30, &CreateWidget));
  EXPECT_TRUE(registry->Register(0x10, &CreateWidget));
  EXPECT_TRUE(registry->Register(0xF0000000u, &CreateWidget));
  // Registering an id again also answers true and replaces the first creator, so the list below
  // holds three ids and not four.
  EXPECT_TRUE(registry->Register(0x30, &CreateGadget));
  EXPECT_EQ(registry->GetCreateFunc(0x30), &CreateGadget);

  CGrowableArray<unsigned int> ids;
  // A leftover entry: the call has to replace the contents, not append to them.
  ids.push_back(99);
  registry->GetRegisteredIds(ids);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.capacity(), 16u);  // enough room already: not shrunk
  EXPECT_EQ(ids[0], 0x10u);
  EXPECT_EQ(ids[1], 0x30u);
  // Ids compare as unsigned numbers. As a signed value 0xF0000000 would be negative and come
  // first.
  EXPECT_EQ(ids[2], 0xF0000000u);
  CGrowableArray<unsigned int> fresh;
  registry->GetRegisteredIds(fresh);
  // An array without storage gets room for exactly the three ids.
  EXPECT_EQ(fresh.capacity(), 3u);

  Widget* made = registry->GetCreateFunc(0x30)();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<Gadget*>(made), nullptr);
  EXPECT_EQ(made->GetRefCounter(), 1);
  made->Release();

  registry->Unregister(0x10);
  // Removing an id that was never registered does nothing.
  registry->Unregister(0x11);
  EXPECT_FALSE(registry->IsRegistered(0x10));
  TSingleton<TRegistry<Widget>>::ReleaseInstance();
  TSingleton<TRegistry<Widget>>::ReleaseInstance();
  EXPECT_EQ(TSingleton<TRegistry<Widget>>::GetInstance(), nullptr);
}
