// OnlineSvc::IOLS_Task: a unit of work the online-service worker thread
// runs on each pass while there is work (statistics reads and reports,
// arbitration, voice). Update answers 0 while the task goes on.
#pragma once

namespace OnlineSvc {

class IOLS_Task {
 public:
  virtual ~IOLS_Task() = default;
  virtual int Update() = 0;
};

}  // namespace OnlineSvc
