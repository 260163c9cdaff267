// Seams for the tests: a scripted dialog presenter, a clock the test sets,
// temporary folders and environment variables restored on exit.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/date_time.h"
#include "shell/task_dialogs.h"

namespace qv::test {

// Answers the dialogs from a script and records every request.
class ScriptedPresenter : public DialogPresenter {
public:
    // Queues the identifier of the button the next dialog returns.
    void Answer(std::int32_t button, bool verificationChecked = false) {
        answers_.push_back({button, verificationChecked});
    }
    void AnswerInput(bool ok, std::string text) { inputs_.push_back({ok, std::move(text)}); }

    TaskDialogResult Show(const TaskDialogRequest& request) override;
    bool InputText(const std::string& prompt, std::string& text) override;

    const std::vector<TaskDialogRequest>& Shown() const { return shown_; }
    // The text each input dialog opened with, in order.
    const std::vector<std::string>& OfferedInputs() const { return offered_; }
    std::vector<std::string> MainTexts() const;
    void Clear() {
        shown_.clear();
        offered_.clear();
    }

private:
    std::deque<TaskDialogResult> answers_;
    std::deque<std::pair<bool, std::string>> inputs_;
    std::vector<TaskDialogRequest> shown_;
    std::vector<std::string> offered_;
};

// Installs a scripted presenter for the life of the object.
class ScopedPresenter {
public:
    ScopedPresenter();
    ~ScopedPresenter();
    ScriptedPresenter& operator*() { return *presenter_; }
    ScriptedPresenter* operator->() { return presenter_.get(); }

private:
    std::shared_ptr<ScriptedPresenter> presenter_;
};

// Installs a fixed clock for the life of the object; local time is UTC +
// the offset.
class ScopedClock {
public:
    explicit ScopedClock(TDateTime utc, int localOffsetMinutes = 0);
    ~ScopedClock();
    FixedClock& clock() { return *clock_; }

private:
    std::shared_ptr<FixedClock> clock_;
};

// A fresh temporary folder, removed with its content at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes a file (parents created) and returns its host path.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadHostFile(const std::filesystem::path& path);

// The Windows path of an item of a folder that the drive map stages as a
// drive: under that drive's root, or on Windows, where no drive map
// applies, under the folder's own path. A "/" in the relative part reads
// as a backslash.
std::string StagedWindowsPath(const std::filesystem::path& folder, char drive, const std::string& relative);

// Sets or unsets an environment variable, restoring the old value at the end.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::optional<std::string>& value);
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Stages a host: a drive map with the given lines (C: onto the temporary
// folder unless the lines name it), the common application-data folder in
// the temporary folder, an empty registry; a fresh platform backend reads
// them. Everything is restored at the end.
class StagedHost {
public:
    explicit StagedHost(const std::string& driveMapLines = {});
    ~StagedHost();
    const TempDir& dir() const { return dir_; }
    // Host folder that the drive C: maps to.
    std::filesystem::path cRoot() const { return dir_.path() / "c"; }
    // The Windows path of an item under cRoot() (see StagedWindowsPath).
    std::string CPath(const std::string& relative) const { return StagedWindowsPath(cRoot(), 'C', relative); }
    void WriteDriveMap(const std::string& lines);
    void WriteRegistry(const std::string& regText);
    // A fresh backend, to read what changed.
    void Reload();

private:
    TempDir dir_;
    ScopedEnv drives_;
    ScopedEnv registry_;
    ScopedEnv programData_;
    ScopedEnv pipes_;
};

}  // namespace qv::test
