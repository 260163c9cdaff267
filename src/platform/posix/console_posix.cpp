/*
 * POSIX console helpers: a terminal check on standard input, a UTF-8 output setup with nothing to
 * do, the arguments after the program name as a vector, and a single command line rebuilt from
 * argv with quoting added.
 */
#include <unistd.h>

#include "platform/console.h"
#include "platform/drives.h"

namespace qv::platform {

bool StandardInputIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

void UseUtf8ConsoleOutput() {}

std::vector<std::string> ProcessArguments(int argc, char** argv) {
    // argv[0] is left out, so an argc of 0 or 1 yields an empty vector.
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

namespace {

std::string QuoteWhole(const std::string& arg) {
    // An argument with no space or tab, or one already holding a double quote, comes back
    // unchanged; a b becomes "a b".
    if (arg.find_first_of(" \t") == std::string::npos || arg.find('"') != std::string::npos) return arg;
    return "\"" + arg + "\"";
}

std::string RebuildArgument(const std::string& arg) {
    // "-name:value" or "/name:value": quote the value alone, which is how the
    // product's manager writes a path, so that the drive colon and the
    // spaces stay in the value.
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '/') && arg.find('"') == std::string::npos) {
        const std::size_t colon = arg.find(':');
        const std::size_t space = arg.find(' ');
        // The colon must follow at least one name character and come before any space;
        // "-out:/home/u/My File" keeps "-out:" and quotes the rest, after ToWindowsPath has
        // replaced a value starting with '/' when it gives a result.
        if (colon != std::string::npos && colon > 1 && (space == std::string::npos || space > colon)) {
            std::string value = arg.substr(colon + 1);
            if (!value.empty() && value[0] == '/') {
                if (auto windows = ToWindowsPath(value)) value = *windows;
            }
            return arg.substr(0, colon + 1) + "\"" + value + "\"";
        }
    }
    return QuoteWhole(arg);
}

}  // namespace

std::string ProcessCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) line += ' ';
        const std::string arg = argv[i] ? argv[i] : "";
        // The program name is always quoted whole, and a null argv entry counts as empty.
        line += i == 0 ? "\"" + arg + "\"" : RebuildArgument(arg);
    }
    return line;
}

}  // namespace qv::platform
