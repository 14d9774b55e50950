// SKD_DrawOrderList: the order in which the graphics manager updates the
// bikes in a frame, nearest first. A fixed table of 28 nodes, rebuilt every
// frame without allocating: the focused bike heads the list, the others
// follow by ascending camera key (equal keys in insertion order); an
// insertion past the 28th is refused, and that bike is not updated.
#pragma once

#include <cstdint>

class CKD_GraphicsComponent;

class SKD_DrawOrderList {
 public:
  static constexpr int32_t kNodes = 28;

  // Empties the list; focus (may be null) will head it whatever its key.
  void Reset(CKD_GraphicsComponent* focus);
  // False when the table is full.
  bool Insert(CKD_GraphicsComponent* component, float key);

  int32_t GetCount() const { return m_iCount; }
  CKD_GraphicsComponent* GetFocus() const { return m_pFocus; }
  // Walk from the head: First, then Next until -1.
  int32_t First() const { return m_iHead; }
  int32_t Next(int32_t node) const { return m_aNodes[node].next; }
  CKD_GraphicsComponent* Component(int32_t node) const { return m_aNodes[node].component; }
  float Key(int32_t node) const { return m_aNodes[node].key; }

 private:
  struct SNode {
    float key;
    CKD_GraphicsComponent* component;
    int32_t next;
    int32_t previous;
  };
  SNode m_aNodes[kNodes] = {};
  int32_t m_iHead = -1;
  int32_t m_iCount = 0;
  CKD_GraphicsComponent* m_pFocus = nullptr;
};
