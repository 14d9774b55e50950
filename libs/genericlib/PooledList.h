// Fixed-capacity pools of doubly linked lists. A pool is made once with H
// list records and N nodes and never grows: every list of the pool draws
// its nodes from the one free-node list, so a full pool is a hard limit
// (the caller reports it), never a reason to touch the heap. Listener lists
// of IObject and the state machine's child and transition lists live here.
//
// A list keeps a cursor for iteration (Begin / Current / Next). Removing
// the node under the cursor moves the cursor on.
#pragma once

#include <cstdint>

#include "libs/genericlib/EngineDelete.h"

template <class T>
struct SKD_ListPool;

template <class T>
struct SKD_ListNode {
  T m_oPayload;
  SKD_ListNode* m_poPrev;
  SKD_ListNode* m_poNext;
};

template <class T>
struct SKD_PooledList {
  using Node = SKD_ListNode<T>;

  uint32_t m_uCount;
  uint32_t m_uPosition;  // index of the cursor
  Node* m_poFirst;
  Node* m_poLast;
  Node* m_poCursor;
  SKD_ListPool<T>* m_poPool;

  // Appends value; null when the pool has no free node.
  T* PushBack(const T& value);
  // Cursor to the first node (position 0); null for an empty list.
  T* Begin() {
    m_poCursor = m_poFirst;
    m_uPosition = 0;
    return m_poCursor ? &m_poCursor->m_oPayload : nullptr;
  }
  T* Current() const { return m_poCursor ? &m_poCursor->m_oPayload : nullptr; }
  // Advances the cursor; null at the end, where the cursor stays on the last node.
  T* Next() {
    if (!m_poCursor || !m_poCursor->m_poNext) return nullptr;
    m_poCursor = m_poCursor->m_poNext;
    ++m_uPosition;
    return &m_poCursor->m_oPayload;
  }
  // First node holding value (payloads compared with ==).
  Node* Find(const T& value) const {
    for (Node* n = m_poFirst; n; n = n->m_poNext)
      if (n->m_oPayload == value) return n;
    return nullptr;
  }
  // Removes the first node holding value; false when absent.
  bool Remove(const T& value) {
    Node* n = Find(value);
    if (!n) return false;
    RemoveNode(n);
    return true;
  }
  // Gives node back to the pool's free-node list.
  void RemoveNode(Node* node);
  // Gives every node back to the pool.
  void RemoveAll() {
    while (m_poFirst) RemoveNode(m_poFirst);
  }

  // Links that do not return anything to a pool (the free-node list uses them).
  void LinkBack(Node* node) {
    node->m_poNext = nullptr;
    node->m_poPrev = m_poLast;
    if (m_poLast)
      m_poLast->m_poNext = node;
    else
      m_poFirst = node;
    m_poLast = node;
    ++m_uCount;
  }
  void Unlink(Node* node) {
    if (m_poCursor == node) {
      // The cursor moves on to the node that followed; its index stays.
      m_poCursor = node->m_poNext;
      if (!m_poCursor && node->m_poPrev) {
        m_poCursor = node->m_poPrev;
        if (m_uPosition) --m_uPosition;
      }
    } else if (m_poCursor && m_uPosition) {
      // A node before the cursor leaves: the cursor's index drops by one.
      for (Node* n = node->m_poNext; n; n = n->m_poNext)
        if (n == m_poCursor) {
          --m_uPosition;
          break;
        }
    }
    if (node->m_poPrev)
      node->m_poPrev->m_poNext = node->m_poNext;
    else
      m_poFirst = node->m_poNext;
    if (node->m_poNext)
      node->m_poNext->m_poPrev = node->m_poPrev;
    else
      m_poLast = node->m_poPrev;
    node->m_poPrev = node->m_poNext = nullptr;
    --m_uCount;
    if (!m_uCount) {
      m_poCursor = nullptr;
      m_uPosition = 0;
    }
  }
};

template <class T>
struct SKD_ListPool {
  using Node = SKD_ListNode<T>;

  uint32_t m_uNodeCapacity;
  uint32_t m_uListCapacity;
  uint32_t m_uListsInUse;
  SKD_PooledList<T>* m_paLists;  // H records, 32-byte aligned array block
  Node* m_paNodes;               // N nodes, 32-byte aligned array block
  SKD_PooledList<T> m_oFreeNodes;
  uint8_t* m_pbUsed;             // one flag per list record

  // Takes both arrays from the engine allocator; false when it refuses (the
  // pool then stays empty and every request of it fails).
  bool Create(uint32_t listCapacity, uint32_t nodeCapacity) {
    Destroy();
    m_paLists = GenericLib::EngineNewArray<SKD_PooledList<T>>(listCapacity);
    m_paNodes = GenericLib::EngineNewArray<Node>(nodeCapacity);
    m_pbUsed = GenericLib::EngineNewArray<uint8_t>(listCapacity);
    if (!m_paLists || !m_paNodes || !m_pbUsed) {
      Destroy();
      return false;
    }
    m_uListCapacity = listCapacity;
    m_uNodeCapacity = nodeCapacity;
    m_oFreeNodes.m_poPool = this;
    for (uint32_t i = 0; i < nodeCapacity; ++i) m_oFreeNodes.LinkBack(&m_paNodes[i]);
    return true;
  }
  // Gives the arrays back. Lists still held become unusable: freeing them
  // afterwards answers false.
  void Destroy() {
    EngineDeleteArray(m_paLists);
    EngineDeleteArray(m_paNodes);
    EngineDeleteArray(m_pbUsed);
    m_paLists = nullptr;
    m_paNodes = nullptr;
    m_pbUsed = nullptr;
    m_uListCapacity = m_uNodeCapacity = m_uListsInUse = 0;
    m_oFreeNodes = SKD_PooledList<T>{};
  }
  uint32_t FreeNodeCount() const { return m_oFreeNodes.m_uCount; }
  bool Owns(const SKD_PooledList<T>* list) const {
    return m_paLists && list >= m_paLists && list < m_paLists + m_uListCapacity;
  }
};

template <class T>
T* SKD_PooledList<T>::PushBack(const T& value) {
  SKD_PooledList<T>& free = m_poPool->m_oFreeNodes;
  Node* node = free.m_poFirst;
  if (!node) return nullptr;
  free.Unlink(node);
  LinkBack(node);
  node->m_oPayload = value;
  return &node->m_oPayload;
}

template <class T>
void SKD_PooledList<T>::RemoveNode(Node* node) {
  Unlink(node);
  node->m_oPayload = T{};
  m_poPool->m_oFreeNodes.LinkBack(node);
}

// The first free list record (lowest index first); null when all are in use.
template <class T>
SKD_PooledList<T>* AllocPooledList(SKD_ListPool<T>* pool) {
  if (!pool || !pool->m_paLists || pool->m_uListsInUse >= pool->m_uListCapacity) return nullptr;
  for (uint32_t i = 0; i < pool->m_uListCapacity; ++i) {
    if (pool->m_pbUsed[i]) continue;
    pool->m_pbUsed[i] = 1;
    ++pool->m_uListsInUse;
    SKD_PooledList<T>* list = &pool->m_paLists[i];
    *list = SKD_PooledList<T>{};
    list->m_poPool = pool;
    return list;
  }
  return nullptr;
}

// Returns every node of list to the pool and the record with them; false
// when the record is not one of the pool's records in use.
template <class T>
bool FreePooledList(SKD_ListPool<T>* pool, SKD_PooledList<T>* list) {
  if (!pool || !list || !pool->m_uListsInUse || !pool->Owns(list)) return false;
  const size_t index = static_cast<size_t>(list - pool->m_paLists);
  if (!pool->m_pbUsed[index]) return false;
  list->RemoveAll();
  pool->m_pbUsed[index] = 0;
  --pool->m_uListsInUse;
  return true;
}
