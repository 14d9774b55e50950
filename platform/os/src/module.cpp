// Shared libraries loaded at run time.
#include "pl/module.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pl/file.h"

namespace pl {

namespace {

thread_local std::string t_lastError;

void SetError(const char* text) { t_lastError = text ? text : "unknown error"; }

void SetDlError() { SetError(dlerror()); }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Reduces a library name or path to the part that identifies it: base name,
// lower case, no "lib" prefix, no ".dll" or ".so[.N...]" suffix.
std::string Stem(const char* name) {
  std::string s = name;
  size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  s = Lower(s);
  size_t so = s.find(".so");
  while (so != std::string::npos) {
    // ".so" at the end or followed by a version: ".so.6", ".so.1.2"
    size_t after = so + 3;
    if (after == s.size() || s[after] == '.') {
      s.erase(so);
      break;
    }
    so = s.find(".so", so + 1);
  }
  if (s.size() > 4 && s.compare(s.size() - 4, 4, ".dll") == 0) s.erase(s.size() - 4);
  if (s.size() > 3 && s.compare(0, 3, "lib") == 0) s.erase(0, 3);
  return s;
}

struct FindState {
  std::string stem;
  std::string path;
  bool found = false;
  bool first = true;
};

int FindCallback(dl_phdr_info* info, size_t, void* data) {
  FindState* st = static_cast<FindState*>(data);
  bool mainProgram = st->first;
  st->first = false;
  const char* name = info->dlpi_name;
  std::string exe;
  if (mainProgram && (!name || !name[0])) {
    char buffer[PATH_MAX];
    if (ExecutablePath(buffer, sizeof(buffer))) exe = buffer;
    name = exe.c_str();
  }
  if (!name || !name[0]) return 0;
  if (Stem(name) == st->stem) {
    st->path = mainProgram ? std::string() : std::string(name);
    st->found = true;
    return 1;
  }
  return 0;
}

}  // namespace

Module* ModuleFind(const char* name) {
  if (!name || !name[0]) {
    // The program itself; it is always loaded.
    void* h = dlopen(nullptr, RTLD_NOW);
    if (!h) SetDlError();
    return static_cast<Module*>(h);
  }
  FindState st;
  st.stem = Stem(name);
  if (st.stem.empty()) {
    SetError("empty module name");
    return nullptr;
  }
  dl_iterate_phdr(FindCallback, &st);
  if (!st.found) {
    SetError((std::string("module not loaded: ") + name).c_str());
    return nullptr;
  }
  // RTLD_NOLOAD only hands out a handle to what is already there. The
  // handle holds a reference, so the library stays while the caller uses it.
  void* h = dlopen(st.path.empty() ? nullptr : st.path.c_str(), RTLD_NOLOAD | RTLD_NOW);
  if (!h) SetDlError();
  return static_cast<Module*>(h);
}

Module* ModuleLoad(const char* path) {
  if (!path || !path[0]) {
    SetError("no module path");
    return nullptr;
  }
  std::string real;
  ResolvePath(path, &real);
  // A bare name must not go through the library search path.
  if (real.find('/') == std::string::npos) real = "./" + real;
  void* h = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) SetDlError();
  return static_cast<Module*>(h);
}

void ModuleUnload(Module* module) {
  if (module) dlclose(module);
}

void* ModuleSymbol(Module* module, const char* name) {
  if (!module || !name) {
    SetError("no module or symbol name");
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(module, name);
  if (!symbol) SetDlError();
  return symbol;
}

const char* ModuleLastError() { return t_lastError.c_str(); }

bool ExecutablePath(char* buffer, unsigned capacity) {
  if (!buffer || capacity == 0) return false;
  ssize_t n = readlink("/proc/self/exe", buffer, capacity);
  if (n < 0 || static_cast<unsigned>(n) >= capacity) {
    buffer[0] = '\0';
    return false;
  }
  buffer[n] = '\0';
  return true;
}

bool ModulePathOf(const void* address, char* buffer, unsigned capacity) {
  if (!buffer || capacity == 0) return false;
  buffer[0] = '\0';
  Dl_info info;
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return false;
  std::string path;
  char full[PATH_MAX];
  if (info.dli_fname[0] && realpath(info.dli_fname, full)) {
    path = full;
  } else if (ExecutablePath(full, sizeof(full))) {
    path = full;
  } else {
    return false;
  }
  if (path.size() >= capacity) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace pl
