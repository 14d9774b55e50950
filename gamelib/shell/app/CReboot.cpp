/*
 * Keeps the one restart object behind a file-local pointer, which creation sets and the destructor
 * clears.
 */
#include "gamelib/shell/app/CReboot.h"

#include <new>

#include "gamelib/shell/app/ShellReport.h"

namespace {
CReboot* g_poReboot = nullptr;
}  // namespace

CReboot* CReboot::CreateSingletone() {
  if (g_poReboot) {
    Shell::Report("CReboot::CreateSingletone", "already created");
    return g_poReboot;
  }
  g_poReboot = new (std::nothrow) CReboot();
  return g_poReboot;
}

CReboot* CReboot::GetInstance() { return g_poReboot; }

// The destructor nulls the pointer, so a second release deletes null and a later create starts
// afresh.
void CReboot::ReleaseSingletone() { delete g_poReboot; }

CReboot::~CReboot() {
  if (g_poReboot == this) g_poReboot = nullptr;
}

int32_t CReboot::Query(int32_t, int32_t) { return -1; }

int32_t CReboot::Reboot() { return 0; }
