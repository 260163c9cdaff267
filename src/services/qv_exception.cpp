#include "services/qv_exception.h"

namespace qv {

std::string Format(const std::string& pattern, std::initializer_list<std::string> args) {
    // The program's formats only use %s, %d and %u with already formatted
    // arguments, and %% for a percent sign; anything else is copied.
    std::string out;
    out.reserve(pattern.size() + 32);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const char conversion = pattern[i + 1];
            if (conversion == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
            if (conversion == 's' || conversion == 'd' || conversion == 'u') {
                if (next != args.end()) out += *next++;
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace qv
