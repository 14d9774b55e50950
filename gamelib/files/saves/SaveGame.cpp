#include "gamelib/files/saves/SaveGame.h"

#include <errno.h>

#include <cstring>

#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/files/saves/SaveDeviceOS.h"
#include "gamelib/files/saves/SaveMemory.h"
#include "pl/file.h"
#include "pl/utf16.h"

namespace {

const char kSaveDataFile[] = "savedata.dat";
// The replacement written beside "savedata.dat" until it lands.
const char kNewFile[] = "savedata.new";

}  // namespace

CAbsSaveGame::~CAbsSaveGame() = default;

CKD_PCSaveGame::CKD_PCSaveGame(CKD_PCMemDeviceHD* device) : m_poDevice(device) {
  std::memset(m_wszName, 0, sizeof m_wszName);
  m_oHeader.Clear();
  m_oHeader.SetKind(1);
}

CKD_PCSaveGame::~CKD_PCSaveGame() {
  if (m_hFile >= 0) Close();
}

void CKD_PCSaveGame::Release() {
  if (m_poDevice) m_poDevice->RemoveOpenSave();
  KDSave::Delete(this);
}

CAbsMemDevice* CKD_PCSaveGame::GetDevice() { return m_poDevice; }

std::string CKD_PCSaveGame::FilePath(const char* fileName) const {
  return CKD_PCMemDeviceHD::RealPath(m_szFolder + fileName);
}

int CKD_PCSaveGame::Seek(uint32_t position) {
  if (m_hFile < 0) return KD_SAVE_NOT_OPEN;
  m_uPosition = position;
  return KD_SAVE_OK;
}

int CKD_PCSaveGame::OpenFile(const char* fileName, bool verify) {
  if (m_hFile >= 0) Close();
  if (m_szFolder.empty() || !fileName) return KD_SAVE_FAILED;
  int error = 0;
  const std::string path = FilePath(fileName);
  int fd = KDSaveOS::OpenExclusive(path.c_str(), KDSaveOS::EOpen::Existing, nullptr, &error);
  bool readOnly = false;
  if (fd < 0 && KDSaveOS::IsWriteDenied(error)) {
    // A save that may not be written (a read-only file or folder) is not
    // damaged: it is held for reading, and only writing it fails.
    fd = KDSaveOS::OpenExclusive(path.c_str(), KDSaveOS::EOpen::ExistingForReading, nullptr, &error);
    readOnly = true;
  }
  if (fd < 0)
    return error == EWOULDBLOCK || KDSaveOS::IsWriteDenied(error) ? KD_SAVE_FAILED : KD_SAVE_CORRUPT;
  m_hFile = fd;
  m_bDirty = 0;
  m_bDamaged = 0;
  m_bReadOnly = readOnly ? 1 : 0;
  if (verify) {
    // Only a save that was closed after its data was written carries the
    // signature record; anything else (a torn or foreign file) is damaged
    // and never read.
    SKD_SaveHeader header;
    if (CKD_PCMemDeviceHD::ReadHeader(fd, &header) != KD_SAVE_OK || !header.HasSignature()) {
      m_bDamaged = 1;
      return KD_SAVE_CORRUPT;
    }
    m_oHeader = header;
  }
  m_uPosition = KD_SAVE_DATA_START;
  return KD_SAVE_OK;
}

int CKD_PCSaveGame::Create(const char16_t* name, const char16_t*, const char* text, int overwrite) {
  if (m_hFile >= 0) Close();
  if (!name || !m_poDevice) return KD_SAVE_FAILED;
  if (text) m_oHeader.SetText(text);
  m_szFolder.clear();
  size_t n = 0;
  for (; n + 1 < sizeof m_wszName / sizeof m_wszName[0] && name[n]; ++n) m_wszName[n] = name[n];
  m_wszName[n] = 0;

  int fd = -1;
  int result = m_poDevice->CreateSaveFolder(name, &m_szFolder, overwrite, &fd, nullptr);
  if (result != KD_SAVE_OK) return result;
  m_oHeader.SetName(name);
  m_hFile = fd;
  m_bDirty = 0;
  m_bDamaged = 0;
  m_bReadOnly = 0;
  // The old save, if any, stays untouched until the new one lands.
  result = BeginReplacement(false);
  if (result != KD_SAVE_OK) {
    KDSaveOS::Close(m_hFile);
    m_hFile = -1;
    return KD_SAVE_FAILED;
  }
  m_bValid = 1;
  m_uPosition = KD_SAVE_DATA_START;
  return KD_SAVE_OK;
}

// Starts the replacement file. After a Create it begins with the new
// header; otherwise it copies what the save holds before the current
// position, so the data written next follows it exactly as in place.
int CKD_PCSaveGame::BeginReplacement(bool keepOpened) {
  int error = 0;
  int fd = KDSaveOS::CreateScratch(FilePath(kNewFile).c_str(), &error);
  if (fd < 0) return KDSaveOS::ResultFromError(error);
  bool ok = true;
  if (keepOpened) {
    uint8_t chunk[16384];
    uint64_t at = 0;
    while (ok && at < m_uPosition) {
      uint32_t want = static_cast<uint32_t>(m_uPosition - at < sizeof chunk ? m_uPosition - at : sizeof chunk);
      int64_t n = KDSaveOS::ReadAt(m_hFile, at, chunk, want, &error);
      if (n < 0) ok = false;
      if (n <= 0) break;
      ok = KDSaveOS::WriteAt(fd, at, chunk, static_cast<uint32_t>(n), &error);
      at += static_cast<uint64_t>(n);
    }
  } else {
    ok = CKD_PCMemDeviceHD::WriteHeader(fd, &m_oHeader) == KD_SAVE_OK;
    if (!ok) error = EIO;
  }
  if (!ok) {
    KDSaveOS::Close(fd);
    pl::FileDelete(FilePath(kNewFile).c_str());
    return KDSaveOS::ResultFromError(error);
  }
  m_hReplacement = fd;
  return KD_SAVE_OK;
}

void CKD_PCSaveGame::DropReplacement() {
  if (m_hReplacement < 0) return;
  KDSaveOS::Close(m_hReplacement);
  m_hReplacement = -1;
  pl::FileDelete(FilePath(kNewFile).c_str());
}

int CKD_PCSaveGame::Write(const void* buffer, uint32_t size) {
  if (m_hFile < 0 || (!buffer && size)) return KD_SAVE_FAILED;
  if (m_bDamaged) return KD_SAVE_CORRUPT;
  // Held for reading only: the file stays as it is.
  if (m_bReadOnly) return KD_SAVE_FAILED;
  if (static_cast<uint64_t>(m_uPosition) + size > 0xFFFFFFFFu) return KD_SAVE_FAILED;
  if (m_hReplacement < 0) {
    int result = BeginReplacement(true);
    if (result != KD_SAVE_OK) return result;
  }
  int error = 0;
  if (!KDSaveOS::WriteAt(m_hReplacement, m_uPosition, buffer, size, &error) ||
      !KDSaveOS::Truncate(m_hReplacement, static_cast<uint64_t>(m_uPosition) + size, &error))
    return KDSaveOS::ResultFromError(error);
  m_uPosition += size;
  m_bDirty = 1;
  return KD_SAVE_OK;
}

int CKD_PCSaveGame::Read(void* buffer, uint32_t size) {
  if (m_hFile < 0 || (!buffer && size)) return KD_SAVE_FAILED;
  if (m_bDamaged) return KD_SAVE_CORRUPT;
  int error = 0;
  int fd = m_hReplacement >= 0 ? m_hReplacement : m_hFile;
  int64_t n = KDSaveOS::ReadAt(fd, m_uPosition, buffer, size, &error);
  if (n < 0) return KDSaveOS::ResultFromError(error);
  m_uPosition += static_cast<uint32_t>(n);
  // A file that ends early was cut short: its data must not be used.
  return static_cast<uint64_t>(n) < size ? KD_SAVE_CORRUPT : KD_SAVE_OK;
}

int CKD_PCSaveGame::Close() {
  if (m_hFile < 0) return KD_SAVE_CLOSE_FAILED;
  int result = KD_SAVE_OK;
  if (m_hReplacement >= 0) {
    // Data written: the record that marks a completed save. A save created
    // and closed without data stays unmarked.
    if (m_bDirty)
      m_oHeader.SetSignature();
    else
      m_oHeader.ClearSignature();
    int error = 0;
    std::string target = FilePath(kSaveDataFile);
    bool landed = CKD_PCMemDeviceHD::WriteHeader(m_hReplacement, &m_oHeader) == KD_SAVE_OK &&
                  KDSaveOS::Commit(m_hReplacement, FilePath(kNewFile).c_str(), target.c_str(), &error);
    if (landed) {
      KDSaveOS::Close(m_hReplacement);
      m_hReplacement = -1;
    } else {
      DropReplacement();
      result = KD_SAVE_CLOSE_FAILED;
    }
  }
  KDSaveOS::Close(m_hFile);
  m_hFile = -1;
  m_bDirty = 0;
  m_bDamaged = 0;
  m_bReadOnly = 0;
  return result;
}

void CKD_PCSaveGame::Discard() {
  DropReplacement();
  if (m_hFile >= 0) KDSaveOS::Close(m_hFile);
  m_hFile = -1;
  m_bDirty = 0;
  m_bDamaged = 0;
  m_bReadOnly = 0;
}

int CKD_PCSaveGame::Delete() {
  if (!m_bValid || !m_poDevice) return KD_SAVE_CLOSE_FAILED;
  Discard();
  // The folder this save was found in or created in.
  if (m_szFolder.empty() || CKD_PCMemDeviceHD::DeleteFolder(m_szFolder) != KD_SAVE_OK) return KD_SAVE_CLOSE_FAILED;
  std::memset(m_wszName, 0, sizeof m_wszName);
  m_szFolder.clear();
  m_uPosition = 0;
  m_bValid = 0;
  return KD_SAVE_OK;
}

int CKD_PCSaveGame::OpenByName(const char16_t* name, const char* folder) {
  if (m_hFile >= 0) Close();
  if (!name || !m_poDevice) return KD_SAVE_FAILED;
  m_bValid = 0;
  auto keepName = [this, name] {
    size_t n = 0;
    for (; n + 1 < sizeof m_wszName / sizeof m_wszName[0] && name[n]; ++n) m_wszName[n] = name[n];
    m_wszName[n] = 0;
  };
  int result;
  if (folder && *folder) {
    m_szFolder = folder;
    keepName();
    m_oHeader.Clear();
    m_oHeader.SetState(2);
    result = OpenFile(kSaveDataFile, true);
  } else {
    // Folders are named by a hash of the name; the header holds the name
    // itself, which decides. The name's own folder is asked first: saves
    // are written there, so a copy of it under another folder name (a
    // backup) is never read, and then written back, in its place.
    SKD_SaveFolderInfo record;
    SKD_SaveHeader header;
    auto holdsName = [&] { return header.GetState() == 1 && pl::u16cmp(record.name, name) == 0; };
    char part[KD_SAVE_DIR_PART_SIZE];
    bool found = false;
    if (GameName2Dir(name, part)) {
      m_poDevice->ReadSaveFolder(m_poDevice->GetSavesFolder() + part, &record, &header);
      found = holdsName();
    }
    KDSaveOS::SDirWalk* walk = nullptr;
    for (int r = found ? -1 : m_poDevice->FindFirstSave(&record, &header, &walk); r == 0;
         r = m_poDevice->FindNextSave(&record, &header, &walk)) {
      if (holdsName()) {
        found = true;
        break;
      }
    }
    CKD_PCMemDeviceHD::CloseSaveSearch(&walk);
    if (!found) return KD_SAVE_NOT_FOUND;
    m_szFolder = record.folder;
    keepName();
    m_oHeader = header;
    result = OpenFile(kSaveDataFile, true);
  }
  // A damaged save counts as found, so that it can be deleted.
  if (result == KD_SAVE_OK || result == KD_SAVE_CORRUPT) m_bValid = 1;
  return result;
}

CKD_PCSaveSettings::CKD_PCSaveSettings(CKD_PCMemDeviceHD* device) : CKD_PCSaveGame(device) { SetKind(2); }
