// CKD_PreloadedResourceInfoArray: what a preloader preloaded of one kind of
// resource: an array of elements (one or three 32-bit words each) with the
// routine that loads an item into its element and the one that releases it.
#pragma once

#include <cstdint>

class CKD_PreloadedResourceInfoArray {
 public:
  using PFN_Release = void (*)(uint32_t* element);
  using PFN_Load = void (*)(const char16_t* value, int index, uint32_t* element);

  CKD_PreloadedResourceInfoArray(uint32_t wordsPerElement, PFN_Load load, PFN_Release release)
      : m_uWords(wordsPerElement), m_pfnRelease(release), m_pfnLoad(load) {}
  ~CKD_PreloadedResourceInfoArray();
  CKD_PreloadedResourceInfoArray(const CKD_PreloadedResourceInfoArray&) = delete;
  CKD_PreloadedResourceInfoArray& operator=(const CKD_PreloadedResourceInfoArray&) = delete;

  // count zero-filled elements. A filled array is released first (reported:
  // it should have been cleared). False when the memory is refused.
  bool Init(uint32_t count);
  // Releases every element, from the first, and frees the array.
  void Cleanup();
  void Load(const char16_t* value, int index);
  // Element i; null (reported) outside the array.
  uint32_t* operator[](uint32_t index);

  uint32_t GetCount() const { return m_uCount; }
  bool IsEmpty() const { return !m_pElements; }

 private:
  uint32_t* m_pElements = nullptr;
  uint32_t m_uCount = 0;
  uint32_t m_uWords;
  PFN_Release m_pfnRelease;
  PFN_Load m_pfnLoad;
};
