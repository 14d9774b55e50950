// Finding, loading and looking into shared libraries.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "pl/module.h"
#include "pl/utf16.h"

// Declared here so that the linked function's address can be compared with the one looked up by
// name.
extern "C" const char* OrvPlatformName();

namespace {

using namespace pl;

// The length is compared first, because the subtraction after it would wrap round for a text
// shorter than the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Module, FindsLoadedLibrariesByLooseName) {
  // Folder, "lib" prefix, extension and case are all ignored, so each spelling comes down to the
  // same library, even with a folder it does not lie in.
  for (const char* name : {"OrvPlatform", "libOrvPlatform.so", "ORVPLATFORM.DLL", "/somewhere/else/libOrvPlatform.so"}) {
    Module* m = ModuleFind(name);
    ASSERT_NE(m, nullptr) << name << ": " << ModuleLastError();
    auto fn = reinterpret_cast<const char* (*)()>(ModuleSymbol(m, "OrvPlatformName"));
    ASSERT_NE(fn, nullptr);
    // Equal addresses prove that the lookup reached the copy this program is linked with and not a
    // second one.
    EXPECT_EQ(fn, &OrvPlatformName);
    ModuleUnload(m);
  }
  // The C library is found in the same way, also with a version number after its extension.
  for (const char* name : {"libc", "c", "libc.so.6", "LIBC.SO"}) EXPECT_NE(ModuleFind(name), nullptr) << name;
  Module* self = ModuleFind(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(ModuleSymbol(ModuleFind("OrvPlatform"), "NoSuchSymbolHere"), nullptr);
  EXPECT_NE(std::string(ModuleLastError()), "");
}

TEST(Module, FindNeverLoads) {
  // A library every system has, that this program does not use.
  const char* soname = "libresolv.so.2";
  // RTLD_NOLOAD gives a handle only for a library that is already in the process. If it is, the
  // test would prove nothing and is skipped.
  if (dlopen(soname, RTLD_NOLOAD | RTLD_NOW)) GTEST_SKIP() << soname << " is already loaded";
  EXPECT_EQ(ModuleFind("resolv"), nullptr);
  EXPECT_EQ(ModuleFind(soname), nullptr);
  EXPECT_EQ(ModuleFind("NoSuchLibraryAnywhere"), nullptr);
  // Asking the loader again shows that none of the lookups above brought the library in.
  EXPECT_EQ(dlopen(soname, RTLD_NOLOAD | RTLD_NOW), nullptr);
  // A bare name is not looked up on the search path either.
  EXPECT_EQ(ModuleLoad(soname), nullptr);
  EXPECT_EQ(dlopen(soname, RTLD_NOLOAD | RTLD_NOW), nullptr);
}

TEST(Module, LoadByPathAndPaths) {
  char path[4096];
  // Any address inside the library leads to its file; u16len is used here because it lives there.
  ASSERT_TRUE(ModulePathOf(reinterpret_cast<const void*>(&u16len), path, sizeof(path)));
  EXPECT_TRUE(EndsWith(path, "/libOrvPlatform.so")) << path;
  Module* m = ModuleLoad(path);
  ASSERT_NE(m, nullptr) << ModuleLastError();
  EXPECT_NE(ModuleSymbol(m, "OrvPlatformName"), nullptr);
  ModuleUnload(m);

  char exe[4096];
  ASSERT_TRUE(ExecutablePath(exe, sizeof(exe)));
  EXPECT_TRUE(EndsWith(exe, "/platform_os_tests")) << exe;
  char tiny[4];
  // A path that does not fit is reported as a failure, not cut short.
  EXPECT_FALSE(ExecutablePath(tiny, sizeof(tiny)));
  EXPECT_EQ(ModuleLoad("/no/such/dir/libnothing.so"), nullptr);
  // A failed load must leave a text that explains it.
  EXPECT_NE(std::string(ModuleLastError()), "");
}

}  // namespace
