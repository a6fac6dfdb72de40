// Worker threads of the class library. A thread is created suspended and started with
// Resume. Waiting for it on the GUI thread (WaitFor, or deleting a running thread) serves the
// calls that other threads send to the windows, and nothing else.
#pragma once

#include <atomic>
#include <cstdint>

#include "System.h"

// A thread that could not be created.
class EThread : public Exception {
 public:
  using Exception::Exception;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class TThread : public TObject {
 public:
  // Only suspended creation is offered: a thread started inside the constructor could run
  // Execute before the derived object exists.
  // Throws EThread when the system cannot create the thread.
  explicit TThread(bool createSuspended);
  // Waits for a running thread (see EndRun).
  ~TThread() override;
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Resume();
  bool Suspended() const { return suspended_; }
  TThreadPriority Priority() const { return priority_; }
  void SetPriority(TThreadPriority priority);
  // Asks Execute to stop; Execute decides whether it looks at Terminated.
  void Terminate() { terminated_ = true; }
  // Waits for the end of the run and returns its exit code, the value of ReturnValue.
  unsigned WaitFor();

  // Tests: while set, creating a thread fails as when the system has none to spare.
  static void SetCreationFailsForTest(bool fails);

 protected:
  // The run, on the thread. An exception that escapes it ends the run with ReturnValue.
  virtual void Execute() = 0;
  bool Terminated() const { return terminated_; }
  int ReturnValue() const { return returnValue_; }
  void SetReturnValue(int value) { returnValue_ = value; }
  // What deleting the thread does: a running thread is asked to terminate and waited for;
  // a thread that was never started ends without running Execute. A class derived from
  // TThread calls this first in its destructor, since Execute may still run on the derived
  // object until then.
  void EndRun();

 private:
  static std::uint32_t Run(void* self);
  void Wait();

  void* handle_ = nullptr;
  bool suspended_ = true;
  bool ended_ = false;  // EndRun has waited
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> terminated_{false};
  TThreadPriority priority_ = tpNormal;
  int returnValue_ = 0;
};
