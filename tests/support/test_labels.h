// Which tests run where, declared by the tests themselves. A declaration
// sits just above the test (or the fixture, or at the top of the file) and
// gives it labels: what it needs from the machine that runs it, or a group a
// run may pick. Every test program's main (support/test_main.cpp) reads the
// declarations before it runs anything:
//
//  - a declaration that names no test of the program fails the program at
//    once, so a renamed test cannot silently lose its declaration (nor be
//    silently left out where it should run);
//  - a test whose needs this machine does not meet is left out, and says
//    so: "[  SKIPPED ] Suite.Name, left out: needs posix-host";
//  - --qv_only=LABEL[,LABEL] runs only the tests that carry one of them;
//  - --qv_lacks=LABEL[,LABEL] says what this machine lacks that the program
//    cannot see for itself (the Windows run under Wine gives it: what
//    Windows has and Wine does not);
//  - --qv_labels lists each test with its labels and whether it runs here.
//
// Why a test needs what it needs is written as a comment above its
// declaration. tests/CMakeLists.txt reads the declarations too: a file
// whose QV_TEST_FILE_LABELS name kPosixHost is not built for Windows, and a
// program is labelled with every label its tests declare (the
// ThreadSanitizer step of scripts/test.sh builds the programs labelled
// worker-threads). The list of labels is below; each has its identifier
// for the command line and what it means.
#pragma once

#include <initializer_list>
#include <string>

namespace qv::test {

enum class Label {
    // Needs. A need that this machine does not meet leaves the test out.
    kPosixHost,           // posix-host
    kRoot,                // root
    kSambaServer,         // samba-server
    kXvfb,                // xvfb
    kShellLinkLibrary,    // shell-link-library
    kSecondFileSystem,    // second-file-system
    kFileSymlinks,        // file-symlinks
    kSystemTrustStore,    // system-trust-store
    kWindowsSystemTexts,  // windows-system-texts
    kStallingSmtpServer,  // stalling-smtp-server
    kScreenshotFolder,    // screenshot-folder
    // Groups. They leave nothing out; a run may pick them with --qv_only.
    kWorkerThreads,  // worker-threads
    kTimeZones,      // time-zones
    kScaledScreen,   // scaled-screen
};

// The label's command-line identifier ("posix-host").
std::string LabelId(Label label);

// Records a declaration; the macros below call it. An empty test names
// every test of the suite, an empty suite every test of the file.
bool DeclareLabels(const char* suite, const char* test, const char* file, int line,
                   std::initializer_list<Label> labels);

// Leaves out, selects or lists the tests as the declarations and the
// --qv_ flags say (see above), then runs them. Called by main after
// testing::InitGoogleTest; returns main's exit code.
int RunDeclaredTests(int argc, char** argv);

// Whether this machine meets a need that it can see for itself (the
// host's own half: support/posix or support/win32).
bool MachineOffers(Label need);

}  // namespace qv::test

#define QV_TEST_LABELS_CAT_(a, b) a##b
#define QV_TEST_LABELS_VAR_(line) QV_TEST_LABELS_CAT_(qvTestLabels_, line)
#define QV_TEST_LABELS_DECLARE_(suiteName, testName, ...)                                         \
    [[maybe_unused]] static const bool QV_TEST_LABELS_VAR_(__LINE__) = [] {                       \
        using enum ::qv::test::Label;                                                             \
        return ::qv::test::DeclareLabels(suiteName, testName, __FILE__, __LINE__, {__VA_ARGS__}); \
    }()

// The labels of one test: QV_TEST_LABELS(BackupTest, LoadsItsFile, kPosixHost);
#define QV_TEST_LABELS(suite, name, ...) QV_TEST_LABELS_DECLARE_(#suite, #name, __VA_ARGS__)
// The labels of every test of a suite, present and future.
#define QV_TEST_SUITE_LABELS(suite, ...) QV_TEST_LABELS_DECLARE_(#suite, "", __VA_ARGS__)
// The labels of every test of this file. With kPosixHost the file is not
// built for Windows at all (tests/CMakeLists.txt reads this line).
#define QV_TEST_FILE_LABELS(...) QV_TEST_LABELS_DECLARE_("", "", __VA_ARGS__)
