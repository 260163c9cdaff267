#include "shell/program_entry.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace qv {
namespace {

struct Recorder {
    int created = 0;
    std::vector<std::string> calls;
};

class RecordingWindow : public EditorWindowHost {
public:
    explicit RecordingWindow(Recorder& r) : r_(r) {}
    void InitForNewBackup() override { r_.calls.push_back("new"); }
    void LoadFromFile(const std::string& path) override { r_.calls.push_back("load:" + path); }
    int RunLoop() override {
        r_.calls.push_back("loop");
        return 0;
    }

private:
    Recorder& r_;
};

int RunEntry(const std::string& line, Recorder& r) {
    return RunEditorEntry(line, [&r] {
        ++r.created;
        return std::make_unique<RecordingWindow>(r);
    });
}

TEST(ProgramEntry, WithoutRequestShowsOnlyTheErrorAndOpensNoWindow) {
    test::ScopedPresenter presenter;
    Recorder r;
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
    EXPECT_EQ(r.calls, (std::vector<std::string>{"new", "loop"}));
    EXPECT_TRUE(presenter->Shown().empty());
}

TEST(ProgramEntry, EditLoadsTheNamedFileOrTheEmptyPath) {
    test::ScopedPresenter presenter;
    Recorder quoted;
    RunEntry(R"(qv -editbackup:"C:\Mes docs\a.qvdef")", quoted);
    EXPECT_EQ(quoted.calls, (std::vector<std::string>{R"(load:C:\Mes docs\a.qvdef)", "loop"}));
    Recorder spaced;
    RunEntry(R"(qv -editbackup "C:\a.qvdef")", spaced);
    EXPECT_EQ(spaced.calls, (std::vector<std::string>{"load:", "loop"}));
}

}  // namespace
}  // namespace qv
