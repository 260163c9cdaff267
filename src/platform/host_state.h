// What a backend keeps of its host between calls. The posix backend reads
// its drive table and its registry file when first asked and again when
// they change; the win32 backend keeps nothing and asks the system each
// time.
#pragma once

namespace qv::platform {

// Forgets whatever the backend has kept, so that a test that has just
// staged a host through the environment (QV_DRIVES, QV_REGISTRY,
// QV_PROGRAMDATA, QV_PIPE_DIR, QV_LOCALE) is read afresh by the next call.
// Only tests call it.
void ResetHostStateForTesting();

}  // namespace qv::platform
