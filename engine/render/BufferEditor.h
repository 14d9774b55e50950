// Editors of locked vertex data: a table from (usage, usage index) to the
// converters and address of that component in vertex 0, so code can read
// and write any component as integers or floats whatever its stored type.
//
// Editors come from a small process-wide pool; a vertex buffer takes one
// when it is locked and gives it back when it is unlocked.
#pragma once

#include <cstdint>

#include "engine/render/VertexFormat.h"
#include "orv/GrowableArray.h"
#include "orv/Memory.h"
#include "orv/OrvExport.h"
#include "orv/Singleton.h"
#include "orv/Thread.h"

namespace ORV {

class CVBStreamEditorManager;

class ORV_API CVBLockedDataEditor {
 public:
  struct SVBLockedData {
    VertexGetFunc get;
    VertexSetFunc set;
    uint8_t* address;  // the component in vertex 0; null for an empty entry
  };
  static constexpr unsigned kEntries = kDeclUsageCount * kDeclUsageIndexCount;

  CVBLockedDataEditor() { Clear(); }
  CVBLockedDataEditor& operator=(const CVBLockedDataEditor& other);

  // usage * 16 + usage index; the caller keeps usage below 10 and index
  // below 16.
  static unsigned UsageToIndex(unsigned usage, unsigned index) { return usage * kDeclUsageIndexCount + index; }

  // Runs the component's converter for one vertex. False (and nothing
  // done) when the editor holds no such component.
  bool Get(eDECLUSAGE usage, unsigned index, unsigned vertex, void* out) const;
  bool Set(eDECLUSAGE usage, unsigned index, unsigned vertex, const void* in) const;
  bool HasEntry(unsigned usage, unsigned index) const;

  unsigned GetVertexSize() const { return m_uVertexSize; }
  bool IsInUse() const { return m_bInUse; }

 private:
  friend class CVBStreamEditorManager;
  // Fills the table from a layout over the locked data.
  void Init(const void* data, const CGrowableArray<SVertexElement>& elements);
  void Clear();

  SVBLockedData m_aTable[kEntries];
  uint32_t m_uVertexSize;
  bool m_bInUse;
};

// The pool of editors.
class ORV_API CVBStreamEditorManager : public TSingleton<CVBStreamEditorManager> {
 public:
  static constexpr unsigned MAX_EDITORS = 20;

  CVBStreamEditorManager() {}
  ~CVBStreamEditorManager() override {}

  // The first free editor, set up for data and elements; null when all
  // are in use.
  CVBLockedDataEditor* GetEditor(const void* data, const CGrowableArray<SVertexElement>& elements);
  void ReleaseEditor(const CVBLockedDataEditor& editor);
  // How many editors are taken (for tests and diagnostics).
  unsigned GetEditorsInUse() const;

 private:
  GMem m_gmem;  // keeps the allocator alive for the pool's lifetime
  mutable CMutex m_oLock;
  CVBLockedDataEditor m_aEditors[MAX_EDITORS];
};

// GetEditor of the pool; EndBufferEditing gives a non-null editor back.
ORV_API CVBLockedDataEditor* BeginBufferEditing(void* data, const CGrowableArray<SVertexElement>& elements);
ORV_API void EndBufferEditing(const CVBLockedDataEditor* editor);

}  // namespace ORV
