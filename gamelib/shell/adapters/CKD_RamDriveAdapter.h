// CKD_RamDriveAdapter: the shell's RAM-drive neighbour over the game's RAM
// drive. The flow's states preload files (a track's map, the menus' sound
// banks) and let them go by name, drop the language's files (category 3)
// and clear the drive between races. Files the flow preloads go into
// category 0. Dropping never makes a drive that does not exist yet.
#pragma once

#include "gamelib/shell/adapters/IKD_RamDrive.h"

class CKD_RamDriveAdapter : public IKD_RamDrive {
 public:
  static CKD_RamDriveAdapter* Instance();

  bool Exists() override;
  void DropCategory(int32_t category) override;
  void DropAll() override;
  bool Load(const char* file) override;
  void Unload(const char* file) override;

  static constexpr uint32_t kFlowCategory = 0;
};
