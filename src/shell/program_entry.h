// The program entry of the editor: the request of the command line decides
// whether a window opens at all.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qv {

// What the entry needs of the editor window.
class EditorWindowHost {
public:
    virtual ~EditorWindowHost() = default;
    virtual void InitForNewBackup() = 0;
    virtual void LoadFromFile(const std::string& AFilePath) = 0;
    // Runs the window loop until the window closes; returns the exit code.
    virtual int RunLoop() = 0;
};

using EditorWindowFactory = std::function<std::unique_ptr<EditorWindowHost>()>;

// Reads the request from the whole process command line; without one shows
// the error and returns 0 without creating a window.
int RunEditorEntry(const std::string& commandLine, const EditorWindowFactory& createWindow);

}  // namespace qv
