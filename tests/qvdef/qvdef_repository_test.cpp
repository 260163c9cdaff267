#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "model/json_document.h"
#include "qvdef/qvdef_commands.h"
#include "qvdef/qvdef_runner.h"
#include "repository/repository_fixture.h"
#include "repository/task_server.h"
#include "support/test_labels.h"
#include "support/test_support.h"

// A repository on C: itself, staged through the posix backend's drive map,
// and the engine's end of the task pipe as a Unix socket served by the test.
QV_TEST_FILE_LABELS(kPosixHost);

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::StagedRepository;

using Result = test::QvdefResult;
using test::Qvdef;

constexpr const char* kNameUsed =
    "Le nom de la sauvegarde est déjà utilisé. Choisissez un autre nom, puis recommencez.\n";
constexpr const char* kNoID =
    "Le nom de la sauvegarde doit contenir au moins un caractère autre que l'espace et les caractères \" * / "
    ": < > ? \\ |.\n";
constexpr const char* kControl =
    "Le nom de la sauvegarde ne doit contenir aucun caractère de contrôle (tabulation, saut de ligne, "
    "échappement...).\n";

// A link that leads to itself: every open and stat of it fails, as on a
// failing disk, without saying that nothing is there.
void MakeUnreadable(const fs::path& path) {
    fs::remove(path);
    fs::create_symlink(path.filename(), path);
}

// Four backups on 2026-03-10 at 10:00 local time (UTC+2):
//   Manuel    not scheduled, never run
//   Photos    daily at 20:00, last run yesterday 20:30 local
//   Unique    one run on 2026-01-01, long past
//   Vacances  daily at 20:00, locked, never run since its creation on 03-01
class QvdefRepositoryTest : public ::testing::Test {
protected:
    QvdefRepositoryTest() {
        json::Json manual = test::DefinitionDocument("Manuel", "Manuel");
        manual["config"]["scheduling"]["autoExec"] = false;
        repo_.WriteDocument(repo_.DefinitionsHost() / "Manuel.qvdef", manual);

        repo_.AddDefinition("Photos", "Photos");
        repo_.AddRecord("Photos",
                        {{"lastExecInformation",
                          {{"execDate", test::UnixSeconds(2026, 3, 9, 18, 30)}, {"processID", 4242}}}});

        json::Json once = test::DefinitionDocument("Unique", "Unique");
        once["config"]["scheduling"]["autoExecParams"]["recurringType"] = 0;
        repo_.WriteDocument(repo_.DefinitionsHost() / "Unique.qvdef", once);

        json::Json holidays = test::DefinitionDocument("Vacances", "Vacances");
        holidays["locked"] = true;
        holidays["creationDate"] = test::UnixSeconds(2026, 3, 1, 0);
        repo_.WriteDocument(repo_.DefinitionsHost() / "Vacances.qvdef", holidays);

        // A folder where the record of "Bloqué" would go: a rename to that
        // name cannot move the record.
        repo_.WriteBytes(repo_.ExecutionsHost() / "Bloqué.qvexec" / "x", "x");
    }

    std::string Def(const std::string& id) const {
        return StagedRepository::Definitions() + "\\" + id + ".qvdef";
    }
    bool Locked(const std::string& id) const { return json::GetBool(*json::ParseFile(Def(id)), "locked"); }

    StagedRepository repo_;
    test::ScopedClock clock_{EncodeDateTime(2026, 3, 10, 8, 0), 120};
    test::ScopedTimeZone tz_{"QVT-2"};  // UTC+2, no summer time
};

TEST_F(QvdefRepositoryTest, ListShowsEveryBackupAsTheEditorWould) {
    const Result r = Qvdef({"list"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "ID\tNom\tVerrouillée\tDernière exécution\tProchaine exécution\n"
              "Manuel\tManuel\tnon\tjamais\tnon planifiée\n"
              "Photos\tPhotos\tnon\t2026-03-09 20:30:00\t2026-03-10 20:00:00 (Aujourd'hui, 20h 00)\n"
              "Unique\tUnique\tnon\tjamais\taucune\n"
              "Vacances\tVacances\toui\tjamais\tImminente.\n");
    EXPECT_EQ(Qvdef({"list", "en trop"}).code, qvdef::kExitUsage);
}

TEST_F(QvdefRepositoryTest, CommandsAndTheirOutcomes) {
    repo_.WriteDocument(repo_.host().cRoot() / "import" / "Neuf.qvdef",
                        test::DefinitionDocument("Neuf", "Neuf"));
    repo_.WriteDocument(repo_.host().cRoot() / "import" / "Double.qvdef",
                        test::DefinitionDocument("x", "PHOTOS"));
    repo_.WriteBytes(repo_.host().cRoot() / "import" / "bad.qvdef", "{");
    const std::string importHost = (repo_.host().cRoot() / "import").string();
    const auto gone = [&](const std::string& id) {
        return !fs::exists(repo_.DefinitionsHost() / (id + ".qvdef"));
    };

    const struct {
        std::vector<std::string> args;
        int code;
        std::string out, err;
        std::function<bool()> after;
    } cases[] = {
        {{"next", "photos"}, 0, "2026-03-10 20:00:00 (Aujourd'hui, 20h 00)\n", "", nullptr},
        {{"next", "Vacances"}, 0, "Imminente.\n", "", nullptr},
        {{"next", "Inconnue"}, 1, "", "Sauvegarde introuvable : \"Inconnue\".\n", nullptr},
        {{"next"}, 2, "", "Utilisation : qvdef next ID\n", nullptr},
        {{"rename", "Photos", "Photos 2014/2015"},
         0,
         "Photos 2014 2015\t" + Def("Photos 2014 2015") + "\n",
         "",
         [&] { return gone("Photos") && !gone("Photos 2014 2015"); }},
        {{"rename", "Photos", "VACANCES"}, 1, "", kNameUsed, [&] { return !gone("Photos"); }},
        {{"rename", "Photos", "Bloqué"},
         1,
         "",
         "Une erreur inconnue est survenue durant le renommage de la sauvegarde.\n",
         nullptr},
        {{"rename", "Inconnue", "X"}, 1, "", "Sauvegarde introuvable : \"Inconnue\".\n", nullptr},
        {{"rename", "Photos"}, 2, "", "Utilisation : qvdef rename ID NOUVEAU_NOM\n", nullptr},
        {{"duplicate", "Vacances", "Copie"},
         0,
         "Copie\t" + Def("Copie") + "\n",
         "",
         [&] { return Locked("Copie") && !gone("Vacances"); }},
        {{"duplicate", "Vacances", "photos"}, 1, "", kNameUsed, nullptr},
        {{"delete", "vacances"}, 0, "", "", [&] { return gone("Vacances"); }},
        {{"delete", "Inconnue"}, 1, "", "Sauvegarde introuvable : \"Inconnue\".\n", nullptr},
        {{"lock", "Photos"}, 0, "", "", [&] { return Locked("Photos"); }},
        {{"lock", "Vacances"}, 0, "", "", [&] { return Locked("Vacances"); }},
        {{"unlock", "Vacances"}, 0, "", "", [&] { return !Locked("Vacances"); }},
        {{"import", importHost + "/Neuf.qvdef"},
         0,
         "Neuf\t" + Def("Neuf") + "\n",
         "",
         [&] { return !gone("Neuf"); }},
        {{"import", "C:\\import\\Double.qvdef"},
         1,
         "",
         "Une sauvegarde portant le même identifiant ou le même nom de fichier existe déjà.\n",
         nullptr},
        {{"import", "C:\\import\\bad.qvdef"},
         1,
         "",
         "Le fichier \"C:\\import\\bad.qvdef\" n'est pas une définition de sauvegarde valide.\n",
         nullptr},
        {{"import"}, 2, "", "Utilisation : qvdef import FICHIER\n", nullptr},
        {{"running", "Photos"}, 1, "", "La sauvegarde \"Photos\" n'est pas en cours d'exécution.\n", nullptr},
        // Names that no backup may take, refused as the editor refuses them.
        {{"rename", "Photos", ""},
         1,
         "",
         "Vous devez saisir un nom pour la sauvegarde\n",
         [&] { return !gone("Photos") && !fs::exists(repo_.DefinitionsHost() / ".qvdef"); }},
        {{"rename", "Photos", " / ? "}, 1, "", kNoID, [&] { return !gone("Photos"); }},
        {{"duplicate", "Vacances", "\""}, 1, "", kNoID, nullptr},
        {{"rename", "Photos", "Photos\tbis"}, 1, "", kControl, [&] { return !gone("Photos"); }},
        {{"rename", "Photos", "Photos\n"}, 1, "", kControl, [&] { return !gone("Photos"); }},
        {{"duplicate", "Vacances", "\x1b[31mRouge"}, 1, "", kControl, [&] { return gone("\x1b[31mRouge"); }},
        {{"duplicate", "Vacances", "Cloche\a"}, 1, "", kControl, nullptr},
        {{"duplicate", "Vacances", "C1 \u0085"}, 1, "", kControl, nullptr},
    };
    for (const auto& c : cases) {
        // Each command on the repository as staged.
        const auto snapshot = repo_.DataFolder().string() + ".orig";
        fs::copy(repo_.DataFolder(), snapshot, fs::copy_options::recursive);
        const Result r = Qvdef(c.args);
        const std::string what = c.args.empty() ? "" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.code, c.code) << what << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
        if (c.after) {
            EXPECT_TRUE(c.after()) << what;
        }
        fs::remove_all(repo_.DataFolder());
        fs::rename(snapshot, repo_.DataFolder());
    }
}

// What could not be read is said, not taken for nothing: a definition that
// the disk fails to read is named, a record that it fails to read shows an
// unknown history, and the list then fails.
TEST_F(QvdefRepositoryTest, ListTellsWhatItCouldNotRead) {
    repo_.AddDefinition("Perdue", "Perdue");
    MakeUnreadable(repo_.DefinitionsHost() / "Perdue.qvdef");
    MakeUnreadable(repo_.ExecutionsHost() / "Unique.qvexec");
    const Result r = Qvdef({"list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("\nManuel\tManuel\tnon\tjamais\tnon planifiée\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nUnique\tUnique\tnon\tinconnue\tinconnue\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Perdue"), std::string::npos) << r.out;
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(r.out), 5);
    EXPECT_EQ(lines(r.err), 2) << r.err;
    EXPECT_NE(r.err.find("Perdue.qvdef"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Unique.qvexec"), std::string::npos) << r.err;

    // Looked up by a name it may hold, the unreadable file is named too.
    const Result next = Qvdef({"next", "Perdue"});
    EXPECT_EQ(next.code, 1);
    EXPECT_NE(next.err.find("Perdue.qvdef"), std::string::npos) << next.err;
}

// What another program stored is shown, not played: control characters of
// a name reach the terminal as escapes.
TEST_F(QvdefRepositoryTest, ListEscapesStoredNames) {
    repo_.AddDefinition("Son\a\x1b[2J\tici\\là\u0085", "Cloche");
    const Result r = Qvdef({"list"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\nCloche\tSon\\x07\\x1b[2J\\tici\\\\là\\u0085\tnon\tjamais\t"), std::string::npos)
        << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6);

    // So is a stored ID that a message names.
    repo_.WriteDocument(repo_.DefinitionsHost() / "Sonnerie.qvdef",
                        test::DefinitionDocument("Sonnerie", "Son\a"));
    const Result running = Qvdef({"running", "Son\a"});
    EXPECT_EQ(running.err, "La sauvegarde \"Son\\x07\" n'est pas en cours d'exécution.\n");
}

TEST_F(QvdefRepositoryTest, RunningShowsTheTaskOfTheEngine) {
    test::Reply reply;
    reply.backupID = u"Photos";
    reply.backupName = u"Photos de l'\u00E9t\u00E9";
    reply.targetFolder = u"E:\\Sauvegardes";
    reply.progress = 42;
    reply.removable = 1;
    test::TaskServer server(repo_.host().dir().path() / "pipes", 4242,
                            {{test::Behaviour::Answer, Encode(reply)}});
    const Result r = Qvdef({"running", "Photos"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "ID : Photos\nNom : Photos de l'été\nCible : E:\\Sauvegardes\nProgression : 42\n"
              "Disque amovible : oui\nArrière-plan : non\n");
}

}  // namespace
}  // namespace qv
