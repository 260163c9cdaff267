/*
 * Builds OsError, keeping the Windows code and its text as given.
 */
#include "platform/errors.h"

#include <utility>

namespace qv::platform {

OsError::OsError(std::uint32_t code, std::string message) : code_(code), message_(std::move(message)) {}

}  // namespace qv::platform
