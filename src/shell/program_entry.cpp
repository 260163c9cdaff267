/*
 * Runs the editor from a command line. RunEditorEntry catches anything RunRequest throws and turns
 * it into the dialog and exit code of ShowEscapedException. RunRequest decides the request before
 * it calls the factory, so no window is created when there is none.
 */
#include "shell/program_entry.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "shell/cmd_line_reader.h"
#include "shell/task_dialogs.h"

namespace qv {

namespace {

int RunRequest(const std::string& commandLine, const EditorWindowFactory& createWindow) {
    const TLxCmdLineReader reader(commandLine);
    const EditorRequest request = DecideRequest(reader);
    if (request.kind == EditorRequest::Kind::None) {
        ShowCannotContinue("Cette application nécessite des paramètres.");
        // A missing request still ends with exit code 0 once its message is shown.
        return kEditorExitOk;
    }
    std::unique_ptr<EditorWindowHost> window = createWindow();
    if (request.kind == EditorRequest::Kind::NewBackup) {
        window->InitForNewBackup();
    } else if (!window->LoadFromFile(request.filePath)) {
        // The window has already shown its error, and no loop is run.
        return kEditorExitLoadFailed;
    }
    return window->RunLoop();
}

}  // namespace

int RunEditorEntry(const std::string& commandLine, const EditorWindowFactory& createWindow) {
    try {
        return RunRequest(commandLine, createWindow);
    } catch (...) {
        return ShowEscapedException(std::current_exception());
    }
}

int ShowEscapedException(const std::exception_ptr& error) {
    std::string message = "Erreur inconnue.";
    try {
        // Rethrowing is how the stored exception is reached; a null pointer or a non-std exception
        // keeps the default message.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    try {
        ShowError(MakeTaskDialogsTexts("L'éditeur de sauvegardes doit se fermer", message));
    } catch (...) {
        // Nothing is left to tell the user with; the exit code still says it.
    }
    return kEditorExitUnexpectedError;
}

void EndOnEscapedException(const std::exception_ptr& error) {
    // An exception thrown while its own message is shown ends the program
    // without a second message.
    static std::atomic<bool> reporting{false};
    int code = kEditorExitUnexpectedError;
    // exchange lets only the first caller, from any thread, show a dialog; any later caller exits
    // at once with the code.
    if (!reporting.exchange(true)) code = ShowEscapedException(error);
    // _Exit runs no destructors or atexit handlers, so C streams are flushed here; objects such as
    // a config file still waiting to be written are not saved.
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace qv
