#include "shell/program_entry.h"

#include "shell/cmd_line_reader.h"
#include "shell/task_dialogs.h"

namespace qv {

int RunEditorEntry(const std::string& commandLine, const EditorWindowFactory& createWindow) {
    const TLxCmdLineReader reader(commandLine);
    const EditorRequest request = DecideRequest(reader);
    if (request.kind == EditorRequest::Kind::None) {
        ShowError(MakeTaskDialogsTexts("Impossible de continuer", "Cette application nécessite des paramètres."));
        return 0;
    }
    std::unique_ptr<EditorWindowHost> window = createWindow();
    if (request.kind == EditorRequest::Kind::NewBackup) {
        window->InitForNewBackup();
    } else {
        window->LoadFromFile(request.filePath);
    }
    return window->RunLoop();
}

}  // namespace qv
