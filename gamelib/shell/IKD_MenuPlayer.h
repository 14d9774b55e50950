// What the shell uses of the menu player: refreshing the texts of every
// loaded page after a language change.
#pragma once

class IKD_MenuPlayer {
 public:
  virtual ~IKD_MenuPlayer() = default;
  virtual void RefreshPageTexts() = 0;
};
