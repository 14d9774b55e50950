/*
 * Keeps all elements in one flat block of words and hands out pointers into it. Init sizes the
 * block, Load passes one slot to the load callback, and Cleanup passes each slot to the release
 * callback before freeing. A null block means empty, so Init comes before Load.
 */
#include "gamelib/shell/flow/CKD_PreloadedResourceInfoArray.h"

#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/EngineDelete.h"

CKD_PreloadedResourceInfoArray::~CKD_PreloadedResourceInfoArray() { Cleanup(); }

bool CKD_PreloadedResourceInfoArray::Init(uint32_t count) {
  if (m_pElements) {
    Shell::Report("CKD_PreloadedResourceInfoArray::Init", "Clear the array before initializing it!");
    Cleanup();
  }
  // Succeeds without a block, so indexing afterwards is still reported as not initialized.
  if (count == 0) return true;
  m_pElements = GenericLib::EngineNewArray<uint32_t>(static_cast<size_t>(count) * m_uWords);
  if (!m_pElements) {
    Shell::Report("CKD_PreloadedResourceInfoArray::Init", "no memory for %u elements", count);
    return false;
  }
  m_uCount = count;
  return true;
}

void CKD_PreloadedResourceInfoArray::Cleanup() {
  if (!m_pfnRelease) Shell::Report("CKD_PreloadedResourceInfoArray::Cleanup", "Cleanup callback is NULL!");
  if (!m_pElements) return;
  // Slots never loaded are released too, so the callback must accept a zero element.
  if (m_pfnRelease)
    for (uint32_t i = 0; i < m_uCount; ++i) m_pfnRelease(m_pElements + static_cast<size_t>(i) * m_uWords);
  m_uCount = 0;
  EngineDeleteArray(m_pElements);
  m_pElements = nullptr;
}

void CKD_PreloadedResourceInfoArray::Load(const char16_t* value, int index) {
  // A negative index wraps to a huge unsigned value and fails the range check.
  uint32_t* element = (*this)[static_cast<uint32_t>(index)];
  if (element && m_pfnLoad) m_pfnLoad(value, index, element);
}

uint32_t* CKD_PreloadedResourceInfoArray::operator[](uint32_t index) {
  if (!m_pElements) {
    Shell::Report("CKD_PreloadedResourceInfoArray::operator[]", "Internal array not initialized !");
    return nullptr;
  }
  if (index >= m_uCount) {
    Shell::Report("CKD_PreloadedResourceInfoArray::operator[]", "Indexing invalid array item.");
    return nullptr;
  }
  // With three words per element, index 2 starts at word 6.
  return m_pElements + static_cast<size_t>(index) * m_uWords;
}
