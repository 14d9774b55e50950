// Small look-ups and edits the front-end scenes share: objects, textures,
// animators and animations of a world by the 64-bit hash of their names
// (letter case ignored), showing and hiding whole trees, and the numbered
// names of riders and teams. Textures go onto materials by the render
// library's rule (gamelib/renderlib/MaterialTextures.h).
#pragma once

#include <cstdint>
#include <string>

namespace ORV {
class CAnimation;
class CAnimator;
class CObject3d;
class CObjects3dManager;
class CWorld;
class ITexture;
}  // namespace ORV
namespace GCharacter3D {
class Character3D;
}

namespace SceneLook {

ORV::CObject3d* FindObject(const ORV::CWorld* world, const char* name);
const ORV::ITexture* FindTexture(const ORV::CWorld* world, const std::string& name);
ORV::CAnimator* FindAnimatorById(const ORV::CWorld* world, uint64_t hash);
ORV::CAnimation* FindAnimationById(const ORV::CWorld* world, uint64_t hash);
ORV::CAnimator* FirstAnimator(const ORV::CWorld* world);

void ShowObjectTree(ORV::CObject3d* root);
void HideObjectTree(ORV::CObject3d* root);
void SetAllHidden(const ORV::CObjects3dManager& objects, bool hidden);
// Every node of the figure with its parts (a scene file's objects load
// hidden, children too).
void ShowCharacter(const GCharacter3D::Character3D& character);

// The name with the number in at least two digits, an underscore between
// when asked: ("Suit", 7, no) Suit07, ("Box", 7, yes) Box_07, ("Box", 12,
// yes) Box_12. The number is taken as unsigned, so a negative one is
// written in full without a leading zero.
std::string AppendTwoDigitNumber(const std::string& name, int32_t number, bool underscore);

}  // namespace SceneLook
