// The only way the program talks to the user in a message box. Every dialog
// is a task dialog titled "Quorvel Vadi". Who shows it is replaceable: the
// editor shows real task dialogs, qvdef prints, tests script the answers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* kDialogTitle = "Quorvel Vadi";

struct TTaskDialogsTexts {
    std::string Text;         // main instruction
    std::string Description;  // content
    std::string Footer;       // footer note; empty: none
    std::string Header;       // carried, never shown
};

struct TVerificationOptions {
    bool EnableVerification = false;
    std::string VerificationText;
};

struct TTaskDialogOutcome {
    bool Accepted = false;
    std::int32_t Answer = 0;
    bool VerificationChecked = false;
};

// Button identifiers, as the dialogs return them.
inline constexpr std::int32_t kIdOk = 1;
inline constexpr std::int32_t kIdCancel = 2;
inline constexpr std::int32_t kIdYes = 6;
inline constexpr std::int32_t kIdNo = 7;
inline constexpr std::int32_t kFirstCommandLinkId = 100;
// The answer of a choice closed without a command link (Escape, the close
// box): the index of its "Annuler" link when it has one, otherwise
// kNoChoice, which matches no index, so that the caller does what it does
// for "any other answer".
inline constexpr std::int32_t kNoChoice = -1;
inline constexpr const char* kCancelCaption = "Annuler";

// Main icons (low byte of a dialog kind) and footer icons (high byte).
enum class MainIcon { None, Question, Information, Warning, Shield, Error, Default };
enum class FooterIcon { None, Warning, Shield };
MainIcon MainIconOfKind(std::uint16_t kind);
FooterIcon FooterIconOfKind(std::uint16_t kind);

// Everything a presenter needs to show one task dialog.
struct TaskDialogRequest {
    enum class Buttons { Ok, YesNo, CommandLinks };
    TTaskDialogsTexts texts;
    std::uint16_t kind = 0;
    TVerificationOptions verification;
    Buttons buttons = Buttons::Ok;
    std::int32_t defaultButton = kIdOk;  // 0: the presenter's default
    std::vector<std::string> commandLinks;
};

struct TaskDialogResult {
    std::int32_t button = kIdOk;  // identifier of the pressed button
    bool verificationChecked = false;
};

class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    virtual TaskDialogResult Show(const TaskDialogRequest& request) = 0;
    // The input task dialog: the text is handed back whichever button was
    // pressed; true only for OK.
    virtual bool InputText(const std::string& prompt, std::string& text) = 0;
    // The busy (hourglass) cursor around a blocking call; nothing by default.
    virtual void SetBusy(bool busy) { (void)busy; }

    static DialogPresenter& Get();
    static void Set(std::shared_ptr<DialogPresenter> presenter);
};

// Prints the dialogs on standard error and takes the default answers, or
// asks on the terminal when standard input is one.
class ConsoleDialogPresenter : public DialogPresenter {
public:
    TaskDialogResult Show(const TaskDialogRequest& request) override;
    bool InputText(const std::string& prompt, std::string& text) override;
};

// Shows the busy cursor for its lifetime, also when an exception passes.
class BusyIndicator {
public:
    BusyIndicator() { DialogPresenter::Get().SetBusy(true); }
    ~BusyIndicator() { DialogPresenter::Get().SetBusy(false); }
    BusyIndicator(const BusyIndicator&) = delete;
    BusyIndicator& operator=(const BusyIndicator&) = delete;
};

TTaskDialogsTexts MakeTaskDialogsTexts(const std::string& AText, const std::string& ADescription = {},
                                       const std::string& AFooter = {}, const std::string& AHeader = {});
std::uint16_t MakeDialogKind(std::uint8_t AIconKind, std::uint8_t AFooterIconKind);
TVerificationOptions MakeVerificationOptions(const std::string& AText);
TVerificationOptions NoVerification();

TTaskDialogOutcome ShowError(const TTaskDialogsTexts& ATexts);
// The error that refuses what the user asked for and says why: "Impossible
// de continuer" above the description.
void ShowCannotContinue(const std::string& ADescription);
TTaskDialogOutcome ShowWarning(const TTaskDialogsTexts& ATexts);
TTaskDialogOutcome ShowInformation(const TTaskDialogsTexts& ATexts);
TTaskDialogOutcome ShowMessageDialog(const TTaskDialogsTexts& ATexts, std::uint16_t AKind,
                                     const TVerificationOptions& AVerification);
TTaskDialogOutcome ShowConfirmation(const TTaskDialogsTexts& ATexts, bool ADefaultIsYes);
TTaskDialogOutcome ShowConfirmationEx(const TTaskDialogsTexts& ATexts, bool ADefaultIsYes,
                                      std::uint16_t AKind, const TVerificationOptions& AVerification);
TTaskDialogOutcome ShowChoice(const TTaskDialogsTexts& ATexts, const std::vector<std::string>& AButtons);
TTaskDialogOutcome ShowChoiceEx(const TTaskDialogsTexts& ATexts, const std::vector<std::string>& AButtons,
                                std::uint16_t AKind, const TVerificationOptions& AVerification);
bool InputTextDialog(const std::string& APrompt, std::string& AText);

}  // namespace qv
