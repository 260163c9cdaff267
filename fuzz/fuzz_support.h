// What the libFuzzer targets share: a property check that stops the run with
// the broken condition, and a throwaway host for the readers that take a
// file by its Windows path.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/host_state.h"

// A property of the reader that every input must keep. libFuzzer reports the
// abort with the input that broke it.
#define QV_FUZZ_CHECK(condition)                                                                  \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

namespace qv::fuzz {

// A fresh temporary folder mapped as drive C: (through a drive map, as the
// posix backend reads it), with the machine's data folder C:\ProgramData,
// no registry and a pipe folder of its own. Made once per process, removed
// when the process ends normally.
class TemporaryHost {
public:
    static TemporaryHost& Get() {
        static TemporaryHost host;
        return host;
    }

    std::filesystem::path CRoot() const { return root_ / "c"; }

    // Writes a host file below C:, creating its folders.
    void Write(const std::filesystem::path& relative, std::string_view bytes) const {
        const std::filesystem::path path = CRoot() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        QV_FUZZ_CHECK(out.good());
    }

private:
    TemporaryHost() {
        std::string pattern = (TemporaryBase() / "qv-fuzz-XXXXXX").string();
        QV_FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        root_ = pattern;
        std::filesystem::create_directories(CRoot() / "ProgramData");
        std::filesystem::create_directories(root_ / "pipes");
        {
            std::ofstream map(root_ / "drives.map", std::ios::binary);
            map << "C: \"" << CRoot().string() << "\"\n";
        }
        setenv("QV_DRIVES", (root_ / "drives.map").c_str(), 1);
        setenv("QV_REGISTRY", (root_ / "registry.reg").c_str(), 1);
        setenv("QV_PROGRAMDATA", (CRoot() / "ProgramData").c_str(), 1);
        setenv("QV_PIPE_DIR", (root_ / "pipes").c_str(), 1);
        platform::ResetHostStateForTesting();
    }

    // Every input is written as a file: on a disk each write waits for it,
    // and a target then runs a hundred times slower than in memory.
    static std::filesystem::path TemporaryBase() {
        std::error_code ignored;
        if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    ~TemporaryHost() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::filesystem::path root_;
};

}  // namespace qv::fuzz
