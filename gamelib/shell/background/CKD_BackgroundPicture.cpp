/*
 * Shows a still picture as four textured quads cut from two textures of one menu library.
 * SetPicture loads the library, textures and quads, DrawQuads draws them while the layer is
 * active, and Release gives everything back. All three hold m_oLock, so a picture cannot be freed
 * in the middle of a draw.
 */
#include "gamelib/shell/background/CKD_BackgroundPicture.h"

#include <cstdio>
#include <cstring>

#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/EngineDelete.h"

namespace {

// Every fifth element, 0, 5, 10 and 15, is the diagonal of a 4 by 4 matrix.
void Identity(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// Screen corners and texture corners of the four quads, corner order
// top-left, top-right, bottom-left, bottom-right.
const float kPositions[4][4][2] = {
    {{0, 0}, {256, 0}, {0, 256}, {256, 256}},
    {{256, 0}, {480, 0}, {256, 256}, {480, 256}},
    {{0, 256}, {256, 256}, {0, 272}, {256, 272}},
    {{255, 256}, {480, 256}, {255, 272}, {480, 272}},
};
// The second quad is 480 - 256 = 224 units wide, and 224 / 256 = 0.875 of the texture. The two
// bottom strips are 16 high, 16 / 256 = 0.0625, and lie turned by a quarter in the second texture:
// going right on screen lowers v, going down raises u.
const float kTexCoords[4][4][2] = {
    {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
    {{0, 0}, {0.875f, 0}, {0, 1}, {0.875f, 1}},
    {{0.875f, 1}, {0.875f, 0}, {0.9375f, 1}, {0.9375f, 0}},
    {{0.9375f, 1}, {0.9375f, 0.125f}, {1, 1}, {1, 0.125f}},
};
// Two triangles that share the edge from top-right to bottom-left.
const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};

}  // namespace

CKD_BackgroundPicture::CKD_BackgroundPicture() { Identity(m_afTransform); }

void CKD_BackgroundPicture::SetPicture(const char* name) {
  std::lock_guard<std::mutex> lock(m_oLock);
  if (!name || std::strcmp(name, m_szName) == 0) return;
  // The old picture goes before the new name is checked, so a name that is too long or a library
  // that fails to load leaves the layer empty.
  ReleaseLocked();
  char file[kNameSize + 8];
  if (std::strlen(name) >= kNameSize) {
    Shell::Report("CKD_BackgroundPicture::SetPicture", "picture name too long");
    return;
  }
  IKD_MenuPlayer* player = Shell::Neighbours().menuPlayer;
  std::snprintf(file, sizeof file, "%s.lib", name);
  m_iLibrary = player->LoadLibrary(file);
  if (m_iLibrary <= 0) {
    m_iLibrary = 0;
    return;
  }
  std::snprintf(m_szName, sizeof m_szName, "%s", name);
  std::snprintf(file, sizeof file, "%s_A", name);
  m_pTextureA = player->GetLibraryTexture(m_iLibrary, file);
  // The second atlas has a name of its own: the quads sample a different texture.
  std::snprintf(file, sizeof file, "%s_B", name);
  m_pTextureB = player->GetLibraryTexture(m_iLibrary, file);
  // Without both textures no quads are made and DrawQuads shows nothing; what was loaded is held
  // until the next release.
  if (!m_pTextureA || !m_pTextureB) return;
  m_poQuads = GenericLib::EngineNewArray<SKD_Quad2D>(kQuads);
  if (!m_poQuads) return;
  for (int q = 0; q < kQuads; ++q) {
    std::memcpy(m_poQuads[q].m_afPositions, kPositions[q], sizeof kPositions[q]);
    std::memcpy(m_poQuads[q].m_afTexCoords, kTexCoords[q], sizeof kTexCoords[q]);
    std::memcpy(m_poQuads[q].m_auIndices, kIndices, sizeof kIndices);
    m_poQuads[q].m_uColour = 0xFFFFFFFFu;
  }
}

void CKD_BackgroundPicture::DrawQuads() {
  std::lock_guard<std::mutex> lock(m_oLock);
  if (!m_bActive || !m_poQuads) return;
  IKD_Menu2D* menu2D = Shell::Neighbours().menu2D;
  menu2D->BeginPicture(m_afTransform);
  menu2D->BindTexture(m_pTextureA);
  for (int q = 0; q < kQuads; ++q) {
    // The first quad uses texture A, the other three texture B.
    if (q == 1) menu2D->BindTexture(m_pTextureB);
    menu2D->DrawQuad(m_poQuads[q]);
  }
  menu2D->EndPicture();
}

void CKD_BackgroundPicture::Release() {
  std::lock_guard<std::mutex> lock(m_oLock);
  ReleaseLocked();
}

// The caller must hold m_oLock. SetPicture calls this and not Release, since locking a std::mutex
// twice in one thread is undefined. The textures are given back before the library they came from.
void CKD_BackgroundPicture::ReleaseLocked() {
  if (m_poQuads) EngineDeleteArray(m_poQuads);
  m_poQuads = nullptr;
  IKD_MenuPlayer* player = Shell::Neighbours().menuPlayer;
  if (m_pTextureA) player->ReleaseTexture(m_pTextureA);
  if (m_pTextureB) player->ReleaseTexture(m_pTextureB);
  m_pTextureA = m_pTextureB = nullptr;
  if (m_iLibrary > 0) player->UnloadLibrary(m_iLibrary);
  m_iLibrary = 0;
  Identity(m_afTransform);
  m_iId = -1;
  // The name goes too, so that the same picture asked for again is loaded again.
  m_szName[0] = 0;
  m_bActive = false;
}
