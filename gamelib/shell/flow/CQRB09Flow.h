// The game flow of the running game with its root graph: the boot states,
// the save-space check, the legal notice, the two splashes and the intro,
// the first loading screen into the main-menu group, the race cycle and
// the online menu, all inside the resource states that keep fonts, the
// dialog movie and the menu pages loaded while the flow runs beneath them;
// and the two global states, the quit dialog ("QGE" while quitting is
// allowed) and the way back to the main menu after a profile change
// ("GLB_GO2MAIN"). The graph is two tables read by one builder.
#pragma once

#include <cstddef>
#include <vector>

#include "gamelib/shell/flow/CGDController.h"

namespace ORV {

class CQRB09Flow : public CGDController {
 public:
  ~CQRB09Flow() override;
  // Builds the root graph and, through the group builders, everything
  // beneath it; a second call builds nothing.
  void BuildStateGraph() override;
  // The states the builder made itself, group wrappers aside.
  size_t GetStateCount() const { return m_oStates.size(); }

 private:
  std::vector<CFSMState*> m_oStates;
};

}  // namespace ORV
