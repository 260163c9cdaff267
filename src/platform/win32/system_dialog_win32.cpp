#include "platform/system_dialog.h"
#include "platform/win32/win32_api.h"

namespace qv::platform {

namespace {

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Task dialogs exist only in the common controls 6, which a program gets
// through its manifest; looked up at run time so that programs without
// that manifest still start, and fall back to the message box.
TaskDialogIndirectFunction FindTaskDialog() {
    HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
    if (!controls) return nullptr;
    return reinterpret_cast<TaskDialogIndirectFunction>(
        reinterpret_cast<void*>(::GetProcAddress(controls, "TaskDialogIndirect")));
}

}  // namespace

std::optional<bool> AskSystemWarningOkCancel(const std::string& caption, const std::string& message) {
    const std::wstring wideCaption = win32::Wide(caption);
    const std::wstring wideMessage = win32::Wide(message);
    if (const TaskDialogIndirectFunction taskDialog = FindTaskDialog()) {
        // The buttons are named here so that they read "OK" and "Annuler"
        // whatever the language of the system.
        const TASKDIALOG_BUTTON buttons[] = {{IDOK, L"OK"}, {IDCANCEL, L"Annuler"}};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.pszWindowTitle = wideCaption.c_str();
        config.pszMainIcon = TD_WARNING_ICON;
        config.pszContent = wideMessage.c_str();
        config.cButtons = 2;
        config.pButtons = buttons;
        config.nDefaultButton = IDOK;
        // Without a desktop the call may still succeed, having shown
        // nothing and chosen no button: only a button counts as an answer.
        int chosen = 0;
        if (SUCCEEDED(taskDialog(&config, &chosen, nullptr, nullptr)) &&
            (chosen == IDOK || chosen == IDCANCEL)) {
            return chosen == IDOK;
        }
    }
    const int chosen = ::MessageBoxW(nullptr, wideMessage.c_str(), wideCaption.c_str(),
                                     MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND | MB_TASKMODAL);
    if (chosen != IDOK && chosen != IDCANCEL) return std::nullopt;  // no desktop to show it on
    return chosen == IDOK;
}

}  // namespace qv::platform
