/*
 * Forwards the shell's RAM-drive requests to the game's single drive. The drop and unload calls
 * check that the drive exists before touching it; Load goes straight to the instance.
 */
#include "gamelib/shell/adapters/CKD_RamDriveAdapter.h"

#include "gamelib/files/RamDrive.h"

CKD_RamDriveAdapter* CKD_RamDriveAdapter::Instance() {
  static CKD_RamDriveAdapter s_adapter;
  return &s_adapter;
}

bool CKD_RamDriveAdapter::Exists() { return CKD_RamDrive::Exists(); }

void CKD_RamDriveAdapter::DropCategory(int32_t category) {
  if (CKD_RamDrive::Exists()) CKD_RamDrive::Instance()->UnloadCategory(static_cast<uint32_t>(category));
}

void CKD_RamDriveAdapter::DropAll() {
  if (CKD_RamDrive::Exists()) CKD_RamDrive::Instance()->UnloadAll();
}

bool CKD_RamDriveAdapter::Load(const char* file) {
  // Null and empty names are refused before the drive is even asked for.
  if (!file || !*file) return false;
  CKD_RamDrive* drive = CKD_RamDrive::Instance();
  return drive && drive->Load(file, kFlowCategory);
}

void CKD_RamDriveAdapter::Unload(const char* file) {
  if (file && CKD_RamDrive::Exists()) CKD_RamDrive::Instance()->Unload(file);
}
