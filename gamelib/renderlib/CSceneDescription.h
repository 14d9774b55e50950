// CSceneDescription: the list of data files that make up a scene (a track's
// environment, collision map, splines, starting grid, camera file, scene
// archive, after-effect flow and render pipeline), read from a ".scn" text
// ini file whose [SceneDatabase] section holds one "key = path" line per
// file. The owner registers the file types it wants (key, extension,
// section); Load resolves each present key's path: absolute as written,
// "[GamePath]\..." under the game folder, anything else relative to the
// description's own folder ("..\" and ".\" steps taken). The writer of
// the text is WriteSceneDescription.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CSceneDescription {
 public:
  enum { kPathSize = 260, kKeySize = 16, kExtensionSize = 8, kMaxTypes = 32 };
  enum ESection { SECTION_SCENE_DATABASE = 0, SECTION_GAME_CUSTOM = 1 };

  CSceneDescription() { Clear(); }
  void Clear();
  void Reset() { m_uCount = 0; }

  // Appends a file type (key cut to 15 characters, extension to 7); false
  // when the table is full.
  bool AddFileType(const char* key, const char* extension, int section = SECTION_SCENE_DATABASE);
  // Reads a ".scn" file; false for an empty path, another extension or a
  // file that does not open. Missing keys leave empty paths.
  bool Load(const char* path);
  // The resolved path of a key ("" when the key is unknown or absent).
  const char* GetFile(const char* key) const;
  const char* FindFile(uint64_t hash) const;
  // Resolves a value into dest (size bytes, always terminated); false when
  // the result does not fit (what fits is kept for absolute and game-path
  // forms, nothing for relative ones).
  bool ResolvePath(char* dest, const char* source, size_t size) const;

  void SetGamePath(const char* path);
  const char* GetDescriptionPath() const { return m_szPath; }
  uint32_t GetTypeCount() const { return m_uCount; }

 private:
  struct FileType {
    uint64_t hash = 0;
    int32_t section = 0;
    char key[kKeySize] = {};
    char path[kPathSize] = {};
    char extension[kExtensionSize] = {};
  };
  uint32_t m_uCount = 0;
  FileType m_aTypes[kMaxTypes];
  char m_szPath[kPathSize + 1] = {};
  char m_szGamePath[kPathSize] = {};
};

// The text of a ".scn" file: the [SceneDatabase] section with the pairs.
std::string WriteSceneDescription(const std::vector<std::pair<std::string, std::string>>& entries);
