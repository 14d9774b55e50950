// ZTK_TableRow: one row clip of a table with its normal and, optionally,
// highlighted object set. State 0 shows the normal set, 5 the highlighted
// one, 1 hides both (no model row behind the clip); other states are kept
// and change nothing.
#pragma once

#include "gamelib/menus/toolkit/ZTK_AbstractObjectSet.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateObject.h"

// A set whose items are a slice of its table's arrays; its clip's
// navigable flag follows the table's rows.
class ZTK_TableObjectSet : public ZTK_AbstractObjectSet {};

class ZTK_TableRow : public CKD_ZOMultiStateObject {
 public:
  enum : int32_t { kShowNormal = 0, kNoRow = 1, kShowHighlight = 5 };

  void SetState(int32_t state) override;
  int32_t GetState() override { return m_iState; }

  ZTK_TableObjectSet& Normal() { return m_oNormal; }
  ZTK_TableObjectSet& Highlighted() { return m_oHighlighted; }
  ZTK_TableObjectSet& Current() { return m_iState == kShowHighlight ? m_oHighlighted : m_oNormal; }
  void SetHasHighlight(bool has) { m_bHasHighlight = has; }
  bool HasHighlight() const { return m_bHasHighlight; }

 private:
  bool m_bHasHighlight = false;
  int32_t m_iState = kShowNormal;
  ZTK_TableObjectSet m_oHighlighted;
  ZTK_TableObjectSet m_oNormal;
};
