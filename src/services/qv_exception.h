// The program's general error class: an error that carries a French
// message meant for the user. Specific failures derive from it.
#pragma once

#include <stdexcept>
#include <string>

namespace qv {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// printf-like filling of the program's "%s" / "%d" message formats.
std::string Format(const std::string& pattern, std::initializer_list<std::string> args);

}  // namespace qv
