// CKD_BiList: an intrusive doubly linked list. Elements derive from
// CKD_BiListElement and carry their own links, so linking allocates
// nothing. The list owns its elements: destroying it destroys each one and
// frees it through the engine allocator, so elements must come from
// EngineNew.
#pragma once

#include <cstdint>

class CKD_BiList;

class CKD_BiListElement {
 public:
  CKD_BiListElement() = default;
  virtual ~CKD_BiListElement() = default;
  CKD_BiListElement(const CKD_BiListElement&) = delete;
  CKD_BiListElement& operator=(const CKD_BiListElement&) = delete;

  CKD_BiListElement* GetNext() const { return m_poNext; }
  CKD_BiListElement* GetPrev() const { return m_poPrev; }
  CKD_BiList* GetList() const { return m_poList; }

 private:
  friend class CKD_BiList;
  CKD_BiListElement* m_poNext = nullptr;
  CKD_BiListElement* m_poPrev = nullptr;
  CKD_BiList* m_poList = nullptr;
};

class CKD_BiList {
 public:
  CKD_BiList() = default;
  virtual ~CKD_BiList();
  CKD_BiList(const CKD_BiList&) = delete;
  CKD_BiList& operator=(const CKD_BiList&) = delete;

  // Push at the front / at the back. An element still in a list (this one
  // or another) is taken out of it first.
  void PushFront(CKD_BiListElement* element);
  void PushBack(CKD_BiListElement* element);
  // Unlinks element (reported when null or not in this list); the caller
  // owns it afterwards. False when nothing was removed.
  bool RemoveElement(CKD_BiListElement* element);
  void MoveToFront(CKD_BiListElement* element);
  void MoveToBack(CKD_BiListElement* element);
  // Destroys and frees every element, first to last.
  void DeleteAll();

  int32_t GetCount() const { return m_iCount; }
  CKD_BiListElement* GetFirst() const { return m_poFirst; }
  CKD_BiListElement* GetLast() const { return m_poLast; }

 private:
  int32_t m_iCount = 0;
  CKD_BiListElement* m_poFirst = nullptr;
  CKD_BiListElement* m_poLast = nullptr;
};
