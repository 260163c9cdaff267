/*
 * Runs qvdef on the process arguments, after switching console output to UTF-8.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "qvdef/qvdef_commands.h"

int main(int argc, char** argv) {
    qv::platform::UseUtf8ConsoleOutput();
    const std::vector<std::string> args = qv::platform::ProcessArguments(argc, argv);
    try {
        return qv::qvdef::Run(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        // An escaping std::exception becomes one error line and the failure exit code.
        std::cerr << e.what() << '\n';
        return qv::qvdef::kExitFailure;
    }
}
