/*
 * Hands out one tool interface, built on the first request.
 */
#include "gamelib/shell/app/CGameToolInterface.h"

CGameToolInterface* CGameToolInterface::Instance() {
  static CGameToolInterface s_oInterface;
  return &s_oInterface;
}
