// A staged earlier installation for the uninstaller tests: the registry key
// in the 32-bit view, the installation folder on C:, a fake administration
// program and a fake installer that log how they were started, and a
// dialog answering from a script.
#pragma once

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "uninstall/uninstaller.h"

namespace qv::uninstall::test {

using qv::test::ScopedEnv;
using qv::test::StagedHost;

// Records every question and answers from its script; an unscripted
// question gets Annuler.
class ScriptedWarningDialog : public WarningDialog {
public:
    struct Question {
        std::string title;
        std::string caption;
        std::string message;
    };

    explicit ScriptedWarningDialog(std::deque<bool> answers = {}) : answers_(std::move(answers)) {}

    bool AskOkCancel(const std::string& title, const std::string& caption,
                     const std::string& message) override {
        shown.push_back({title, caption, message});
        if (answers_.empty()) return false;
        const bool answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::vector<Question> shown;

private:
    std::deque<bool> answers_;
};

inline constexpr const char* kProductCode = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
inline constexpr const char* kBaseDir = "C:\\Program Files\\Quorvel\\";
inline constexpr const char* kWowKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Morlune\\Quorvel Vadi\\5";
inline constexpr const char* kNativeKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Morlune\\Quorvel Vadi\\5";

// "Name"="text" as regedit writes it.
inline std::string RegString(const std::string& name, const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return "\"" + name + "\"=\"" + escaped + "\"\r\n";
}

inline std::string RegFile(const std::string& key, const std::string& values) {
    return "Windows Registry Editor Version 5.00\r\n\r\n[" + key + "]\r\n" + values;
}

class StagedInstallation {
public:
    StagedInstallation()
        : tools_(host_.dir().path() / "tools"),
          log_(host_.dir().path() / "calls.log"),
          path_("PATH", tools_.string() + ":" + CurrentPath()) {
        std::filesystem::create_directories(tools_);
        WriteScript(tools_ / "msiexec.exe", "printf 'msiexec' >> " + Quoted(log_) + "\n" + LogArguments());
    }

    StagedHost& host() { return host_; }
    // Host folder that BaseDir (C:\Program Files\Quorvel\) names.
    std::filesystem::path BaseHost() const { return host_.cRoot() / "Program Files" / "Quorvel"; }
    std::filesystem::path AdminHost() const { return BaseHost() / "bin" / "qvadmin.exe"; }

    void WriteRegistry(const std::string& regText) { host_.WriteRegistry(regText); }
    // The usual key: both values, in the 32-bit view.
    void WriteKey(const std::string& baseDir = kBaseDir, const std::string& productCode = kProductCode) {
        WriteRegistry(
            RegFile(kWowKey, RegString("BaseDir", baseDir) + RegString("ProductCode", productCode)));
    }
    void InstallProductProgram() { host_.dir().Write("c/Program Files/Quorvel/bin/qv.exe", "MZ"); }
    // Logs its start with its own path and arguments, stays a while, then
    // logs its end: a later start that is logged before that end would be
    // a start that did not wait.
    void InstallAdministrationProgram() {
        WriteScript(AdminHost(), "printf 'qvadmin start %s' \"$0\" >> " + Quoted(log_) + "\n" +
                                     LogArguments() + "sleep 0.3\nprintf 'qvadmin end\\n' >> " +
                                     Quoted(log_) + "\n");
    }
    void InstallEverything() {
        WriteKey();
        InstallProductProgram();
        InstallAdministrationProgram();
    }

    // The log lines, in the order the fakes wrote them.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        const std::string text = qv::test::ReadHostFile(log_);
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
        return lines;
    }

    std::string AdminStartLine() const { return "qvadmin start " + AdminHost().string() + " [-unloadall]"; }
    static std::string InstallerLine(const std::string& productCode = kProductCode) {
        return "msiexec [/qb-] [/x] [" + productCode + "] [KEEPCONFIG=1]";
    }

private:
    static std::string CurrentPath() {
        const char* path = std::getenv("PATH");
        return path ? path : "/usr/bin:/bin";
    }
    static std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
    std::string LogArguments() const {
        return "for a in \"$@\"; do printf ' [%s]' \"$a\" >> " + Quoted(log_) + "; done\nprintf '\\n' >> " +
               Quoted(log_) + "\n";
    }
    void WriteScript(const std::filesystem::path& file, const std::string& body) {
        std::filesystem::create_directories(file.parent_path());
        const auto relative = std::filesystem::relative(file, host_.dir().path());
        host_.dir().Write(relative.string(), "#!/bin/sh\n" + body);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    }

    StagedHost host_;
    std::filesystem::path tools_;
    std::filesystem::path log_;
    ScopedEnv path_;
};

}  // namespace qv::uninstall::test
