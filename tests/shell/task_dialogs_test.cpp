/*
 * Checks the task-dialog helpers through a ScriptedPresenter. That presenter records each request
 * and answers from a queue. When the queue is empty, a Yes/No dialog gets its default button and a
 * command-link dialog gets the first link. Each test installs the presenter with ScopedPresenter
 * before any dialog is shown.
 */
#include "shell/task_dialogs.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qv {
namespace {

// The footer icon sits in the high byte: main 5 with footer 2 packs to 0x205. A footer value of 7
// reads back as None, and a main value of 9 reads back as Default.
TEST(TaskDialogs, KindPacksTheFooterIconInTheHighByte) {
    EXPECT_EQ(MakeDialogKind(3, 0), 3);
    EXPECT_EQ(MakeDialogKind(5, 2), 0x205);
    EXPECT_EQ(MainIconOfKind(MakeDialogKind(5, 1)), MainIcon::Error);
    EXPECT_EQ(FooterIconOfKind(MakeDialogKind(5, 1)), FooterIcon::Warning);
    EXPECT_EQ(FooterIconOfKind(MakeDialogKind(5, 7)), FooterIcon::None);
    EXPECT_EQ(MainIconOfKind(9), MainIcon::Default);
}

// Only the text decides the flag: any non-empty text turns verification on.
TEST(TaskDialogs, VerificationIsEnabledByANonEmptyText) {
    EXPECT_TRUE(MakeVerificationOptions("Ne plus demander").EnableVerification);
    EXPECT_FALSE(NoVerification().EnableVerification);
}

// ShowError, ShowWarning and ShowInformation are expected to pass kinds 5, 3 and 2. Each shows
// only an Ok button, so Accepted holds whatever button comes back.
TEST(TaskDialogs, MessagesUseTheirIconsAndAreAlwaysAccepted) {
    test::ScopedPresenter presenter;
    EXPECT_TRUE(ShowError(MakeTaskDialogsTexts("e", "d")).Accepted);
    EXPECT_TRUE(ShowWarning(MakeTaskDialogsTexts("w")).Accepted);
    EXPECT_TRUE(ShowInformation(MakeTaskDialogsTexts("i")).Accepted);
    const auto& shown = presenter->Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, 5);
    EXPECT_EQ(shown[0].texts.Description, "d");
    EXPECT_EQ(shown[1].kind, 3);
    EXPECT_EQ(shown[2].kind, 2);
    for (const auto& r : shown) EXPECT_EQ(r.buttons, TaskDialogRequest::Buttons::Ok);
}

TEST(TaskDialogs, ConfirmationIsAcceptedOnlyByYes) {
    test::ScopedPresenter presenter;
    struct Case {
        bool defaultYes;
        std::optional<int> press;
        bool accepted;
        int answer;
    };
    // With no pressed button, the presenter answers with the default button. So defaultYes=true
    // gives kIdYes and is accepted, and defaultYes=false gives kIdNo and is refused. Cancel is
    // refused, and its identifier is still reported as the answer.
    for (const Case c : {Case{true, std::nullopt, true, kIdYes}, Case{false, std::nullopt, false, kIdNo},
                         Case{false, kIdYes, true, kIdYes}, Case{true, kIdNo, false, kIdNo},
                         Case{true, kIdCancel, false, kIdCancel}}) {
        if (c.press) presenter->Answer(*c.press);
        const auto outcome = ShowConfirmation(MakeTaskDialogsTexts("q"), c.defaultYes);
        EXPECT_EQ(outcome.Accepted, c.accepted);
        EXPECT_EQ(outcome.Answer, c.answer);
        EXPECT_EQ(presenter->Shown().back().defaultButton, c.defaultYes ? kIdYes : kIdNo);
        EXPECT_EQ(presenter->Shown().back().kind, 3);
    }
}

TEST(TaskDialogs, ChoiceReturnsTheIndexOfTheCommandLink) {
    test::ScopedPresenter presenter;
    const std::vector<std::string> links{"un", "deux", "trois"};
    for (int i = 0; i < 3; ++i) {
        // The button identifier is kFirstCommandLinkId + i, and the outcome must give the plain
        // index i. The checkbox is ticked only on the third answer.
        presenter->Answer(kFirstCommandLinkId + i, i == 2);
        const auto outcome = ShowChoice(MakeTaskDialogsTexts("choix"), links);
        EXPECT_EQ(outcome.Answer, i);
        EXPECT_TRUE(outcome.Accepted);
        EXPECT_EQ(outcome.VerificationChecked, i == 2);
    }
    EXPECT_EQ(presenter->Shown().back().commandLinks, links);
    EXPECT_EQ(presenter->Shown().back().kind, 1);
}

TEST(TaskDialogs, InputHandsTheTextBackEvenWhenCancelled) {
    test::ScopedPresenter presenter;
    // The scripted input overwrites the text even though it reports a cancel.
    presenter->AnswerInput(false, "modifié");
    std::string text = "avant";
    EXPECT_FALSE(InputTextDialog("Nom", text));
    EXPECT_EQ(text, "modifié");
}

}  // namespace
}  // namespace qv
