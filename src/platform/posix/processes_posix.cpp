// Programs named the Windows way, started on the host.
#include "platform/posix/processes_posix.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/drives.h"
#include "platform/posix/error_texts.h"
#include "platform/posix/host_env.h"
#include "platform/processes.h"
#include "platform/windows_path.h"

// environ is the process environment, passed whole to every spawned child.
extern char** environ;

namespace qv::platform::posix {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// One argument by the C runtime rules, from pos; pos ends after it.
std::string NextArgument(std::string_view s, std::size_t& pos) {
    // Reads from pos until an unquoted blank. quoted toggles on each lone quote, so blanks inside
    // quotes stay in the argument: "x y"z gives x yz.
    std::string arg;
    bool quoted = false;
    while (pos < s.size()) {
        const char c = s[pos];
        if (c == '\\') {
            std::size_t count = 0;
            while (pos < s.size() && s[pos] == '\\') {
                ++count;
                ++pos;
            }
            // Backslashes are special only before a quote. For a\\\"b, the three backslashes give
            // one backslash and, being odd, a literal quote, so the result is a\"b. Four
            // backslashes and a quote give two backslashes, and the quote then toggles quoting.
            if (pos < s.size() && s[pos] == '"') {
                arg.append(count / 2, '\\');
                if (count % 2 == 1) {
                    arg += '"';
                    ++pos;
                }
            } else {
                arg.append(count, '\\');
            }
        } else if (c == '"') {
            // Inside quotes a doubled quote yields one literal quote and stays quoted.
            if (quoted && pos + 1 < s.size() && s[pos + 1] == '"') {
                arg += '"';
                pos += 2;
            } else {
                quoted = !quoted;
                ++pos;
            }
        } else if (IsBlank(c) && !quoted) {
            break;
        } else {
            arg += c;
            ++pos;
        }
    }
    return arg;
}

// Blanks are skipped before each argument and the loop stops at the end, so trailing blanks add no
// empty argument.
void AppendArguments(std::string_view s, std::size_t pos, std::vector<std::string>& out) {
    while (true) {
        while (pos < s.size() && IsBlank(s[pos])) ++pos;
        if (pos >= s.size()) return;
        out.push_back(NextArgument(s, pos));
    }
}

bool HasExtension(const std::string& name) {
    return !WindowsPath(name).Extension().empty();
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // A regular file that this process may execute. stat follows links, so a symlink to a program
    // passes.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FirstExecutable(const std::string& path, bool tryExe) {
    if (IsExecutableFile(path)) return path;
    if (tryExe && IsExecutableFile(path + ".exe")) return path + ".exe";
    return std::nullopt;
}

}  // namespace

std::vector<std::string> SplitWindowsCommandLine(std::string_view s) {
    std::vector<std::string> args;
    std::size_t pos = 0;
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
    if (pos >= s.size()) return args;
    // The program name ignores backslash rules. A leading quote runs to the next quote, or to the
    // end when unclosed, so "C:\Program Files\x.exe" -v gives C:\Program Files\x.exe and -v.
    if (s[pos] == '"') {
        const std::size_t close = s.find('"', pos + 1);
        const std::size_t end = close == std::string_view::npos ? s.size() : close;
        args.emplace_back(s.substr(pos + 1, end - pos - 1));
        // Parsing resumes right after the closing quote, even without a blank, so "a"b gives a and
        // b.
        pos = close == std::string_view::npos ? s.size() : close + 1;
    } else {
        const std::size_t start = pos;
        while (pos < s.size() && !IsBlank(s[pos])) ++pos;
        args.emplace_back(s.substr(start, pos - start));
    }
    AppendArguments(s, pos, args);
    return args;
}

std::vector<std::string> SplitWindowsArguments(std::string_view parameters) {
    std::vector<std::string> args;
    AppendArguments(parameters, 0, args);
    return args;
}

std::optional<std::string> FindProgram(const std::string& name,
                                       const std::function<std::string(const std::string&)>& toHostPath) {
    if (name.empty()) return std::nullopt;
    // The .exe fallback is tried only for names without an extension: notepad tries notepad, then
    // notepad.exe, while tool.sh tries only itself.
    const bool tryExe = !HasExtension(name);
    // A separator anywhere, or a colon at index 1, makes the name a Windows path, and no $PATH
    // search takes place.
    const bool isPath =
        name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
    if (isPath) {
        const std::string host = toHostPath(name);
        if (host.empty()) return std::nullopt;
        return FirstExecutable(host, tryExe);
    }
    const std::string path = EnvironmentValue("PATH").value_or("");
    std::size_t pos = 0;
    // Looping while pos <= size lets a trailing colon produce a last, empty entry. Empty entries
    // are skipped, so the current directory is never searched through them.
    while (pos <= path.size()) {
        std::size_t end = path.find(':', pos);
        if (end == std::string::npos) end = path.size();
        const std::string folder = path.substr(pos, end - pos);
        pos = end + 1;
        if (folder.empty()) continue;
        if (auto found = FirstExecutable(folder + "/" + name, tryExe)) return found;
    }
    return std::nullopt;
}

std::optional<pid_t> SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                                  int& error) {
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    // argv[0] is the program path itself. owned keeps the strings alive while argv points into
    // them, and argv ends with the null pointer exec requires.
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number rather than setting errno. It also does no PATH search,
    // so program must already be a path.
    error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) return std::nullopt;
    return pid;
}

void WaitForChild(pid_t pid) {
    int status = 0;
    // Retries only on EINTR. Any other failure, such as a pid that is not a child, ends the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace qv::platform::posix

namespace qv::platform {

using namespace posix;

bool RunProcessAndWait(const std::string& commandLine) {
    const auto args = SplitWindowsCommandLine(commandLine);
    if (args.empty()) return Succeeded(err::kFileNotFound);
    // The same steps as the backend's RunProcessAndWait, with the free ToHostPath as the mapper.
    const auto program = FindProgram(args[0], ToHostPath);
    if (!program) return Succeeded(err::kFileNotFound);
    int error = 0;
    const auto pid = SpawnProgram(*program, {args.begin() + 1, args.end()}, error);
    if (!pid) return Succeeded(WindowsErrorFromErrno(error));
    WaitForChild(*pid);
    return true;
}

std::uint32_t CurrentProcessId() {
    return static_cast<std::uint32_t>(::getpid());
}

}  // namespace qv::platform
