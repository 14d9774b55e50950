// The tool interface the game module hands out when asked for
// "gettoolinterface": a hook for editing tools that this game gives nothing
// to. Its first operation answers false, its second does nothing; one
// object serves the whole module.
#pragma once

class IGameToolInterface {
 public:
  virtual ~IGameToolInterface() = default;
  virtual bool Query(void* first, void* second) = 0;
  virtual void Notify(void* argument) = 0;
};

class CGameToolInterface : public IGameToolInterface {
 public:
  static CGameToolInterface* Instance();
  bool Query(void*, void*) override { return false; }
  void Notify(void*) override {}
};
