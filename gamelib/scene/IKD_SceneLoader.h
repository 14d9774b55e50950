// IKD_SceneLoader: how the race resource helper reads model, texture and
// effect files. The archive loader reads the engine's scene archives
// through the game's file system on the engine's render device; tests put
// a recording loader in its place.
#pragma once

namespace ORV {
class CTextureManager;
class CWorld;
class EffectWrapper;
}  // namespace ORV

class IKD_SceneLoader {
 public:
  virtual ~IKD_SceneLoader() = default;
  // A world holding one reference for the caller and the archive memory
  // that must outlive it (null when the file streamed); false, with both
  // null, when the file does not load.
  virtual bool LoadWorld(const char* path, ORV::CWorld** world, void** archive) = 0;
  // Adds the file's textures to the manager (one reference each).
  virtual bool LoadTextures(const char* path, ORV::CTextureManager* textures, void** archive) = 0;
  // An effect with one reference, or null.
  virtual ORV::EffectWrapper* LoadEffect(const char* name) = 0;
};
