// The file layer draws every block from the engine's allocator, and gives
// each back through the release that matches how it was taken (Dealloc for
// plain blocks, MemAlignFree for aligned ones).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "gamelib/files/EnFile.h"
#include "gamelib/files/FileCache.h"
#include "gamelib/files/IniFile.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/StructScript.h"
#include "gamelib/files/saves/SaveMemory.h"
#include "orv/Memory.h"
#include "pl/memory.h"

namespace {

// Keeps the blocks it handed out by kind; a release of the other kind, or of
// a block it never gave, counts as a mismatch and is not freed.
class PairingAllocator : public ORV::IAllocator {
 public:
  void* Alloc(size_t size, const char*, unsigned, const char*, int) override { return Keep(plain, std::malloc(size)); }
  void* Calloc(size_t count, size_t size, const char*, unsigned, const char*) override {
    return Keep(plain, std::calloc(count, size));
  }
  void* Realloc(void*, size_t, const char*, unsigned, const char*) override {
    ++mismatches;  // the file layer never resizes
    return nullptr;
  }
  void Dealloc(void* block, const char*, unsigned, const char*, int) override {
    if (plain.erase(block)) std::free(block);
    else ++mismatches;
  }
  void* MemAlign(size_t size, size_t alignment, const char*, unsigned, const char*, int) override {
    void* block = pl::AlignedMalloc(size, alignment);
    if (block && reinterpret_cast<uintptr_t>(block) % alignment != 0) ++mismatches;
    return Keep(aligned, block);
  }
  void* MemAlignRealloc(void*, size_t, size_t, const char*, unsigned, const char*) override {
    ++mismatches;
    return nullptr;
  }
  void MemAlignFree(void* block, const char*, unsigned, const char*, int) override {
    if (aligned.erase(block)) pl::AlignedFree(block);
    else ++mismatches;
  }

  void* Keep(std::set<void*>& kind, void* block) {
    if (block) {
      kind.insert(block);
      ++taken;
    }
    return block;
  }

  std::set<void*> plain, aligned;
  int taken = 0;
  int mismatches = 0;
};

class ScopedAllocator {
 public:
  explicit ScopedAllocator(ORV::IAllocator* allocator) : m_saved(ORV::IAllocator::Instance()) {
    ORV::IAllocator::Instance() = allocator;
  }
  ~ScopedAllocator() { ORV::IAllocator::Instance() = m_saved; }

 private:
  ORV::IAllocator* m_saved;
};

struct SOne {
  int32_t a;
};
struct SHolder {
  SOne* ptr;
};

TEST(FilesMemory, BlocksComeFromTheEngineAllocatorAndGoBackInPairs) {
  // The game's file system serves the disk files; the shared caches are made
  // inside the scope, so they must not exist yet.
  AllocStaticResources();
  FreeFileCacheArray();
  PairingAllocator pairing;
  {
    ScopedAllocator scope(&pairing);

    // A game file: the object and its stream (plain), the caches (aligned).
    static const char kText[] = "[S]\nk = 7\n";
    CEnFile* f = CEnFile::Create();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->OpenFromBuffer(kText, sizeof kText - 1));
    f->Release();

    // The ini line buffer (aligned).
    {
      CKD_IniFile ini;
      ASSERT_TRUE(ini.LoadFromMemory(kText, sizeof kText - 1));
      unsigned k = 0;
      EXPECT_TRUE(ini.GetUInt("S", "k", &k));
      EXPECT_EQ(k, 7u);
    }

    // The reader's channel file and the block of a pointer field (aligned,
    // the caller's, given back with FreeBlock).
    {
      char path[] = "/tmp/orv_files_memory_XXXXXX";
      int fd = mkstemp(path);
      ASSERT_GE(fd, 0);
      static const char kScript[] = "BIN1\x01\x05\x00\x00\x00";
      ASSERT_EQ(write(fd, kScript, sizeof kScript - 1), static_cast<ssize_t>(sizeof kScript - 1));
      close(fd);
      const SStructField inner[] = {{"a", SFT_INT, 0, {}, 1}};
      const SStructField outer[] = {{"ptr", SFT_POINTER, 0, {sizeof(SOne), 1, inner}, 1}};
      const SStructDesc desc = {sizeof(SHolder), 1, outer};
      SHolder holder{};
      {
        CRWStruct rw;
        int ch = rw.Open(path, false);
        ASSERT_GE(ch, 0);
        rw.Read(ch, &holder, &desc, false);
      }
      unlink(path);
      ASSERT_NE(holder.ptr, nullptr);
      EXPECT_EQ(holder.ptr->a, 5);
      CRWStruct::FreeBlock(holder.ptr);
    }

    // Save-layer objects (aligned).
    SOne* one = KDSave::New<SOne>();
    ASSERT_NE(one, nullptr);
    KDSave::Delete(one);

    FreeFileCacheArray();
    EXPECT_GT(pairing.taken, 0);
  }
  FreeStaticResources();
  EXPECT_EQ(pairing.mismatches, 0);
  EXPECT_TRUE(pairing.plain.empty());
  EXPECT_TRUE(pairing.aligned.empty());
}

}  // namespace
