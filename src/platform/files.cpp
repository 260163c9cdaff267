/*
 * Recognises leftovers of the atomic and exclusive writes by their prefix.
 */
#include "platform/files.h"

namespace qv::platform {

bool IsTemporaryWriteName(const std::string& name) {
    return name.rfind(".qvtmp-", 0) == 0;
}

}  // namespace qv::platform
