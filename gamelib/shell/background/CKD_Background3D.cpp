/*
 * Hides the in-race layouts while the layer is active and, on release, shows them again and puts
 * the shared byte back.
 */
#include "gamelib/shell/background/CKD_Background3D.h"

#include "gamelib/shell/adapters/ShellNeighbours.h"

uint8_t CKD_Background3D::s_uSharedByte = 0;

void CKD_Background3D::Activate(CKD_BackgroundMng* owner) {
  // Lowered once however often the layer is activated.
  if (!m_bActive) {
    // Saved at the first activation only: a repeated one would replace the value that Release has
    // to give back.
    m_uSavedByte = s_uSharedByte;
    Shell::Neighbours().menuScreens->EnableLayoutDraw(false);
  }
  m_bActive = true;
  m_poOwner = owner;
  m_iMode = 1;
}

void CKD_Background3D::Release() {
  if (m_bActive) {
    Shell::Neighbours().menuScreens->EnableLayoutDraw(true);
    s_uSharedByte = m_uSavedByte;
    m_bActive = false;
    m_iMode = 0;
    Shell::Neighbours().menuPlayer->SetItemUpdateFlag();
  }
}
