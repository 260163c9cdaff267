/*
 * Routes every message, confirmation, choice and text-input dialog through one replaceable
 * presenter held in a mutex-guarded shared slot, which starts as the console presenter. The Show
 * helpers fill a TaskDialogRequest with texts, a kind whose low byte picks the main icon and high
 * byte the footer icon, the buttons and a default, then turn the presenter's button identifier
 * into a TTaskDialogOutcome. The console presenter prints to standard error and, when standard
 * input is a terminal, reads an answer line; otherwise it returns the request's default.
 */
#include "shell/task_dialogs.h"

#include <algorithm>
#include <iostream>
#include <mutex>

#include "platform/console.h"

namespace qv {

namespace {
// The mutex and the slot live in function statics, so they are constructed on first use, before
// any dialog needs them, whatever the order of static initialisation.
std::mutex& PresenterMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<DialogPresenter>& PresenterSlot() {
    static std::shared_ptr<DialogPresenter> slot = std::make_shared<ConsoleDialogPresenter>();
    return slot;
}

// Copies the shared pointer under the lock and shows outside it, so a Set during a long dialog
// neither waits for the dialog nor destroys the presenter still showing it.
TaskDialogResult Present(const TaskDialogRequest& request) {
    std::shared_ptr<DialogPresenter> presenter;
    {
        std::lock_guard lock(PresenterMutex());
        presenter = PresenterSlot();
    }
    return presenter->Show(request);
}
}  // namespace

DialogPresenter& DialogPresenter::Get() {
    std::lock_guard lock(PresenterMutex());
    return *PresenterSlot();
}

void DialogPresenter::Set(std::shared_ptr<DialogPresenter> presenter) {
    std::lock_guard lock(PresenterMutex());
    // A null presenter restores the console one, so the slot is never empty and Present never
    // dereferences null.
    PresenterSlot() = presenter ? std::move(presenter) : std::make_shared<ConsoleDialogPresenter>();
}

MainIcon MainIconOfKind(std::uint16_t kind) {
    // Low byte only: kind 0x0103, as MakeDialogKind(3, 1) builds it, gives 3, Warning; values 6 to
    // 255 give Default.
    switch (kind & 0xFF) {
        case 0:
            return MainIcon::None;
        case 1:
            return MainIcon::Question;
        case 2:
            return MainIcon::Information;
        case 3:
            return MainIcon::Warning;
        case 4:
            return MainIcon::Shield;
        case 5:
            return MainIcon::Error;
        default:
            return MainIcon::Default;
    }
}

FooterIcon FooterIconOfKind(std::uint16_t kind) {
    // High byte only: 0x0103 >> 8 is 1, a Warning footer; 0 and anything above 2 give no footer
    // icon.
    switch (kind >> 8) {
        case 1:
            return FooterIcon::Warning;
        case 2:
            return FooterIcon::Shield;
        default:
            return FooterIcon::None;
    }
}

TTaskDialogsTexts MakeTaskDialogsTexts(const std::string& AText, const std::string& ADescription,
                                       const std::string& AFooter, const std::string& AHeader) {
    return TTaskDialogsTexts{AText, ADescription, AFooter, AHeader};
}

std::uint16_t MakeDialogKind(std::uint8_t AIconKind, std::uint8_t AFooterIconKind) {
    // Packs the footer icon above the main icon, e.g. (5, 2) gives 0x0205 = 517, which
    // MainIconOfKind and FooterIconOfKind read back as Error and Shield.
    return static_cast<std::uint16_t>((AFooterIconKind << 8) | (AIconKind & 0xFF));
}

TVerificationOptions MakeVerificationOptions(const std::string& AText) {
    // The checkbox is enabled only when there is text to label it; the empty text NoVerification
    // passes turns it off.
    return TVerificationOptions{!AText.empty(), AText};
}

TVerificationOptions NoVerification() {
    return MakeVerificationOptions("");
}

TTaskDialogOutcome ShowMessageDialog(const TTaskDialogsTexts& ATexts, std::uint16_t AKind,
                                     const TVerificationOptions& AVerification) {
    TaskDialogRequest request;
    request.texts = ATexts;
    request.kind = AKind;
    request.verification = AVerification;
    request.buttons = TaskDialogRequest::Buttons::Ok;
    request.defaultButton = kIdOk;
    const TaskDialogResult result = Present(request);
    TTaskDialogOutcome outcome;
    // An OK-only box has a single answer, so Accepted is always true and Answer stays 0; only the
    // checkbox state comes from the presenter.
    outcome.Accepted = true;
    outcome.VerificationChecked = result.verificationChecked;
    return outcome;
}

TTaskDialogOutcome ShowError(const TTaskDialogsTexts& ATexts) {
    // Kind 5 with footer 0 is the Error main icon and no footer icon.
    return ShowMessageDialog(ATexts, MakeDialogKind(5, 0), NoVerification());
}

void ShowCannotContinue(const std::string& ADescription) {
    // Puts the fixed main instruction above the caller's reason, with no footer or header.
    ShowError(MakeTaskDialogsTexts("Impossible de continuer", ADescription));
}

TTaskDialogOutcome ShowWarning(const TTaskDialogsTexts& ATexts) {
    return ShowMessageDialog(ATexts, MakeDialogKind(3, 0), NoVerification());
}

TTaskDialogOutcome ShowInformation(const TTaskDialogsTexts& ATexts) {
    return ShowMessageDialog(ATexts, MakeDialogKind(2, 0), NoVerification());
}

TTaskDialogOutcome ShowConfirmationEx(const TTaskDialogsTexts& ATexts, bool ADefaultIsYes,
                                      std::uint16_t AKind, const TVerificationOptions& AVerification) {
    TaskDialogRequest request;
    request.texts = ATexts;
    request.kind = AKind;
    request.verification = AVerification;
    request.buttons = TaskDialogRequest::Buttons::YesNo;
    // The default decides what a non-interactive console or an empty answer yields.
    request.defaultButton = ADefaultIsYes ? kIdYes : kIdNo;
    const TaskDialogResult result = Present(request);
    TTaskDialogOutcome outcome;
    outcome.Answer = result.button;
    // Any identifier other than kIdYes counts as refused; Answer keeps the raw identifier for
    // callers that need to tell No from other closes.
    outcome.Accepted = result.button == kIdYes;
    outcome.VerificationChecked = result.verificationChecked;
    return outcome;
}

TTaskDialogOutcome ShowConfirmation(const TTaskDialogsTexts& ATexts, bool ADefaultIsYes) {
    // Confirmations default to the Warning icon (kind 3) and no checkbox.
    return ShowConfirmationEx(ATexts, ADefaultIsYes, MakeDialogKind(3, 0), NoVerification());
}

TTaskDialogOutcome ShowChoiceEx(const TTaskDialogsTexts& ATexts, const std::vector<std::string>& AButtons,
                                std::uint16_t AKind, const TVerificationOptions& AVerification) {
    TaskDialogRequest request;
    request.texts = ATexts;
    request.kind = AKind;
    request.verification = AVerification;
    request.buttons = TaskDialogRequest::Buttons::CommandLinks;
    // 0 leaves the default link to the presenter; the console presenter takes the first link.
    request.defaultButton = 0;
    request.commandLinks = AButtons;
    const TaskDialogResult result = Present(request);
    TTaskDialogOutcome outcome;
    outcome.Accepted = true;
    // Link identifiers start at kFirstCommandLinkId: with three links, 102 gives index 2, while
    // kIdOk (1) gives -99 and becomes kNoChoice.
    const std::int32_t index = result.button - kFirstCommandLinkId;
    outcome.Answer = index >= 0 && index < static_cast<std::int32_t>(AButtons.size()) ? index : kNoChoice;
    if (outcome.Answer == kNoChoice) {
        // Closing a question that offers to cancel is cancelling it: Escape
        // must never add the item the user was asked about.
        const auto cancel = std::find(AButtons.begin(), AButtons.end(), std::string(kCancelCaption));
        // Only an exact "Annuler" caption counts, and the first one in the list wins.
        if (cancel != AButtons.end()) outcome.Answer = static_cast<std::int32_t>(cancel - AButtons.begin());
    }
    outcome.VerificationChecked = result.verificationChecked;
    return outcome;
}

TTaskDialogOutcome ShowChoice(const TTaskDialogsTexts& ATexts, const std::vector<std::string>& AButtons) {
    // Plain choices show the Question icon (kind 1) and no checkbox.
    return ShowChoiceEx(ATexts, AButtons, MakeDialogKind(1, 0), NoVerification());
}

bool InputTextDialog(const std::string& APrompt, std::string& AText) {
    // Same copy-then-call as Present, so the presenter outlives a Set made while the prompt waits.
    std::shared_ptr<DialogPresenter> presenter;
    {
        std::lock_guard lock(PresenterMutex());
        presenter = PresenterSlot();
    }
    return presenter->InputText(APrompt, AText);
}

// ---- console presenter ----------------------------------------------------

TaskDialogResult ConsoleDialogPresenter::Show(const TaskDialogRequest& request) {
    // The title and main instruction go first; empty description and footer lines are skipped, and
    // the header text is never printed.
    std::cerr << kDialogTitle << " - " << request.texts.Text << '\n';
    if (!request.texts.Description.empty()) std::cerr << request.texts.Description << '\n';
    if (!request.texts.Footer.empty()) std::cerr << request.texts.Footer << '\n';
    TaskDialogResult result;
    // Checked once per dialog; without a terminal nothing is read and the default answer stands.
    const bool interactive = platform::StandardInputIsTerminal();
    switch (request.buttons) {
        case TaskDialogRequest::Buttons::Ok:
            result.button = kIdOk;
            break;
        case TaskDialogRequest::Buttons::YesNo: {
            // Any default other than kIdYes means No.
            result.button = request.defaultButton == kIdYes ? kIdYes : kIdNo;
            if (interactive) {
                // The capital letter marks the default: [O/n] when Yes is the default, [o/N]
                // otherwise.
                std::cerr << (result.button == kIdYes ? "[O/n] " : "[o/N] ") << std::flush;
                std::string answer;
                // Only the first character counts: "oui" or "Yes" give Yes, anything else
                // non-empty gives No; an empty line or end of input keeps the default.
                if (std::getline(std::cin, answer) && !answer.empty()) {
                    result.button =
                        (answer[0] == 'o' || answer[0] == 'O' || answer[0] == 'y' || answer[0] == 'Y')
                            ? kIdYes
                            : kIdNo;
                }
            }
            break;
        }
        case TaskDialogRequest::Buttons::CommandLinks: {
            for (std::size_t i = 0; i < request.commandLinks.size(); ++i)
                std::cerr << "  " << (i + 1) << ". " << request.commandLinks[i] << '\n';
            // The first link is the default, and it is also the answer of every non-interactive
            // run.
            result.button = kFirstCommandLinkId;
            if (interactive && !request.commandLinks.empty()) {
                std::cerr << "> " << std::flush;
                std::string answer;
                if (std::getline(std::cin, answer)) {
                    // atoi gives 0 for non-numeric text, so "abc" or "0" fall outside 1..size and
                    // keep the first link; "2" gives kFirstCommandLinkId + 1.
                    const int chosen = std::atoi(answer.c_str());
                    if (chosen >= 1 && chosen <= static_cast<int>(request.commandLinks.size()))
                        result.button = kFirstCommandLinkId + chosen - 1;
                }
            }
            break;
        }
    }
    // verificationChecked is never set here, so it keeps its default false.
    return result;
}

bool ConsoleDialogPresenter::InputText(const std::string& prompt, std::string& text) {
    // The current text in brackets is what an empty answer keeps.
    std::cerr << kDialogTitle << " - " << prompt << " [" << text << "] " << std::flush;
    // Without a terminal the prompt is still printed, but false is returned and text is left as it
    // was.
    if (!platform::StandardInputIsTerminal()) return false;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    // An empty line accepts the current text; any other line replaces it whole, surrounding spaces
    // included.
    if (!answer.empty()) text = answer;
    return true;
}

}  // namespace qv
