/*
 * Sets SIGXFSZ to be ignored on systems that define it.
 */
#include "platform/Process.h"

#include <csignal>

namespace platform {

void IgnoreFileSizeLimitSignal() {
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace platform
