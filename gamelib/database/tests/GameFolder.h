// dbtest: the staged game folder as the tests run the game from it
// (ORV_TEST_BIN, else bin/ beside the test binary's folder): entered as the
// current folder, its archives mounted as the game's start-up mounts them
// (the list from the disk, then archives only), the game database loaded
// from them, and all of it undone at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixerFileSystem.h"

namespace dbtest {

inline std::filesystem::path GameFolderPath() {
  const char* bin = std::getenv("ORV_TEST_BIN");
  return bin ? std::filesystem::path(bin)
             : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

// Makes the game folder current once the files named (relative to it) are
// there; *old keeps the folder to go back to.
inline void EnterGameFolder(const std::vector<std::filesystem::path>& needed, std::filesystem::path* old) {
  const std::filesystem::path dir = GameFolderPath();
  *old = std::filesystem::current_path();
  for (const std::filesystem::path& file : needed) ASSERT_TRUE(std::filesystem::exists(dir / file)) << dir;
  std::filesystem::current_path(dir);
}

// The archives of the current folder's list, then archives only.
inline void MountGameArchives() {
  AllocStaticResources();
  SetDefaultFileSource(eFILESOURCE_DISK);
  ASSERT_TRUE(CMixerRTLib::LoadValidLibs("mixfiles.lst"));
  SetDefaultFileSource(eFILESOURCE_ARCHIVE);
}

// The archives mounted and the game database made from them: its
// configuration, with `tracks` its tracks, and its data. Reading from the
// archives only is left on.
inline void LoadGameDatabase(CDB_QRBDatabase** db, bool tracks) {
  ASSERT_NO_FATAL_FAILURE(MountGameArchives());
  *db = CDB_QRBDatabase::Create();
  ASSERT_NE(*db, nullptr);
  ASSERT_TRUE((*db)->LoadGameConfig());
  if (tracks) {
    ASSERT_TRUE((*db)->LoadTracks());
  }
  (*db)->Load();
}

// The database gone, the archives unmounted, files read from disk and
// archives again.
inline void UnloadGameDatabase() {
  CDB_QRBDatabase::Destroy();
  CMixerRTLib::ResetCache();
  FreeStaticResources();
  SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
}

}  // namespace dbtest
