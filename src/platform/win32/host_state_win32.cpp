#include "platform/host_state.h"

namespace qv::platform {

void ResetHostStateForTesting() {
    // Every call of this backend asks the system afresh: nothing to forget.
}

}  // namespace qv::platform
