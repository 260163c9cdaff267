// The program entry of the editor: the request of the command line decides
// whether a window opens at all.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace qv {

// Exit codes of the editor.
inline constexpr int kEditorExitOk = 0;
// The definition file named by the request could not be loaded; the user
// has acknowledged the error and no window was left open.
inline constexpr int kEditorExitLoadFailed = 1;
// An exception escaped; the user has seen its message.
inline constexpr int kEditorExitUnexpectedError = 2;

// What the entry needs of the editor window.
class EditorWindowHost {
public:
    virtual ~EditorWindowHost() = default;
    virtual void InitForNewBackup() = 0;
    // False when the file could not be loaded; the window has reported it.
    virtual bool LoadFromFile(const std::string& AFilePath) = 0;
    // Runs the window loop until the window closes; returns the exit code.
    virtual int RunLoop() = 0;
};

using EditorWindowFactory = std::function<std::unique_ptr<EditorWindowHost>()>;

// Reads the request from the whole process command line; without one shows
// the error and returns 0 without creating a window. A file that cannot be
// loaded ends the program once its error is shown: a window without a
// definition would look usable and lose everything typed into it. Any
// exception that escapes is shown as an error (ShowEscapedException).
int RunEditorEntry(const std::string& commandLine, const EditorWindowFactory& createWindow);

// The last-chance handler: shows the error dialog for an exception nobody
// caught and returns kEditorExitUnexpectedError, the code the program ends with.
int ShowEscapedException(const std::exception_ptr& error);

// For an exception that escaped an event handler of the window loop: shows
// it (ShowEscapedException) and ends the process at once. The loop must not
// go on with what the failed handler left half done, and exceptions cannot
// cross the toolkit's loop.
[[noreturn]] void EndOnEscapedException(const std::exception_ptr& error);

}  // namespace qv
