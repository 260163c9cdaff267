/*
 * Applies the label declarations to the registered GoogleTest tests, then runs them. Each
 * QV_TEST_LABELS macro calls DeclareLabels during static initialisation, which fills
 * Declarations(). RunDeclaredTests then walks every registered test and gathers the labels whose
 * declarations match it. Any declaration that matched nothing stops the program. For each test the
 * user's filter selects, it checks the needs against --qv_lacks and the cached machine probes, and
 * the groups against --qv_only. Tests that are left out are added to --gtest_filter as negative
 * patterns before RUN_ALL_TESTS. It must run after InitGoogleTest has parsed the filter.
 */
#include "support/test_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace qv::test {
namespace {

// need=true means an unmet label leaves the test out. need=false marks a group, which only
// --qv_only uses to pick tests.
struct LabelInfo {
    Label label;
    const char* name;  // the enumerator's, from which the identifier comes
    bool need;
    const char* meaning;
};

// Yields both the enumerator and its spelling, so a row's name cannot drift from its label.
#define QV_LABEL_(name) Label::name, #name

// clang-format off
constexpr LabelInfo kLabels[] = {
    {QV_LABEL_(kPosixHost), true,
     "the posix backend: a host staged through its drive map, .reg file or TZ, host paths, or the "
     "build machine's own calls and programs"},
    {QV_LABEL_(kRoot), true, "root"},
    {QV_LABEL_(kSambaServer), true, "a Samba server started by the test (root and /usr/sbin/smbd)"},
    {QV_LABEL_(kXvfb), true, "a private X server (Xvfb)"},
    {QV_LABEL_(kShellLinkLibrary), true, "the shell link library (liblnk) on a posix host"},
    {QV_LABEL_(kSecondFileSystem), true,
     "a second writable file system (/dev/shm, beside the temporary folder)"},
    {QV_LABEL_(kFileSymlinks), true,
     "symbolic links to files, and junctions, that the system makes and shows as links"},
    {QV_LABEL_(kSystemTrustStore), true,
     "a TLS client that checks a server's certificate against the system's trust store"},
    {QV_LABEL_(kWindowsSystemTexts), true, "Windows' own French system error texts"},
    {QV_LABEL_(kStallingSmtpServer), true, "SMTP test servers that can be made to stall"},
    {QV_LABEL_(kScreenshotFolder), true,
     "a folder for the screenshots (QV_SCREENSHOT_DIR), given by scripts/screenshots.sh"},
    {QV_LABEL_(kWorkerThreads), false, "exercises the worker threads (the ThreadSanitizer run)"},
    {QV_LABEL_(kTimeZones), false,
     "reads the time zone of its process (the Windows run repeats it in chosen zones)"},
    {QV_LABEL_(kScaledScreen), false, "runs again on a 1280 x 900 screen scaled to 200 %"},
};
// clang-format on

const LabelInfo& Info(Label label) {
    // Every enumerator must have a row in kLabels; a label without one aborts the program.
    for (const LabelInfo& info : kLabels) {
        if (info.label == label) return info;
    }
    std::abort();
}

// kPosixHost gives posix-host: the leading k dropped, a dash before each
// capital that follows a small letter or a digit, all in small letters.
// tests/CMakeLists.txt turns the declarations into labels the same way.
std::string Identifier(const char* name) {
    // Tracing "kSambaServer": the k is skipped and "S" is first, so no dash. The second "S"
    // follows "a", so a dash goes in, giving "samba-server". Consecutive capitals get no dash
    // between them.
    std::string id;
    for (const char* c = name + 1; *c; ++c) {
        const bool capital = *c >= 'A' && *c <= 'Z';
        if (capital && c > name + 1 && ((c[-1] >= 'a' && c[-1] <= 'z') || (c[-1] >= '0' && c[-1] <= '9'))) {
            id += '-';
        }
        id += capital ? static_cast<char>(*c - 'A' + 'a') : *c;
    }
    return id;
}

// Recomputes each identifier on every call. An unknown or empty id gives nullptr.
const LabelInfo* FindLabel(std::string_view id) {
    for (const LabelInfo& info : kLabels) {
        if (id == Identifier(info.name)) return &info;
    }
    return nullptr;
}

struct Declaration {
    std::string suite;  // empty: every test of the file
    std::string test;   // empty: every test of the suite
    std::string file;
    int line;
    std::vector<Label> labels;
    bool matched = false;
};

// A function-local static is built on first use, so declarations made by static initialisers in
// other files find it ready, whatever their order.
std::vector<Declaration>& Declarations() {
    static std::vector<Declaration> declarations;
    return declarations;
}

// A suite instantiated with parameters is named "Prefix/Suite", its tests
// "Name/0"; the declaration names them as written in TEST_P.
bool SuiteMatches(const std::string& declared, std::string_view actual) {
    // "Fast/BackupTest" matches a declared "BackupTest" through the part after its last slash.
    if (actual == declared) return true;
    const auto slash = actual.rfind('/');
    return slash != std::string_view::npos && actual.substr(slash + 1) == declared;
}

bool TestMatches(const std::string& declared, std::string_view actual) {
    // "Name/0" matches "Name", but "NameX" does not, because a slash must follow the prefix.
    if (actual == declared) return true;
    return actual.size() > declared.size() && actual.substr(0, declared.size()) == declared &&
           actual[declared.size()] == '/';
}

bool Matches(const Declaration& d, const testing::TestInfo& info) {
    // A file-wide declaration compares the __FILE__ it recorded with the test's file as exact
    // strings.
    if (d.suite.empty()) return d.file == info.file();
    return SuiteMatches(d.suite, info.test_suite_name()) &&
           (d.test.empty() || TestMatches(d.test, info.name()));
}

// GoogleTest's filter patterns: '*' any run of characters, '?' one.
bool Glob(std::string_view pattern, std::string_view name) {
    // Backtracks to the last '*' only. Tracing "a*c" against "abc": 'a' matches, then '*' records
    // starP=1 and starN=1. 'c' fails on 'b', so the star absorbs 'b' (n=2), and 'c' then matches.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool AnyGlob(std::string_view patterns, std::string_view name) {
    while (true) {
        const auto colon = patterns.find(':');
        // The whole rest of the list is taken as the pattern when no colon is left. An empty
        // segment, as in "a::b", matches only an empty name.
        if (Glob(patterns.substr(0, colon), name)) return true;
        if (colon == std::string_view::npos) return false;
        patterns.remove_prefix(colon + 1);
    }
}

// Whether --gtest_filter (positive patterns, then '-' and negative ones)
// selects the test.
bool FilterSelects(const std::string& filter, const std::string& name) {
    // Only the first dash splits the filter. An empty positive part counts as "*": with
    // "-Foo.Bar", every test except Foo.Bar is selected.
    const auto dash = filter.find('-');
    const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
    if (!AnyGlob(positive.empty() ? "*" : positive, name)) return false;
    return dash == std::string::npos || !AnyGlob(std::string_view(filter).substr(dash + 1), name);
}

// The labels are comma-separated. The first unknown id prints an error and returns false, keeping
// the labels already inserted. An empty list adds nothing and succeeds.
bool ParseLabels(std::string_view list, const char* flag, std::set<Label>& out) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view id = list.substr(0, comma);
        const LabelInfo* info = FindLabel(id);
        if (!info) {
            std::cerr << flag << ": unknown label \"" << id
                      << "\"; the labels are in tests/support/test_labels.h\n";
            return false;
        }
        out.insert(info->label);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return true;
}

// The needs this machine meets, each asked once.
bool Offers(Label need) {
    // Each probe runs at most once per program, since probes such as dlopen or spawning a shell
    // cost time. The screenshot folder counts as offered only when its variable is set and
    // non-empty.
    static std::map<Label, bool> known;
    const auto found = known.find(need);
    if (found != known.end()) return found->second;
    bool offered;
    if (need == Label::kScreenshotFolder) {
        const char* folder = std::getenv("QV_SCREENSHOT_DIR");
        offered = folder && *folder;
    } else {
        offered = MachineOffers(need);
    }
    known.emplace(need, offered);
    return offered;
}

std::string Joined(const std::vector<Label>& labels) {
    std::string text;
    for (Label label : labels) text += (text.empty() ? "" : ",") + LabelId(label);
    return text;
}

}  // namespace

std::string LabelId(Label label) {
    return Identifier(Info(label).name);
}

// Returns true only so the macro can use the call to initialise a static bool.
bool DeclareLabels(const char* suite, const char* test, const char* file, int line,
                   std::initializer_list<Label> labels) {
    Declarations().push_back({suite, test, file, line, labels});
    return true;
}

// argv has already been stripped of GoogleTest's own flags. An unknown --qv_ option or label
// returns exit code 2.
int RunDeclaredTests(int argc, char** argv) {
    std::set<Label> lacks, only;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // 11 and 10 are the lengths of the "--qv_lacks=" and "--qv_only=" prefixes.
        if (arg.starts_with("--qv_lacks=")) {
            if (!ParseLabels(arg.substr(11), "--qv_lacks", lacks)) return 2;
        } else if (arg.starts_with("--qv_only=")) {
            if (!ParseLabels(arg.substr(10), "--qv_only", only)) return 2;
        } else if (arg == "--qv_labels") {
            list = true;
        } else if (arg.starts_with("--qv_")) {
            std::cerr << "unknown option " << arg << " (see tests/support/test_labels.h)\n";
            return 2;
        }
    }

    struct Test {
        std::string name;
        std::vector<Label> labels;
    };
    std::vector<Test> tests;
    testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    // Every registered test is visited, even one the user's filter drops, so each declaration gets
    // its chance to be marked as matched.
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            Test test{std::string(info.test_suite_name()) + "." + info.name(), {}};
            for (Declaration& d : Declarations()) {
                if (!Matches(d, info)) continue;
                d.matched = true;
                for (Label label : d.labels) {
                    // Labels keep their first-declared order, and a label declared twice (file and
                    // test) appears once.
                    if (std::find(test.labels.begin(), test.labels.end(), label) == test.labels.end()) {
                        test.labels.push_back(label);
                    }
                }
            }
            tests.push_back(std::move(test));
        }
    }
    bool stale = false;
    for (const Declaration& d : Declarations()) {
        if (d.matched) continue;
        stale = true;
        std::cerr << d.file << ":" << d.line << ": the labels declared for "
                  << (d.suite.empty() ? "this file" : d.suite + "." + (d.test.empty() ? "*" : d.test))
                  << " name no test of this program (renamed or removed?)\n";
    }
    // Exits with code 1 before any test runs, so a stale declaration is never hidden by passing
    // tests.
    if (stale) return 1;
    // The CTest discovery lists every test; each then runs alone and is
    // left out there.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    const std::string filter = GTEST_FLAG_GET(filter);
    std::string removed;
    for (const Test& test : tests) {
        // Tests outside the user's filter are neither listed nor reported as skipped.
        if (!FilterSelects(filter, test.name)) continue;
        std::vector<Label> unmet;
        bool picked = only.empty();
        for (Label label : test.labels) {
            const LabelInfo& info = Info(label);
            // A group never counts as unmet. Offers is asked only when --qv_lacks has not already
            // named the need.
            if (info.need && (lacks.count(label) || !Offers(label))) unmet.push_back(label);
            if (only.count(label)) picked = true;
        }
        // --qv_labels prints one line per test and then exits with code 0 without running
        // anything.
        if (list) {
            std::cout << test.name << "\t"
                      << (!picked         ? "not picked"
                          : unmet.empty() ? "runs"
                                          : "left out")
                      << "\t" << Joined(test.labels) << "\n";
            continue;
        }
        if (picked && unmet.empty()) continue;
        // Both unpicked and unmet tests are collected, but only picked ones print the SKIPPED
        // lines with the meaning of each need.
        removed += (removed.empty() ? "" : ":") + test.name;
        if (!picked) continue;
        std::cout << "[  SKIPPED ] " << test.name << ", left out: needs " << Joined(unmet) << "\n";
        for (Label label : unmet)
            std::cout << "              " << LabelId(label) << ": " << Info(label).meaning << "\n";
    }
    if (list) return 0;
    if (!removed.empty()) {
        // A filter of "*" with removed "A.B:C.D" becomes "*-A.B:C.D". The filter "Foo.*-Foo.Bar"
        // becomes "Foo.*-Foo.Bar:A.B", because a negative part already exists.
        GTEST_FLAG_SET(filter, filter + (filter.find('-') == std::string::npos ? "-" : ":") + removed);
    }
    return RUN_ALL_TESTS();
}

}  // namespace qv::test
