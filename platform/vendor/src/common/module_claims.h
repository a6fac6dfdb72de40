// One call at a time per simulated module: a module is claimed for the length of a download
// or of an engineering-mode connection. Claims on different modules never wait for each other.
#pragma once

#include <mutex>
#include <set>

namespace vendor_sim::detail {

class ModuleClaims {
 public:
  // False when the module is claimed already.
  bool TryClaim(int comNumber) {
    std::lock_guard lock(mutex_);
    return claimed_.insert(comNumber).second;
  }
  void Release(int comNumber) {
    std::lock_guard lock(mutex_);
    claimed_.erase(comNumber);
  }

 private:
  std::mutex mutex_;
  std::set<int> claimed_;
};

}  // namespace vendor_sim::detail
