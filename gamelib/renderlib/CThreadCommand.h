// RenderLib::CThreadCommand: one change the game thread hands to the render
// side. A command is built with GMemNew, pushed on its owner's command
// thread (CRenderLibThread) and from then on belongs to that thread, which
// runs Execute at the engine's synchronisation point and destroys it. A
// command holds a reference on every counted object it names and drops
// them in its destructor.
#pragma once

namespace RenderLib {

class CThreadCommand {
 public:
  virtual ~CThreadCommand() = default;
  virtual void Execute() = 0;
};

}  // namespace RenderLib
