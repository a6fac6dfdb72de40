#include "module_claims.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "sim_folder.h"

namespace vendor_sim::detail {

namespace {
constexpr char kClaimFile[] = "Claim.lock";
}

ModuleClaims::~ModuleClaims() {
  for (const auto& [comNumber, fd] : lockFiles_) ::close(fd);
}

bool ModuleClaims::TryClaim(int comNumber) {
  std::lock_guard lock(mutex_);
  if (lockFiles_.count(comNumber) != 0) return false;
  const std::string path = (ModuleFolder(comNumber) / kClaimFile).string();
  // Each claim opens the file anew: flock locks of separate opens exclude each other even
  // within one process, which is what keeps the two libraries apart.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lockFiles_[comNumber] = fd;
  return true;
}

void ModuleClaims::Release(int comNumber) {
  std::lock_guard lock(mutex_);
  const auto claim = lockFiles_.find(comNumber);
  if (claim == lockFiles_.end()) return;
  ::close(claim->second);
  lockFiles_.erase(claim);
}

}  // namespace vendor_sim::detail
