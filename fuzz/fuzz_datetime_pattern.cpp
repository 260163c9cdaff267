// Feeds arbitrary bytes to the date-time pattern language of the version
// suffix: the first eight bytes choose the moment (any millisecond of the
// years 1 to 9999), the rest is the pattern. Every pattern renders; a
// quoted text is copied as it stands; a quote left open copies the rest of
// the pattern after what comes before it; and a quoted text after a pattern
// that closes its quotes is added to that rendering unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/time_locale.h"
#include "services/date_time.h"
#include "services/datetime_pattern.h"

namespace {

const qv::platform::LocaleFormats& Locale() {
    static const qv::platform::LocaleFormats locale = qv::platform::GetLocaleFormats();
    return locale;
}

std::string Without(std::string text, char c) {
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return text;
}

// Where the quote left open begins, or npos when every quote closes.
std::size_t OpenQuote(const std::string& pattern) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '"' && pattern[i] != '\'') continue;
        const std::size_t end = pattern.find(pattern[i], i + 1);
        if (end == std::string::npos) return i;
        i = end;
    }
    return std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, data, 8);
    const std::int64_t first = qv::DateTimeToMs(qv::EncodeDateTime(1, 1, 1));
    const std::int64_t last = qv::DateTimeToMs(qv::EncodeDateTime(9999, 12, 31, 23, 59, 59, 999));
    const auto span = static_cast<std::uint64_t>(last - first) + 1;
    const qv::TDateTime moment = qv::MsToDateTime(first + static_cast<std::int64_t>(bits % span));
    const std::string pattern(reinterpret_cast<const char*>(data) + 8, size - 8);

    const std::string rendered = qv::FormatDateTimePattern(pattern, moment, Locale());

    const std::string literal = Without(pattern, '"');
    QV_FUZZ_CHECK(qv::FormatDateTimePattern("\"" + literal + "\"", moment, Locale()) == literal);
    const std::size_t open = OpenQuote(pattern);
    if (open == std::string::npos) {
        QV_FUZZ_CHECK(qv::FormatDateTimePattern(pattern + "\"" + literal + "\"", moment, Locale()) ==
                      rendered + literal);
    } else {
        QV_FUZZ_CHECK(rendered == qv::FormatDateTimePattern(pattern.substr(0, open), moment, Locale()) +
                                      pattern.substr(open + 1));
    }
    return 0;
}
