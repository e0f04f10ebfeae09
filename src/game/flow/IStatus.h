// The three moments of a state: entered, executed once per frame while current, left.
#pragma once

namespace game {

class IStatus {
  public:
    virtual ~IStatus() = default;
    virtual void OnCreate() = 0;
    virtual void OnExecute() = 0;
    virtual void OnExit() = 0;
};

}  // namespace game
