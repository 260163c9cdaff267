/*
 * Implements the test seams. The presenter and clock wrappers install an object through a global
 * setter and clear it when they are destroyed. TempDir, ScopedEnv and StagedHost build on each
 * other. StagedHost points the QV_ variables at files inside its TempDir and resets the platform
 * host state after each change, so the backend reads the staged files. Its members are built in
 * declaration order, so dir_ exists before the variables use its path. They are destroyed in
 * reverse, so the variables are restored before the folder is deleted.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/host_state.h"

namespace qv::test {

// The request is recorded before it is answered, so Shown() also lists dialogs given the default
// answer.
TaskDialogResult ScriptedPresenter::Show(const TaskDialogRequest& request) {
    shown_.push_back(request);
    if (answers_.empty()) {
        // An unscripted question gets the dialog's default answer.
        TaskDialogResult result;
        // Other button sets get a value-initialised TaskDialogResult when nothing is scripted.
        if (request.buttons == TaskDialogRequest::Buttons::YesNo) result.button = request.defaultButton;
        if (request.buttons == TaskDialogRequest::Buttons::CommandLinks) result.button = kFirstCommandLinkId;
        return result;
    }
    // Scripted answers are used first in, first out, whatever kind of dialog asks.
    TaskDialogResult result = answers_.front();
    answers_.pop_front();
    return result;
}

bool ScriptedPresenter::InputText(const std::string& prompt, std::string& text) {
    // Only the prompt is recorded, so input prompts also show up in MainTexts() and Shown().
    TaskDialogRequest request;
    request.texts.Text = prompt;
    shown_.push_back(request);
    // Keeps the text as offered before a scripted answer overwrites it. With nothing scripted the
    // call returns false and the text is left alone.
    offered_.push_back(text);
    if (inputs_.empty()) return false;
    auto [ok, answer] = inputs_.front();
    inputs_.pop_front();
    text = answer;
    return ok;
}

std::vector<std::string> ScriptedPresenter::MainTexts() const {
    std::vector<std::string> texts;
    for (const auto& r : shown_) texts.push_back(r.texts.Text);
    return texts;
}

ScopedPresenter::ScopedPresenter() : presenter_(std::make_shared<ScriptedPresenter>()) {
    DialogPresenter::Set(presenter_);
}

ScopedPresenter::~ScopedPresenter() {
    DialogPresenter::Set(nullptr);
}

ScopedClock::ScopedClock(TDateTime utc, int localOffsetMinutes)
    : clock_(std::make_shared<FixedClock>(utc, utc + localOffsetMinutes / 1440.0)) {
    Clock::Set(clock_);
}

ScopedClock::~ScopedClock() {
    Clock::Set(nullptr);
}

TempDir::TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the random name already exists, so another name is
    // tried. After 100 failures it throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("qvtest-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
    const auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    // Binary mode writes the bytes without newline translation, and any existing file is replaced.
    std::ofstream out(target, std::ios::binary);
    out << bytes;
    return target;
}

std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string StagedWindowsPath(const std::filesystem::path& folder, char drive, const std::string& relative) {
    std::string tail = relative;
    std::replace(tail.begin(), tail.end(), '/', '\\');
    const std::string own = folder.string();
    // A second character of ':' marks a Windows folder. Tracing folder "/tmp/q/c", drive 'C',
    // "a/b.txt" gives "C:\a\b.txt". A folder "D:\t\c" gives "D:\t\c\a\b.txt".
    const bool windowsFolder = own.size() > 1 && own[1] == ':';
    return (windowsFolder ? own + "\\" : std::string(1, drive) + ":\\") + tail;
}

ScopedEnv::ScopedEnv(const std::string& name, const std::optional<std::string>& value) : name_(name) {
    // The old value is captured before it is changed, so the destructor can put it back or unset a
    // variable that was absent.
    if (const char* old = std::getenv(name.c_str())) old_ = old;
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

StagedHost::StagedHost(const std::string& driveMapLines)
    : drives_("QV_DRIVES", (dir_.path() / "drives.map").string()),
      registry_("QV_REGISTRY", (dir_.path() / "registry.reg").string()),
      programData_("QV_PROGRAMDATA", (dir_.path() / "c" / "ProgramData").string()),
      pipes_("QV_PIPE_DIR", (dir_.path() / "pipes").string()) {
    // Creates the folder that QV_PROGRAMDATA names, under the staged C: root.
    std::filesystem::create_directories(cRoot() / "ProgramData");
    std::filesystem::create_directories(dir_.path() / "pipes");
    // The pipe client trusts only a folder no one else can write to.
    std::filesystem::permissions(dir_.path() / "pipes", std::filesystem::perms::owner_all);
    WriteDriveMap(driveMapLines);
}

StagedHost::~StagedHost() {
    // Clears the backend state built from the staged files. The members then restore the variables
    // and delete the folder.
    platform::ResetHostStateForTesting();
}

void StagedHost::WriteDriveMap(const std::string& lines) {
    std::string text = lines;
    // Any "C:" in the text, even inside another line's path, stops the default line from being
    // added. Empty lines become a single C: line mapped to cRoot().
    if (text.find("C:") == std::string::npos) text = "C: \"" + cRoot().string() + "\"\n" + text;
    dir_.Write("drives.map", text);
    Reload();
}

void StagedHost::WriteRegistry(const std::string& regText) {
    dir_.Write("registry.reg", regText);
    Reload();
}

void StagedHost::Reload() {
    platform::ResetHostStateForTesting();
}

}  // namespace qv::test
