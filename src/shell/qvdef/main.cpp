/*
 * Runs the qvdef command named by the arguments after the program name; any escaping exception
 * prints its message and exits with failure.
 */
#include <iostream>
#include <string>
#include <vector>

#include "shell/qvdef/qvdef_commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return qv::qvdef::Run(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return qv::qvdef::kExitFailure;
    }
}
