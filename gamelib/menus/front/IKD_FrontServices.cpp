/*
 * Keeps one shared pointer to the installed services, which it does not own, and substitutes a
 * static do-nothing set while that is null.
 */
#include "gamelib/menus/front/IKD_FrontServices.h"

namespace {

IKD_FrontServices g_oNoFrontServices;
IKD_FrontServices* g_poFrontServices = nullptr;

}  // namespace

IKD_FrontServices& FrontServices() { return g_poFrontServices ? *g_poFrontServices : g_oNoFrontServices; }

IKD_FrontServices* SetFrontServices(IKD_FrontServices* services) {
  IKD_FrontServices* previous = g_poFrontServices;
  g_poFrontServices = services;
  return previous;
}
