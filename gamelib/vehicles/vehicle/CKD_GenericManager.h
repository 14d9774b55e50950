// CKD_GenericManager: the common base of the race managers (obstacles,
// graphics): the race's vehicle list as the vehicle manager sets it, in one
// step, when it sets up its vehicles. The vehicles are not owned.
#pragma once

#include <cstdint>

class IKD_RaceVehicle;

class CKD_GenericManager {
 public:
  CKD_GenericManager() = default;
  virtual ~CKD_GenericManager() = default;
  CKD_GenericManager(const CKD_GenericManager&) = delete;
  CKD_GenericManager& operator=(const CKD_GenericManager&) = delete;

  // numVehicles race vehicles, numEntries entries of the array (equal, or
  // more in the paired mode of the vehicle manager).
  void SetVehicles(int32_t numVehicles, int32_t numEntries, IKD_RaceVehicle* const* vehicles) {
    m_iNumVehicles = numVehicles;
    m_iNumEntries = numEntries;
    m_ppVehicles = vehicles;
  }
  IKD_RaceVehicle* GetVehicle(int index) const {
    return (m_ppVehicles && index >= 0 && index < m_iNumEntries) ? m_ppVehicles[index] : nullptr;
  }

  int32_t m_iNumVehicles = 0;
  int32_t m_iNumEntries = 0;
  IKD_RaceVehicle* const* m_ppVehicles = nullptr;
};
