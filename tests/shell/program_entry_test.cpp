/*
 * Tests RunEditorEntry, which reads the command line, picks a new backup, an edit or nothing, and
 * drives an editor window built by a factory the test passes in. A Recorder, shared by reference
 * with each RecordingWindow, logs the window calls in order and can make one of them throw.
 * ScopedPresenter captures the dialogs instead of showing them. Each test checks the calls, the
 * exit code and the dialog texts.
 */
#include "shell/program_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "support/test_support.h"

namespace qv {
namespace {

// created counts factory calls, so 0 proves no window was made; loads is what LoadFromFile
// answers.
struct Recorder {
    int created = 0;
    std::vector<std::string> calls;
    bool loads = true;
    // The call ("new", "load", "loop") that raises, and what it raises.
    std::string failingCall;
    std::function<void()> raise;
};

class RecordingWindow : public EditorWindowHost {
public:
    explicit RecordingWindow(Recorder& r) : r_(r) {}
    // Each override logs before it may raise, so the log includes the call that threw.
    void InitForNewBackup() override {
        r_.calls.push_back("new");
        if (r_.failingCall == "new") r_.raise();
    }
    bool LoadFromFile(const std::string& path) override {
        r_.calls.push_back("load:" + path);
        if (r_.failingCall == "load") r_.raise();
        return r_.loads;
    }
    int RunLoop() override {
        r_.calls.push_back("loop");
        if (r_.failingCall == "loop") r_.raise();
        return 0;
    }

private:
    Recorder& r_;
};

// The factory captures r by reference, so r must outlive the call.
int RunEntry(const std::string& line, Recorder& r) {
    return RunEditorEntry(line, [&r] {
        ++r.created;
        return std::make_unique<RecordingWindow>(r);
    });
}

TEST(ProgramEntry, WithoutRequestShowsOnlyTheErrorAndOpensNoWindow) {
    test::ScopedPresenter presenter;
    Recorder r;
    // The program path alone is no request: the error dialog is the only effect, and the exit code
    // is still 0.
    EXPECT_EQ(RunEntry(R"("C:\qv\qvbackupeditor.exe")", r), 0);
    EXPECT_EQ(r.created, 0);
    ASSERT_EQ(presenter->Shown().size(), 1u);
    const auto& shown = presenter->Shown()[0];
    EXPECT_EQ(shown.texts.Text, "Impossible de continuer");
    EXPECT_EQ(shown.texts.Description, "Cette application nécessite des paramètres.");
    EXPECT_EQ(shown.texts.Footer, "");
    EXPECT_EQ(shown.kind, 5);
}

TEST(ProgramEntry, BothRequestsStartANewBackup) {
    test::ScopedPresenter presenter;
    Recorder r;
    RunEntry(R"(qv -editbackup:"C:\a.qvdef" -createbackup)", r);
    // With both requests, -createbackup wins, so nothing is loaded.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"new", "loop"}));
    EXPECT_TRUE(presenter->Shown().empty());
}

TEST(ProgramEntry, EditLoadsTheNamedFileOrTheEmptyPath) {
    test::ScopedPresenter presenter;
    Recorder quoted;
    RunEntry(R"(qv -editbackup:"C:\Mes docs\a.qvdef")", quoted);
    EXPECT_EQ(quoted.calls, (std::vector<std::string>{R"(load:C:\Mes docs\a.qvdef)", "loop"}));
    Recorder spaced;
    // With a space instead of the colon, the path becomes a separate entry. An empty path is
    // therefore loaded, and the loop still runs.
    RunEntry(R"(qv -editbackup "C:\a.qvdef")", spaced);
    EXPECT_EQ(spaced.calls, (std::vector<std::string>{"load:", "loop"}));
}

TEST(ProgramEntry, AFileThatCannotBeLoadedEndsTheProgramWithoutTheLoop) {
    test::ScopedPresenter presenter;
    Recorder r;
    r.loads = false;
    // A false answer from LoadFromFile returns kEditorExitLoadFailed before RunLoop is reached.
    EXPECT_EQ(RunEntry(R"(qv -editbackup:"C:\absent.qvdef")", r), kEditorExitLoadFailed);
    EXPECT_EQ(r.calls, (std::vector<std::string>{R"(load:C:\absent.qvdef)"}));
}

TEST(ProgramEntry, AnEscapedExceptionIsShownAndEndsTheProgram) {
    struct Case {
        std::string line;
        std::string failingCall;
        std::function<void()> raise;
        std::string description;
    };
    // A std::exception gives its what() as the description, bad_alloc included; anything else,
    // here an int, gives a fixed text.
    const Case cases[] = {
        {"qv -createbackup", "new",
         [] { throw std::runtime_error("Impossible d'ouvrir le fichier \"C:\\qv.conf\". Accès refusé."); },
         "Impossible d'ouvrir le fichier \"C:\\qv.conf\". Accès refusé."},
        {R"(qv -editbackup:"C:\a.qvdef")", "load", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
        {"qv -createbackup", "loop", [] { throw 42; }, "Erreur inconnue."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingCall);
        // A fresh presenter and recorder for each case make Shown hold only this case's dialog.
        test::ScopedPresenter presenter;
        Recorder r;
        r.failingCall = c.failingCall;
        r.raise = c.raise;
        EXPECT_EQ(RunEntry(c.line, r), kEditorExitUnexpectedError);
        ASSERT_EQ(presenter->Shown().size(), 1u);
        const auto& shown = presenter->Shown()[0];
        EXPECT_EQ(shown.texts.Text, "L'éditeur de sauvegardes doit se fermer");
        EXPECT_EQ(shown.texts.Description, c.description);
        EXPECT_EQ(shown.kind, 5);
        EXPECT_EQ(shown.buttons, TaskDialogRequest::Buttons::Ok);
    }
}

// EndOnEscapedException ends the process, so it runs in a death test's child. The expected output
// is a regular expression, hence the escaped final dot.
TEST(ProgramEntryDeathTest, AnExceptionFromAnEventHandlerIsShownAndEndsTheProcessAtOnce) {
    // The default presenter prints the dialog on standard error.
    EXPECT_EXIT(EndOnEscapedException(std::make_exception_ptr(std::runtime_error("Disque plein."))),
                ::testing::ExitedWithCode(kEditorExitUnexpectedError),
                "Quorvel Vadi - L'éditeur de sauvegardes doit se fermer\nDisque plein\\.");
}

}  // namespace
}  // namespace qv
