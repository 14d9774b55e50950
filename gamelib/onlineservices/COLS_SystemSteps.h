// The worker-side steps of COLS_System: the login, logout, refresh and NAT
// cookie tasks, hosting with its query-reporting callbacks, presence and
// competition processing, the usage report, and the teardown of the
// service modules. Called by the worker (and by destruction).
#pragma once
#include <cstdint>

namespace OnlineSvc {

class COLS_System;

struct COLS_SystemData;

struct COLS_SystemSteps {
  static COLS_SystemData& Data(COLS_System& sys);
  static void ProcessModules(COLS_System& sys);
  static void UsageReport(COLS_System& sys);
  static void Hosting(COLS_System& sys);
  static void Login(COLS_System& sys);
  static void Browse(COLS_System& sys);
  static void NatCookie(COLS_System& sys);
  static void Logout(COLS_System& sys);
  // After the work loop: query reporting shut down when hosting was on.
  static void EndHosting(COLS_System& sys);
  static void DestroyModules(COLS_System& sys);
  static void QueuePresenceStatus(COLS_System& sys, int32_t status, const char* statusText, const char* locationText);
  static bool HasWork(const COLS_System& sys);
  static bool Aborted(const COLS_System& sys);
  static bool LogoutRequested(const COLS_System& sys);
};

}  // namespace OnlineSvc
