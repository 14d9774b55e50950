// What a pak file of the RAM drive knows of its children: their table, and
// while the pak loads, which child the next bytes of its contents fill.
#pragma once

#include <cstdint>

class CKD_RamDriveFile;

class CKD_RamDriveDataPak {
 public:
  CKD_RamDriveDataPak() : m_ppChildren(nullptr), m_iChildren(0), m_iFilling(0), m_uFilled(0) {}
  ~CKD_RamDriveDataPak();
  CKD_RamDriveDataPak(const CKD_RamDriveDataPak&) = delete;
  CKD_RamDriveDataPak& operator=(const CKD_RamDriveDataPak&) = delete;

  // Sizes the table (all slots empty); false when memory is short.
  bool SetChildCount(int32_t count);
  int32_t GetChildCount() const { return m_iChildren; }
  CKD_RamDriveFile* GetChild(int32_t index) const;
  void SetChild(int32_t index, CKD_RamDriveFile* child);
  // Empties every slot that holds the child.
  void RemoveChild(const CKD_RamDriveFile* child);

  // Copies contents bytes into the children in table order, each from
  // where the last call stopped; answers the bytes used (fewer than n only
  // when the last child is full).
  uint32_t FillChildData(const uint8_t* bytes, uint32_t n);
  // The part of the current child still to fill (null with room 0 when all
  // are full), so that contents can be read straight into it; Advance counts
  // what was put there.
  uint8_t* GetFillWindow(uint32_t* room);
  void Advance(uint32_t n);
  // True once every child is full.
  bool IsFilled();

 private:
  CKD_RamDriveFile** m_ppChildren;
  int32_t m_iChildren;
  int32_t m_iFilling;  // child being filled
  uint32_t m_uFilled;  // bytes already in it
};
