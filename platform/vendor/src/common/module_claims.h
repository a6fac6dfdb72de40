// One owner at a time per simulated module, as a real port has one: a module is claimed for
// the length of a download or of an engineering-mode connection. The claim is a lock on a file
// in the module's folder, so that it holds across both libraries and across processes, and it
// ends with its owner even when that owner dies. Claims on different modules never wait for
// each other.
#pragma once

#include <map>
#include <mutex>

namespace vendor_sim::detail {

class ModuleClaims {
 public:
  ModuleClaims() = default;
  ModuleClaims(const ModuleClaims&) = delete;
  ModuleClaims& operator=(const ModuleClaims&) = delete;
  ~ModuleClaims();

  // False when the module is claimed already, by this library or any other owner.
  bool TryClaim(int comNumber);
  void Release(int comNumber);

 private:
  std::mutex mutex_;
  std::map<int, int> lockFiles_;  // COM number to the descriptor that holds its lock
};

}  // namespace vendor_sim::detail
