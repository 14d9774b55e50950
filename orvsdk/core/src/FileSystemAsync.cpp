// Asynchronous files of the plain-file file system.
//
// These share the file table of FileSystemPC.cpp (an asynchronous entry is
// told apart by its worker thread, m_hThread). Until the worker-thread
// implementation is in place, an asynchronous open is refused, so no entry
// ever becomes asynchronous and the other operations only answer failure.
#include "orv/FileSystemPC.h"

namespace ORV {

eFileSystemResult CPCFileSystem::Update() {
  for (GFileEx& e : m_aFiles) {
    if (e.m_eStatus == eFILESTATUS_PENDING && e.m_hThread) fsyncA(GetGFileA(&e), false);
  }
  return eFILESYSTEM_OK;
}

GFileA* CPCFileSystem::fopenA(const char* name, eGFILEOPENMODE, GFileACallback, void*) {
  FileReport("ORV::CPCFileSystem::fopenA: asynchronous files are not available (%s)\n", name ? name : "(null)");
  return nullptr;
}

int CPCFileSystem::fcloseA(GFileA*) { return -1; }

int CPCFileSystem::fseekA(GFileA*, int64_t, int) { return -1; }

unsigned CPCFileSystem::freadA(void*, unsigned, unsigned, GFileA*) { return 0; }

unsigned CPCFileSystem::fwriteA(const void*, unsigned, unsigned, GFileA*) { return 0; }

int CPCFileSystem::fgetposA(GFileA*, int64_t*) { return -1; }

int CPCFileSystem::_feofA(GFileA*) { return 1; }

int64_t CPCFileSystem::fsizeA(GFileA*) { return -1; }

eFileStatus CPCFileSystem::fstatusA(GFileA* file) {
  return file ? static_cast<eFileStatus>(GetGFileEx(file)->m_eStatus) : eFILESTATUS_FREE;
}

eFileStatus CPCFileSystem::fsyncA(GFileA* file, bool) { return fstatusA(file); }

}  // namespace ORV
