/*
 * Clears both process-wide posix host stores, the drive table and registry file, between tests.
 */
#include "platform/host_state.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/registry_file.h"

namespace qv::platform {

void ResetHostStateForTesting() {
    posix::ProcessDriveTable().Reset();
    posix::ProcessRegistryFile().Reset();
}

}  // namespace qv::platform
