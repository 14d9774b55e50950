/*
 * Keeps the race's guidance data and drives the pilots' followers. Loading the splines drops the
 * start sample, so the start line has to be set again after each load. Each update then passes
 * every piloted bike's body position to its pilot.
 */
#include "gamelib/vehicles/CKD_AIManager.h"

#include <cstring>

#include "gamelib/files/EnFile.h"
#include "gamelib/vehicles/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/CKD_Vehicle.h"

bool CKD_AIManager::LoadSplines(const char* packagePath) {
  const int n = CKD_SampledSpline::LoadPackage(packagePath, m_aSplines, kSplines, &m_oLinks);
  m_pStartSample = nullptr;
  return n > 0;
}

void CKD_AIManager::SetSplineFileName(const char* path, bool alternative) {
  m_szSplineFile[0] = '\0';
  // The limit leaves room for "_ch" and the terminator: at most 256 + 3 + 1 = 260 characters. A
  // null or longer path leaves the name empty.
  if (!path || std::strlen(path) >= kPathSize - 3) return;
  if (alternative) {
    // "_ch" before the extension, in the same folder.
    char alt[kPathSize];
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    const char* fwd = std::strrchr(path, '/');
    if (fwd > slash) slash = fwd;
    // A dot counts only after the last separator: "data/track.bin" gives "data/track_ch.bin", but
    // "data.v1/track" gives "data.v1/track_ch".
    const size_t stem = (dot && dot > slash) ? static_cast<size_t>(dot - path) : std::strlen(path);
    std::memcpy(alt, path, stem);
    std::memcpy(alt + stem, "_ch", 3);
    std::strcpy(alt + stem + 3, path + stem);
    CEnFile probe;
    if (probe.Open(alt, "rb")) {
      probe.Close();
      std::strcpy(m_szSplineFile, alt);
      return;
    }
  }
  std::strcpy(m_szSplineFile, path);
}

void CKD_AIManager::SetStartLine(const ORV::GVector3& a, const ORV::GVector3& b, bool useOrigin) {
  const ORV::GVector3 at = useOrigin ? ORV::GVector3(0.0f, 0.0f, 0.0f) : (a + b) * 0.5f;
  m_pStartSample = m_aSplines[kRacingSpline].FindNearestSample(at);
}

void CKD_AIManager::PreUpdate(float) {
  for (int i = 0; i < m_iVehicleArrayCount; ++i) {
    CKD_Vehicle& v = m_pVehicleArray[i];
    CKD_PhysicsComponent* p = v.Physics();
    if (p && v.GetPilot()) v.GetPilot()->Track(p->m_Body.m_vPosition);
  }
}
