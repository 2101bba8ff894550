// The host's secure random source.
#include <sys/random.h>

#include <cerrno>

#include "platform/machine/errno_status.h"
#include "platform/machine/random.h"

namespace plat {
namespace {

// Fills a buffer from the kernel's getrandom source, which Open installs as a machine's random
// service when no test service is given.
class HostRandom final : public Random {
 public:
  Status Fill(void* buffer, std::size_t n) override {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // getrandom may return fewer bytes than asked, so each call asks only for the n - done bytes
    // still missing. An n of zero returns Ok without any call.
    while (done < n) {
      ssize_t got = ::getrandom(out + done, n - done, 0);
      if (got < 0) {
        // An interrupted call is retried. Any other errno ends the fill with a status, and the
        // bytes already written stay in the buffer.
        if (errno == EINTR) {
          continue;
        }
        return StatusFromErrno(errno, "random", "getrandom");
      }
      done += static_cast<std::size_t>(got);
    }
    return Status::Ok();
  }
};

}  // namespace

std::unique_ptr<Random> NewHostRandom() { return std::make_unique<HostRandom>(); }

}  // namespace plat
