// The editor's save against other writers of the repository: another
// process (the qvdef program) and a second editing session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/json_document.h"
#include "shell/backup_edit_session.h"
#include "shell/edit_values.h"
#include "shell/qv_env.h"
#include "support/test_labels.h"
#include "support/test_support.h"

// The other writer is the qvdef program, run through the shell on the host
// staged by the posix backend.
QV_TEST_FILE_LABELS(kPosixHost);

namespace qv {

inline void PrintTo(TSaveConflictKind v, std::ostream* os) {
    *os << static_cast<int>(v);
}
inline void PrintTo(TSaveRefusal v, std::ostream* os) {
    *os << static_cast<int>(v);
}

namespace {

namespace fs = std::filesystem;
using TNext = TSaveConflictStep::TNext;
using test::ValuesOf;

class SaveConflictTest : public ::testing::Test {
public:
    void SetUp() override {
        fs::create_directories(volumes_ / "fixed");
        host_ = std::make_unique<test::StagedHost>("F: " + (volumes_ / "fixed").string() +
                                                   " type=fixed fs=NTFS\n");
    }

    fs::path Definitions() const { return host_->cRoot() / "ProgramData/Quorvel Vadi/5/BackupDefinitions"; }
    fs::path File(const std::string& name) const { return Definitions() / (name + ".qvdef"); }
    std::string Read(const std::string& name) const { return test::ReadHostFile(File(name)); }

    // "Photos", with a member this program does not know.
    std::string SavePhotos() const {
        TQvBackup b;
        b.SetName("Photos");
        b.SetID("Photos");
        b.SetTargetBasePath("F:\\");
        b.SetBackupFolder("Sauvegarde Photos");
        b.Sources().push_back(BackupEditSession::NewItem(TNewItemKind::Folder, "C:\\Docs"));
        const std::string file = GetBackupDefinitionsFolder() + "\\Photos.qvdef";
        json::Json document = json::Json::object();
        b.SaveTo(document);
        document["membreInconnu"] = "gardé";
        json::WriteFile(file, document);
        return file;
    }

    // The qvdef program, in another process, on the same repository.
    static void Qvdef(const std::string& args) {
        const std::string command = "'" QV_BINARY_DIR "/qvdef' " + args + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << args;
    }

    // Both steps of a save; the conflict of the step that met one.
    static TSaveConflict Save(BackupEditSession& s, const TBackupEditValues& v,
                              const std::function<void()>& between = {}) {
        const TSaveBegin begin = s.SaveBegin(v);
        EXPECT_EQ(begin.Refusal, TSaveRefusal::None);
        if (begin.Conflict.Kind != TSaveConflictKind::None) return begin.Conflict;
        if (between) between();
        const TSaveCommit commit = s.SaveCommit(v);
        EXPECT_EQ(commit.Refusal, TSaveRefusal::None);
        return commit.Conflict;
    }

    static TQvBackup Written(const fs::path& file) {
        TQvBackup b;
        b.LoadFrom(*json::ParseBytes(test::ReadHostFile(file)));
        return b;
    }

    test::TempDir volumes_;
    std::unique_ptr<test::StagedHost> host_;
};

// What another program did while the editor held the definition, met by
// SaveBegin or, when it came after it, by SaveCommit under the lock: the
// save writes nothing, says what happened, and the answer the user gives
// saves without undoing it.
TEST_F(SaveConflictTest, AnotherProgramsChangeIsNeverUndoneSilently) {
    struct Case {
        const char* what;
        const char* command;
        TSaveConflictKind kind;
        const char* newName;
        TSaveConflictAnswer answer;
        const char* savedAs;  // the definition's name once the answer saved it
        bool locked;          // the lock state the saved definition keeps
    };
    const Case cases[] = {
        {"locked", "lock Photos", TSaveConflictKind::Changed, "", TSaveConflictAnswer::SaveMine, "Photos",
         true},
        {"renamed", "rename Photos Pics", TSaveConflictKind::Renamed, "Pics",
         TSaveConflictAnswer::SaveUnderNewName, "Pics", false},
        {"deleted", "delete Photos", TSaveConflictKind::Deleted, "", TSaveConflictAnswer::SaveAsNew, "Photos",
         false},
    };
    for (const auto& c : cases) {
        for (const bool afterBegin : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (afterBegin ? ", after SaveBegin" : ", before the save"));
            host_.reset();
            host_ = std::make_unique<test::StagedHost>("F: " + (volumes_ / "fixed").string() +
                                                       " type=fixed fs=NTFS\n");
            const std::string file = SavePhotos();
            BackupEditSession session;
            session.Load(file);
            TBackupEditValues values = ValuesOf(session.Backup());
            values.Mirror = true;
            const auto other = [&] { Qvdef(c.command); };
            if (!afterBegin) other();
            const auto listing = [&] {
                std::map<std::string, std::string> files;
                for (const auto& e : fs::directory_iterator(Definitions()))
                    files[e.path().filename().string()] = test::ReadHostFile(e.path());
                return files;
            };
            TSaveConflict conflict;
            std::map<std::string, std::string> theirs;
            if (afterBegin) {
                conflict = Save(session, values, [&] {
                    other();
                    theirs = listing();
                });
            } else {
                theirs = listing();
                conflict = Save(session, values);
            }
            EXPECT_EQ(conflict.Kind, c.kind);
            EXPECT_EQ(conflict.Name, "Photos");
            EXPECT_EQ(conflict.NewName, c.newName);
            // Nothing written: the other program's work stands as it left it.
            EXPECT_EQ(listing(), theirs);

            const TSaveConflictStep step = session.AnswerConflict(conflict, c.answer, values);
            ASSERT_EQ(step.Next, TNext::SaveAgain);
            if (step.NameField) values.Name = *step.NameField;
            EXPECT_EQ(values.Name, c.savedAs);
            EXPECT_EQ(Save(session, values).Kind, TSaveConflictKind::None);

            const TQvBackup saved = Written(File(c.savedAs));
            EXPECT_TRUE(saved.Mirror());
            EXPECT_EQ(saved.Name(), c.savedAs);
            EXPECT_EQ(saved.Locked(), c.locked);
            if (std::string(c.savedAs) != "Photos") {
                EXPECT_FALSE(fs::exists(File("Photos")));
            }
            // A definition saved again as a new one starts a new document.
            if (c.kind != TSaveConflictKind::Deleted) {
                EXPECT_NE(Read(c.savedAs).find("membreInconnu"), std::string::npos);
            }
        }
    }
}

// Two editors on one backup: the second save is told, and the first one's
// change stands until its user chooses.
TEST_F(SaveConflictTest, TheSecondOfTwoEditorsIsToldAndTheFirstChangeStands) {
    const std::string file = SavePhotos();
    BackupEditSession first;
    BackupEditSession second;
    first.Load(file);
    second.Load(file);

    TBackupEditValues mine = ValuesOf(first.Backup());
    mine.Mirror = true;
    EXPECT_EQ(Save(first, mine).Kind, TSaveConflictKind::None);
    const std::string firstSaved = Read("Photos");

    TBackupEditValues theirs = ValuesOf(second.Backup());
    theirs.BackupFolder = "Ailleurs";
    const TSaveConflict conflict = Save(second, theirs);
    EXPECT_EQ(conflict.Kind, TSaveConflictKind::Changed);
    EXPECT_EQ(Read("Photos"), firstSaved);

    // Cancelling writes nothing and asks again at the next save.
    EXPECT_EQ(second.AnswerConflict(conflict, TSaveConflictAnswer::Cancel, theirs).Next, TNext::KeepEditing);
    EXPECT_EQ(Save(second, theirs).Kind, TSaveConflictKind::Changed);
    EXPECT_EQ(second.AnswerConflict(conflict, TSaveConflictAnswer::KeepOther, theirs).Next, TNext::Close);
    EXPECT_EQ(Read("Photos"), firstSaved);

    // The first editor saves again over its own save without a question.
    mine.TargetBasePath = "F:\\Nouveau";
    EXPECT_EQ(Save(first, mine).Kind, TSaveConflictKind::None);
    EXPECT_EQ(Written(File("Photos")).TargetBasePath(), "F:\\Nouveau");

    // Saving over the other version keeps what this program does not know.
    EXPECT_EQ(second.AnswerConflict(Save(second, theirs), TSaveConflictAnswer::SaveMine, theirs).Next,
              TNext::SaveAgain);
    EXPECT_EQ(Save(second, theirs).Kind, TSaveConflictKind::None);
    const TQvBackup saved = Written(File("Photos"));
    EXPECT_EQ(saved.BackupFolder(), "Ailleurs");
    EXPECT_FALSE(saved.Mirror());
    EXPECT_NE(Read("Photos").find("membreInconnu"), std::string::npos);
}

// A name the user typed before the other program's rename stays the
// user's: saving into the renamed definition renames it on.
TEST_F(SaveConflictTest, ANameTypedBeforeAnotherProgramsRenameIsKept) {
    const std::string file = SavePhotos();
    BackupEditSession session;
    session.Load(file);
    TBackupEditValues values = ValuesOf(session.Backup());
    values.Name = "Vacances";
    Qvdef("rename Photos Pics");
    const TSaveConflict conflict = Save(session, values);
    ASSERT_EQ(conflict.Kind, TSaveConflictKind::Renamed);
    const TSaveConflictStep step =
        session.AnswerConflict(conflict, TSaveConflictAnswer::SaveUnderNewName, values);
    EXPECT_EQ(step.Next, TNext::SaveAgain);
    EXPECT_FALSE(step.NameField);
    EXPECT_EQ(Save(session, values).Kind, TSaveConflictKind::None);
    EXPECT_TRUE(fs::exists(File("Vacances")));
    EXPECT_FALSE(fs::exists(File("Pics")));
    EXPECT_FALSE(fs::exists(File("Photos")));
}

// A definition kept outside the repository and deleted there is deleted,
// though the catalogue holds a copy imported from it.
TEST_F(SaveConflictTest, ADeletedDefinitionKeptElsewhereIsNotTakenForItsImportedCopy) {
    fs::create_directories(host_->cRoot() / "Ailleurs");
    TQvBackup b;
    b.SetName("Ailleurs");
    b.SetID("Ailleurs");
    b.SetTargetBasePath("F:\\");
    b.SaveToFile("C:\\Ailleurs\\Ailleurs.qvdef");
    BackupEditSession session;
    session.Load("C:\\Ailleurs\\Ailleurs.qvdef");
    Qvdef("import 'C:\\Ailleurs\\Ailleurs.qvdef'");
    ASSERT_TRUE(fs::exists(File("Ailleurs")));
    fs::remove(host_->cRoot() / "Ailleurs" / "Ailleurs.qvdef");
    EXPECT_EQ(Save(session, ValuesOf(session.Backup())).Kind, TSaveConflictKind::Deleted);
}

// The questions, each with its choices and the answers they give.
TEST(SaveConflictQuestionTest, EachConflictAsksWithItsChoices) {
    using A = TSaveConflictAnswer;
    struct Case {
        TSaveConflict conflict;
        const char* text;
        std::vector<std::string> choices;
        std::vector<A> answers;
    };
    const Case cases[] = {
        {{TSaveConflictKind::Changed, "Photos", "", ""},
         "La sauvegarde \"Photos\" a été modifiée par un autre programme",
         {"Conserver la version de l'autre programme et fermer l'éditeur",
          "Enregistrer mes modifications à la place de l'autre version", "Annuler"},
         {A::KeepOther, A::SaveMine, A::Cancel}},
        {{TSaveConflictKind::Deleted, "Photos", "", ""},
         "La sauvegarde \"Photos\" a été supprimée par un autre programme",
         {"L'enregistrer à nouveau comme une nouvelle sauvegarde", "Fermer l'éditeur sans enregistrer",
          "Annuler"},
         {A::SaveAsNew, A::Close, A::Cancel}},
        {{TSaveConflictKind::Renamed, "Photos", "Pics", ""},
         "La sauvegarde \"Photos\" a été renommée \"Pics\" par un autre programme",
         {"Enregistrer mes modifications dans la sauvegarde \"Pics\"", "Fermer l'éditeur sans enregistrer",
          "Annuler"},
         {A::SaveUnderNewName, A::Close, A::Cancel}},
    };
    for (const auto& c : cases) {
        const TSaveConflictQuestion q = BackupEditSession::ConflictQuestion(c.conflict);
        EXPECT_EQ(q.Text, c.text);
        EXPECT_NE(q.Description.find("Vos modifications n'ont pas été enregistrées."), std::string::npos);
        EXPECT_EQ(q.Choices, c.choices);
        EXPECT_EQ(q.Answers, c.answers);
    }
}

}  // namespace
}  // namespace qv
