// The win32 backend against the system it runs on (Windows or Wine): the
// test stages what it needs with the Win32 API itself.
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <dbt.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_events.h"
#include "platform/drives.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/network.h"
#include "platform/pipes.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"
#include "platform/thread_support.h"
#include "platform/time_locale.h"
#include "platform/tree_walk.h"
#include "services/qv_formatting.h"
#include "support/shell_link.h"
#include "support/test_labels.h"

// The backend's own path form (platform/win32/win32_api.h, which cannot be
// included after <windows.h> without renaming the platform's functions).
namespace qv::platform::win32 {
// Declared by hand rather than included. The table in EveryFileCallTakesTheLongFormItself pins its
// behaviour. Drive and UNC paths get "\\?\" or "\\?\UNC\" after forward slashes, doubled
// separators, "." and ".." are resolved. Paths that are already prefixed, device paths, bare
// drives, rooted paths without a drive, relative paths and the empty string come back unchanged.
std::string LongPathForm(std::string_view path);
// By the table in OnlySymbolicLinksAndJunctionsAreLinks, true for the symbolic-link and
// mount-point tags and for tag 0, false for every other tag listed there.
bool IsLinkReparseTag(DWORD tag);
// True only when the attributes carry FILE_ATTRIBUTE_REPARSE_POINT and the tag is a link tag. A
// directory without the reparse flag is no link, whatever tag is passed.
bool IsLinkEntry(DWORD attributes, DWORD reparseTag);
}  // namespace qv::platform::win32

namespace {

using namespace qv::platform;
using namespace std::chrono_literals;

// Gives a fresh path under the system's temp folder, made unique by process id and tick count so
// that runs in parallel do not share it. Nothing is created here: callers make the folder with
// ForceDirectories, or rely on it being absent.
std::string TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    // GetTempPathW returns the length without the terminating null, and the path ends in a
    // backslash, so the name below is appended directly.
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    std::string path;
    for (DWORD i = 0; i < n; ++i) path += static_cast<char>(buffer[i]);
    return path + "qvwin32-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(::GetTickCount64());
}

// ---- Drives -----------------------------------------------------------

TEST(Win32Drives, CAndZAreListedWithTheirTypes) {
    // Expected to come back as uppercase letters in ascending order, one per drive present.
    const auto drives = LogicalDrives();
    EXPECT_NE(std::find(drives.begin(), drives.end(), 'C'), drives.end());
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
    EXPECT_EQ(GetDriveType("C:\\"), DriveType::Fixed);
    // "[" is the character after 'Z', so this root can name no drive at all.
    EXPECT_EQ(GetDriveType("["), DriveType::NoRootDir);
    // A lowercase letter still gives the uppercase root.
    EXPECT_EQ(DriveHostFolder('c'), "C:\\");
}

TEST(Win32Drives, VolumeInformationOfC) {
    const auto info = GetVolumeInformation("C:\\");
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->fileSystemName.empty());
    EXPECT_GT(info->maxComponentLength, 0u);
}

TEST(Win32Drives, MissingDriveHasNoVolumeAndTheErrorModeIsRestored) {
    // SetErrorMode has no read-only form: setting 0 returns the current mode, which the next line
    // puts straight back. The same pair after the calls reads the mode again, so the test sees
    // whether the volume and hotplug queries left it as they found it.
    const UINT before = ::SetErrorMode(0);
    ::SetErrorMode(before);
    char missing = 0;
    const auto drives = LogicalDrives();
    // Looks from 'Y' down to 'E' for a letter with no drive, so C, D and Z are never chosen.
    for (char c = 'Y'; c > 'D'; --c) {
        if (std::find(drives.begin(), drives.end(), c) == drives.end()) {
            missing = c;
            break;
        }
    }
    // If every letter from E to Y is in use, the test fails here instead of passing with nothing
    // checked.
    ASSERT_NE(missing, 0);
    EXPECT_FALSE(GetVolumeInformation(std::string(1, missing) + ":\\").has_value());
    EXPECT_FALSE(GetHotplugInfo(missing).has_value());
    const UINT after = ::SetErrorMode(0);
    ::SetErrorMode(after);
    EXPECT_EQ(after, before);
}

TEST(Win32Drives, HotplugQueryOfCNeverCrashes) {
    // Wine does not implement the storage IOCTL on every device; Windows
    // answers it for a fixed disk. Either way the call returns cleanly.
    const auto info = GetHotplugInfo('C');
    // Only when the query answers can its result be checked: C is a fixed disk, so it must not
    // report hotplug.
    if (info) {
        EXPECT_FALSE(info->deviceHotplug);
    }
    // Marks the test as passed even when the query gave nothing.
    SUCCEED();
}

// ---- Registry ---------------------------------------------------------

// Runs the system's own registry tool, "reg.exe <arguments>", and gives
// its exit code: the values are staged the way an administrator (or an
// installer script) would write them, apart from the code under test.
DWORD RunReg(const std::wstring& arguments) {
    // CreateProcessW may write into its command-line buffer, so it gets the data of a mutable
    // std::wstring rather than a literal.
    std::wstring line = L"reg.exe " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process)) {
        // When reg.exe cannot be started, the Win32 error code stands in the exit code's place, so
        // callers see a nonzero result either way.
        return ::GetLastError();
    }
    ::WaitForSingleObject(process.hProcess, 30000);
    // Starts nonzero so that a failed GetExitCodeProcess is not taken for success.
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

// The same key in both registry views, with different contents in each.
// What the editor's window hands over from its native event filter: only a
// device or medium that arrived refreshes the target's letter.
TEST(Win32DeviceEvents, OnlyADeviceArrivalMessageIsOne) {
    // Each row names the message for the failure text, gives the message and wParam, and says
    // whether it must count as an arrival.
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        bool arrival;
    };
    const Case cases[] = {
        {"WM_DEVICECHANGE, DBT_DEVICEARRIVAL", WM_DEVICECHANGE, DBT_DEVICEARRIVAL, true},
        {"WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE", WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, false},
        {"WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE", WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, false},
        {"WM_DEVICECHANGE, DBT_DEVNODES_CHANGED", WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, false},
        {"WM_PAINT", WM_PAINT, DBT_DEVICEARRIVAL, false},
        {"WM_SETTINGCHANGE", WM_SETTINGCHANGE, 0, false},
    };
    // Every case shares one volume broadcast, so only the message and wParam decide the result.
    // The unit mask has bit 4 set (E minus A is 4), naming drive E.
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << ('E' - 'A');
    // The WM_PAINT row carries DBT_DEVICEARRIVAL in wParam, so the message id itself must be
    // checked, not only wParam.
    for (const Case& c : cases) {
        MSG message{};
        message.message = c.message;
        message.wParam = c.wParam;
        message.lParam = reinterpret_cast<LPARAM>(&volume);
        EXPECT_EQ(IsDeviceArrivalMessage(&message), c.arrival) << c.what;
    }
    // A null message is answered with false rather than read.
    EXPECT_FALSE(IsDeviceArrivalMessage(nullptr));
    // Windows tells the windows itself: nothing to watch.
    VolumeWatcher watcher([] {});
    // On this backend the watcher is built but reports that it watches nothing.
    EXPECT_FALSE(watcher.Watching());
}

// Stages one key in both registry views through reg.exe. Text differs between the views, and
// Expand and Number exist only in the 64-bit view, so a read that lands in the wrong view is
// caught.
class Win32Registry : public ::testing::Test {
protected:
    static constexpr const wchar_t* kKey = L"HKLM\\Software\\QvWin32BackendTest";

    void SetUp() override {
        // The é reaches reg.exe through the wide command line; the read back must give it as
        // UTF-8.
        ASSERT_EQ(Add(L"/v Text /d \"natif 64 \u00E9\"", L"64"), 0u);
        ASSERT_EQ(Add(L"/v Text /d \"vue 32\"", L"32"), 0u);
        ASSERT_EQ(Add(L"/v Expand /t REG_EXPAND_SZ /d \"%SystemRoot%\\x\"", L"64"), 0u);
        ASSERT_EQ(Add(L"/v Number /t REG_DWORD /d 7", L"64"), 0u);
    }

    // Exit codes are ignored, so a view without the key does not fail cleanup. /f skips the
    // prompt.
    void TearDown() override {
        RunReg(std::wstring(L"delete ") + kKey + L" /f /reg:64");
        RunReg(std::wstring(L"delete ") + kKey + L" /f /reg:32");
    }

    static DWORD Add(const std::wstring& value, const std::wstring& view) {
        // Builds "add <key> <value> /f /reg:<view>"; /f overwrites a value left by an earlier run
        // without asking.
        return RunReg(std::wstring(L"add ") + kKey + L" " + value + L" /f /reg:" + view);
    }
};

TEST_F(Win32Registry, EachViewReadsItsOwnValue) {
    // The native read has a leading backslash and the 32-bit one none: both forms are expected to
    // name the same key under HKLM.
    const auto native = ReadRegistryString(RegistryView::Native64, "\\Software\\QvWin32BackendTest", "Text");
    EXPECT_EQ(native.status, RegistryStatus::Ok);
    // é is expected as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(native.text, "natif 64 \xC3\xA9");
    const auto wow = ReadRegistryString(RegistryView::Wow32, "Software\\QvWin32BackendTest", "Text");
    EXPECT_EQ(wow.status, RegistryStatus::Ok);
    EXPECT_EQ(wow.text, "vue 32");
    // The key exists in the 32-bit view even though that view holds only Text.
    EXPECT_TRUE(RegistryKeyExists(RegistryView::Wow32, "Software\\QvWin32BackendTest"));
    // Only the 64-bit view has the other values.
    EXPECT_EQ(ReadRegistryString(RegistryView::Wow32, "Software\\QvWin32BackendTest", "Expand").status,
              RegistryStatus::ValueMissing);
}

TEST_F(Win32Registry, ExpandableStringsAreReadAsStored) {
    const auto v = ReadRegistryString(RegistryView::Native64, "Software\\QvWin32BackendTest", "Expand");
    EXPECT_EQ(v.status, RegistryStatus::Ok);
    // REG_EXPAND_SZ comes back with %SystemRoot% unexpanded.
    EXPECT_EQ(v.text, "%SystemRoot%\\x");
}

// Three separate statuses: a DWORD where a string is asked for, an absent value in a present key,
// and an absent key.
TEST_F(Win32Registry, MissingAndWrongTypedValues) {
    EXPECT_EQ(ReadRegistryString(RegistryView::Native64, "Software\\QvWin32BackendTest", "Number").status,
              RegistryStatus::WrongType);
    EXPECT_EQ(ReadRegistryString(RegistryView::Native64, "Software\\QvWin32BackendTest", "Absent").status,
              RegistryStatus::ValueMissing);
    EXPECT_EQ(ReadRegistryString(RegistryView::Native64, "Software\\QvNoSuchKey", "Text").status,
              RegistryStatus::KeyMissing);
    EXPECT_FALSE(RegistryKeyExists(RegistryView::Native64, "Software\\QvNoSuchKey"));
}

// ---- Files --------------------------------------------------------------

TEST(Win32Files, AtomicWriteReadMoveCopyListAndRemove) {
    const std::string root = TempFolder();
    // Past MAX_PATH: only the "\\?\" form reaches it.
    const std::string a = "\\" + std::string(120, 'a');
    // The prefix plus two 120-character levels already make 246 characters; with the temp root
    // added the path passes 260, which the next line checks.
    const std::string deep = "\\\\?\\" + root + a + "\\" + std::string(120, 'b');
    ASSERT_GT(deep.size(), 260u);
    // One call makes both levels and the root.
    ASSERT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    const std::string file = deep + "\\doc.qvdef";
    WriteWholeFileAtomic(file, "premier");
    // The second write replaces the first. Its eight bytes ("second", a NUL, "x") check that the
    // length is kept past an embedded NUL.
    WriteWholeFileAtomic(file, std::string("second\0x", 8));
    EXPECT_EQ(ReadWholeFile(file), std::string("second\0x", 8));
    EXPECT_TRUE(FileExists(file));
    // FileExists is false for a directory.
    EXPECT_FALSE(FileExists(deep));
    EXPECT_TRUE(CopyFile(file, deep + "\\copy", true));
    // The third argument refuses to overwrite, so the second copy onto the same name fails with
    // kFileExists.
    EXPECT_FALSE(CopyFile(file, deep + "\\copy", true));
    EXPECT_EQ(qv::platform::GetLastError(), err::kFileExists);
    // A move onto an existing file fails instead of replacing it.
    EXPECT_FALSE(MoveFile(file, deep + "\\copy"));
    EXPECT_TRUE(MoveFile(file, deep + "\\moved"));
    const auto entries = ListDirectory(deep);
    ASSERT_TRUE(entries.has_value());
    // Exactly two entries: copy and moved. A temporary left by the atomic writes would make this
    // three.
    EXPECT_EQ(entries->size(), 2u);  // only the two files: no temporary left
    const auto one = FindEntry(deep + "\\moved");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->size, 8u);
    TreeTotals totals;
    WalkFolderTree(root, totals);
    EXPECT_EQ(totals.files, 2);
    // Two files of 8 bytes each: 16.
    EXPECT_EQ(totals.bytes, 16);
    // A folder still holding files is not removed and reports kDirNotEmpty.
    EXPECT_FALSE(RemoveDirectory(deep));
    EXPECT_EQ(qv::platform::GetLastError(), err::kDirNotEmpty);
    EXPECT_TRUE(DeleteFile(deep + "\\moved"));
    EXPECT_TRUE(DeleteFile(deep + "\\copy"));
    EXPECT_TRUE(RemoveDirectory(deep));
    // Folders come off deepest first; the middle one still needs the prefix, while the root alone
    // is short enough without it.
    EXPECT_TRUE(RemoveDirectory("\\\\?\\" + root + a));
    EXPECT_TRUE(RemoveDirectory(root));
}

TEST(Win32Files, EveryFileCallTakesTheLongFormItself) {
    struct Case {
        const char* path;
        const char* form;
    };
    const Case cases[] = {
        {R"(C:\Données\a.txt)", R"(\\?\C:\Données\a.txt)"},
        {"c:/Données/a.txt", R"(\\?\c:\Données\a.txt)"},
        {R"(\\server\share\dir)", R"(\\?\UNC\server\share\dir)"},
        {"//server/share/dir", R"(\\?\UNC\server\share\dir)"},
        {R"(\\?\C:\already)", R"(\\?\C:\already)"},
        {R"(\\?\UNC\s\x)", R"(\\?\UNC\s\x)"},
        {R"(\\.\C:)", R"(\\.\C:)"},
        {"C:", "C:"},
        {R"(\single)", R"(\single)"},
        {"relatif\\a", "relatif\\a"},
        // The prefix turns off Windows' own reading of the path: what that
        // reading did is done first, so the path names the same file.
        {R"(C:\Program Files\\bin\qv.exe)", R"(\\?\C:\Program Files\bin\qv.exe)"},
        {R"(C:\a\.\b\..\c\)", R"(\\?\C:\a\c\)"},
        {R"(C:\..\a)", R"(\\?\C:\a)"},
        {R"(C:\)", R"(\\?\C:\)"},
        {R"(\\server\share)", R"(\\?\UNC\server\share)"},
        {R"(\\server\share\)", R"(\\?\UNC\server\share\)"},
        {R"(\\server\share\\a\..\..\b)", R"(\\?\UNC\server\share\b)"},
        {"", ""},
    };
    // Each failure names the input path.
    for (const auto& c : cases) EXPECT_EQ(qv::platform::win32::LongPathForm(c.path), c.form) << c.path;
}

TEST(Win32Files, PathsPastMaxPathNeedNoPrefixFromTheCaller) {
    const std::string root = TempFolder();
    const std::string a = root + "\\" + std::string(120, 'a');
    // Mixes "/" and "\" and carries no prefix: the backend must reach past MAX_PATH on its own.
    const std::string deep = a + "/" + std::string(120, 'b');
    ASSERT_GT(deep.size(), 260u);
    ASSERT_TRUE(ForceDirectories(deep));
    const std::string file = deep + "\\doc.qvdef";
    WriteWholeFileAtomic(file, "contenu");
    EXPECT_EQ(ReadWholeFile(file), "contenu");
    const auto entries = ListDirectory(deep);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 1u);
    TreeTotals totals;
    WalkFolderTree(root, totals);
    EXPECT_EQ(totals.files, 1);
    EXPECT_TRUE(DeleteFile(file));
    EXPECT_TRUE(RemoveDirectory(deep));
    EXPECT_TRUE(RemoveDirectory(a));
    EXPECT_TRUE(RemoveDirectory(root));
}

TEST(Win32Shortcuts, AShellLinkGivesItsStoredTarget) {
    const std::string root = TempFolder();
    ASSERT_TRUE(ForceDirectories(root));
    // ShellLink builds the bytes of a shortcut whose stored target is C:\windows.
    WriteWholeFileAtomic(root + "\\rapport.lnk", qv::test::ShellLink("C:\\windows"));
    // The extension is matched without regard to case: this file counts as a shortcut even though
    // its contents are not one.
    WriteWholeFileAtomic(root + "\\vide.LNK", "pas un raccourci");
    WriteWholeFileAtomic(root + "\\texte.txt", "x");
    const ShortcutTarget good = ResolveShortcut(root + "\\rapport.lnk");
    EXPECT_TRUE(good.isShortcut);
    ASSERT_TRUE(good.target.has_value());
    // The resolved target is compared ignoring ASCII case.
    EXPECT_TRUE(qv::text::SameTextAscii(*good.target, "C:\\windows")) << *good.target;
    const ShortcutTarget damaged = ResolveShortcut(root + "\\vide.LNK");
    EXPECT_TRUE(damaged.isShortcut);
    // A damaged shortcut still counts as a shortcut, but gives no target.
    EXPECT_FALSE(damaged.target.has_value());
    const ShortcutTarget plain = ResolveShortcut(root + "\\texte.txt");
    EXPECT_FALSE(plain.isShortcut);
    // Deletion results are not checked one by one; the folder removal below succeeds only if all
    // three went.
    for (const char* name : {"\\rapport.lnk", "\\vide.LNK", "\\texte.txt"}) DeleteFile(root + name);
    EXPECT_TRUE(RemoveDirectory(root));
}

// A folder of three files (1 + 10 + 100 bytes) in two levels, and a
// directory link inside it back to the top: entered, it would never end.
// Wine's CreateSymbolicLinkW reports success and makes nothing, so under
// Wine the same tree comes made by scripts/windows/wine-prefix.sh with a Unix link,
// which Wine lists as a directory reparse point (QV_TEST_LINKED_TREE).
class Win32TreeWalk : public ::testing::Test {
protected:
    // Relative to the root: a link two levels down that points back at the root.
    static constexpr const char* kLink = "\\Photos\\Été\\retour";

    void SetUp() override {
        root_ = TempFolder();
        // Makes Photos and Été in one call.
        ASSERT_TRUE(ForceDirectories(root_ + "\\Photos\\Été"));
        WriteWholeFileAtomic(root_ + "\\un.txt", "1");
        WriteWholeFileAtomic(root_ + "\\Photos\\dix.jpg", std::string(10, 'x'));
        WriteWholeFileAtomic(root_ + "\\Photos\\Été\\cent.jpg", std::string(100, 'x'));
        ::CreateSymbolicLinkW(Wide(root_ + kLink).c_str(), Wide(root_).c_str(),
                              SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        // The return value of CreateSymbolicLinkW is not trusted, as it can report success without
        // making anything; the attributes decide instead.
        if (IsDirectoryLink(root_ + kLink)) return;
        // Clears the partly made tree before falling back to a staged one.
        Remove();
        char staged[MAX_PATH] = {};
        // Zero also covers an unset variable; then the test is skipped rather than failed.
        if (::GetEnvironmentVariableA("QV_TEST_LINKED_TREE", staged, MAX_PATH) == 0) {
            GTEST_SKIP() << "this system makes no directory links and QV_TEST_LINKED_TREE names none";
        }
        // The staged tree is not this fixture's, so made_ turns false and TearDown leaves it in
        // place.
        root_ = staged;
        made_ = false;
        ASSERT_TRUE(IsDirectoryLink(root_ + kLink)) << root_ << kLink << " is not a directory link";
    }
    void TearDown() override {
        if (made_) Remove();
    }
    // The link goes first, removed as a directory so that its target is not touched; then the
    // files; then the folders deepest first, because RemoveDirectory fails on a folder that still
    // has entries.
    void Remove() {
        ::RemoveDirectoryW(Wide(root_ + kLink).c_str());
        DeleteFile(root_ + "\\Photos\\Été\\cent.jpg");
        DeleteFile(root_ + "\\Photos\\dix.jpg");
        DeleteFile(root_ + "\\un.txt");
        RemoveDirectory(root_ + "\\Photos\\Été");
        RemoveDirectory(root_ + "\\Photos");
        RemoveDirectory(root_);
    }
    // Both bits are required: a plain directory or a file reparse point does not qualify.
    static bool IsDirectoryLink(const std::string& path) {
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        const DWORD wanted = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & wanted) == wanted;
    }
    // Two passes: the first asks for the length in UTF-16 units, the second fills the string. An
    // empty input gives length 0 and an empty string.
    static std::wstring Wide(const std::string& utf8) {
        const int n =
            ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
        return wide;
    }
    std::string root_;
    // True by default, so TearDown removes only a tree SetUp made itself.
    bool made_ = true;
};

TEST_F(Win32TreeWalk, FilesOfEveryLevelCountAndALinkIsOneEntryNeverEntered) {
    // The plain root and its "\\?\" form must give the same totals.
    for (const std::string& form : {root_, "\\\\?\\" + root_}) {
        TreeTotals totals;
        WalkFolderTree(form, totals);
        // Four entries: three files and the link, counted once but not entered.
        EXPECT_EQ(totals.files, 4) << form << ": three files and the link";
        // 1 + 10 + 100 = 111 bytes; the link adds none, and entering it would repeat the tree
        // without end.
        EXPECT_EQ(totals.bytes, 111) << form;
    }
    TreeTotals single;
    // A found entry adds to the totals; the missing one returns false and adds nothing, which is
    // why the totals below show a single 10-byte file.
    EXPECT_TRUE(CountSingleEntry(root_ + "\\Photos\\dix.jpg", single));
    EXPECT_FALSE(CountSingleEntry(root_ + "\\absent", single));
    EXPECT_EQ(single.files, 1);
    EXPECT_EQ(single.bytes, 10);
}

TEST_F(Win32TreeWalk, TicksReportProgressAndACancelStopsTheWalk) {
    std::atomic<bool> cancelled{false};
    std::vector<std::int64_t> seen;
    TreeWalkControl control;
    control.cancelled = &cancelled;
    // A tick after every entry: the callback records the file count and sets the cancel flag at
    // the second tick.
    control.tickEvery = 1;
    control.tick = [&](const TreeTotals& totals) {
        seen.push_back(totals.files);
        if (seen.size() == 2) cancelled = true;
    };
    TreeTotals totals;
    WalkFolderTree(root_, totals, control);
    // Exactly two ticks: once cancelled, the walk must read no further entry.
    ASSERT_EQ(seen.size(), 2u) << "no entry is read once cancelled";
    EXPECT_LE(totals.files, 2);
}

// Only symbolic links and junctions lead elsewhere; the tags of OneDrive's
// placeholders and of the other file-system filters mark data.
TEST(Win32ReparseTags, OnlySymbolicLinksAndJunctionsAreLinks) {
    struct Case {
        const char* name;
        DWORD tag;
        bool link;
    };
    // The tag value 0 counts as a link here; each row is also checked as a reparse-point
    // directory, and once more as a plain directory, which must never be a link.
    const Case cases[] = {
        {"IO_REPARSE_TAG_SYMLINK", 0xA000000C, true},
        {"IO_REPARSE_TAG_MOUNT_POINT (junction)", 0xA0000003, true},
        {"no tag learned", 0, true},
        {"IO_REPARSE_TAG_CLOUD", 0x9000001A, false},
        {"IO_REPARSE_TAG_CLOUD_3", 0x9000301A, false},
        {"IO_REPARSE_TAG_CLOUD_F", 0x9000F01A, false},
        {"IO_REPARSE_TAG_ONEDRIVE", 0x80000021, false},
        {"IO_REPARSE_TAG_DEDUP", 0x80000013, false},
        {"IO_REPARSE_TAG_WOF", 0x80000017, false},
        {"IO_REPARSE_TAG_HSM", 0xC0000004, false},
        {"IO_REPARSE_TAG_APPEXECLINK", 0x8000001B, false},
        {"IO_REPARSE_TAG_LX_SYMLINK (WSL's own)", 0xA000001D, false},
        {"IO_REPARSE_TAG_AF_UNIX", 0x80000023, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(win32::IsLinkReparseTag(c.tag), c.link) << c.name;
        EXPECT_EQ(win32::IsLinkEntry(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, c.tag), c.link)
            << c.name;
        // dwReserved0 means nothing on an entry that is no reparse point.
        EXPECT_FALSE(win32::IsLinkEntry(FILE_ATTRIBUTE_DIRECTORY, c.tag)) << c.name;
    }
}

// A junction (a mount-point reparse point made with FSCTL_SET_REPARSE_POINT,
// as Windows' mklink /J makes it) back to the top of a tree: listed as a
// link, counted as one entry, never entered. Wine 8 refuses to make one
// (ERROR_NOT_SUPPORTED); its Unix links stand for directory links in
// Win32TreeWalk.
QV_TEST_LABELS(Win32ReparseTags, AJunctionIsALinkTheWalkNeverEnters, kFileSymlinks);
TEST(Win32ReparseTags, AJunctionIsALinkTheWalkNeverEnters) {
    // The "-jonction" suffix keeps this tree apart from other folders made in the same
    // millisecond.
    const std::string root = TempFolder() + "-jonction";
    ASSERT_TRUE(ForceDirectories(root + "\\Photos"));
    WriteWholeFileAtomic(root + "\\Photos\\dix.jpg", std::string(10, 'x'));
    const std::string junction = root + "\\Photos\\retour";
    // The junction starts as an empty directory; the reparse point is then set on it.
    ASSERT_TRUE(ForceDirectories(junction));
    // REPARSE_DATA_BUFFER's mount-point form: the NT target, then the
    // printed one, each ended by a null.
    const std::wstring target = L"\\??\\" + std::wstring(root.begin(), root.end());
    const std::wstring printed(root.begin(), root.end());
    // String length in bytes, without the terminating null.
    const auto bytes = [](const std::wstring& text) {
        return static_cast<WORD>(text.size() * sizeof(wchar_t));
    };
    // Eight header words: two for the tag, one for the data length, one reserved (placeholders,
    // filled below), then substitute offset 0, substitute length, print offset and print length.
    // The print name starts two bytes past the substitute name, after its null.
    std::vector<WORD> words{
        0, 0, 0, 0, 0, bytes(target), static_cast<WORD>(bytes(target) + sizeof(wchar_t)), bytes(printed)};
    // Appends each name as UTF-16 units with its null. For a root of "C:\T\j" the target is 10
    // units and the print name 6, so the buffer holds 8 + 11 + 7 = 26 words, 52 bytes.
    for (const std::wstring* text : {&target, &printed}) {
        words.insert(words.end(), text->begin(), text->end());
        words.push_back(0);
    }
    std::vector<BYTE> buffer(words.size() * sizeof(WORD));
    std::memcpy(buffer.data(), words.data(), buffer.size());
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    // The data length counts everything after the 8-byte header: 44 in the example above.
    const WORD dataLength = static_cast<WORD>(buffer.size() - 8);
    // The tag and length overwrite the placeholder words at the start of the buffer.
    std::memcpy(buffer.data(), &tag, 4);
    std::memcpy(buffer.data() + 4, &dataLength, 2);
    const std::wstring wideJunction(junction.begin(), junction.end());
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory, and FILE_FLAG_OPEN_REPARSE_POINT
    // opens the directory itself rather than what it leads to.
    HANDLE h = ::CreateFileW(wideJunction.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD returned = 0;
    const BOOL made = ::DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    // The error is read before CloseHandle, which could change it.
    const DWORD error = ::GetLastError();
    ::CloseHandle(h);
    ASSERT_TRUE(made) << "no junction made, error " << error;

    const auto listed = ListDirectory(root + "\\Photos");
    ASSERT_TRUE(listed.has_value());
    const auto link =
        std::find_if(listed->begin(), listed->end(), [](const DirEntry& e) { return e.name == "retour"; });
    ASSERT_NE(link, listed->end());
    // The junction is listed as a link and as a directory at once.
    EXPECT_TRUE(link->isSymlink);
    EXPECT_TRUE(link->isDirectory);
    const auto found = FindEntry(junction);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->isSymlink);
    // ResolveShortcut also treats a junction as a shortcut.
    EXPECT_TRUE(ResolveShortcut(junction).isShortcut);
    TreeTotals totals;
    WalkFolderTree(root, totals);
    // Bytes stay at 10: had the walk entered the junction, it would have gone back to the root and
    // counted the file again.
    EXPECT_EQ(totals.files, 2) << "the file and the junction";
    EXPECT_EQ(totals.bytes, 10);

    // RemoveDirectoryW removes the junction itself, leaving the root it pointed to in place.
    EXPECT_TRUE(::RemoveDirectoryW(wideJunction.c_str()));
    EXPECT_TRUE(DeleteFile(root + "\\Photos\\dix.jpg"));
    EXPECT_TRUE(RemoveDirectory(root + "\\Photos"));
    EXPECT_TRUE(RemoveDirectory(root));
}

TEST(Win32Files, ReadingAMissingFileRaisesWithTheCode) {
    try {
        // The fresh temp folder is never created, so the parent is missing and the expected code
        // is kPathNotFound, not kFileNotFound.
        ReadWholeFile(TempFolder() + "\\absent.qvdef");
        FAIL() << "no error raised";
    } catch (const OsError& e) {
        EXPECT_EQ(e.code(), err::kPathNotFound);
        // The message is expected to carry the French text of the open failure.
        EXPECT_NE(std::string(e.what()).find("Impossible d'ouvrir le fichier"), std::string::npos);
    }
}

TEST(Win32Files, SystemTextHasNoFinalLineBreak) {
    // The text must end with neither a newline nor a carriage return.
    const std::string text = SystemErrorText(err::kFileNotFound);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
}

// ---- Named pipe ---------------------------------------------------------

// The exchanges with a live server are in task_pipe_test.cpp.
constexpr std::size_t kReply = 1038;

// A pipe name that no server in these tests creates.
TEST(Win32Pipe, NoServerFailsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    // The 5-second timeout must not be spent: a missing pipe fails at once with kFileNotFound,
    // well under the 2-second check below.
    EXPECT_FALSE(PipeTransact("\\\\.\\pipe\\qvTaskInterop0", std::string(1, '\x01'), kReply, 5000ms));
    EXPECT_EQ(qv::platform::GetLastError(), err::kFileNotFound);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// ---- Shell icons ----------------------------------------------------------

// A file type whose registered icon is the shell's folder picture (its
// resource 4 on Windows as on Wine), removed again at the end. Written
// through HKEY_CLASSES_ROOT, which Wine's shell reads alone; without the
// right to that (Windows, no administrator) under the user's own classes.
class Win32ShellIcons : public ::testing::Test {
protected:
    // Registers under HKEY_CLASSES_ROOT first, and under the user's Software\Classes if that is
    // refused. root_ and prefix_ keep where it went, so TearDown deletes from the same place.
    void SetUp() override {
        if (!Register(HKEY_CLASSES_ROOT, L"")) {
            root_ = HKEY_CURRENT_USER;
            prefix_ = L"Software\\Classes\\";
            ASSERT_TRUE(Register(root_, prefix_));
        }
    }
    void TearDown() override {
        ::RegDeleteTreeW(root_, (prefix_ + L".qvtypeessai").c_str());
        ::RegDeleteTreeW(root_, (prefix_ + L"qvtypeessai.fichier").c_str());
    }

private:
    // The extension's default value names the type, and the type's DefaultIcon names the picture;
    // both must be written for Register to succeed.
    static bool Register(HKEY root, const std::wstring& prefix) {
        return SetDefault(root, prefix + L".qvtypeessai", L"qvtypeessai.fichier") &&
               SetDefault(root, prefix + L"qvtypeessai.fichier\\DefaultIcon", L"shell32.dll,-4");
    }
    // A null value name writes the key's default value. The size is in bytes and includes the
    // terminating null.
    static bool SetDefault(HKEY root, const std::wstring& key, const std::wstring& value) {
        HKEY handle = nullptr;
        if (::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
            ERROR_SUCCESS) {
            return false;
        }
        const LONG result =
            ::RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(handle);
        return result == ERROR_SUCCESS;
    }
    HKEY root_ = HKEY_CLASSES_ROOT;
    std::wstring prefix_;
};

// Every type has a picture at the system's two icon sizes, shaped (some
// pixels opaque, some transparent), and a registered type gets its own
// picture rather than the one of unknown types.
TEST_F(Win32ShellIcons, EachTypeHasAShapedPictureAtTheSystemSizes) {
    // Alpha is taken from the top 8 bits of each 32-bit pixel.
    const auto alpha = [](std::uint32_t pixel) { return pixel >> 24; };
    std::vector<std::uint32_t> registered, unknown;
    // A registered type, an unregistered one, a common one and the empty extension, each at both
    // sizes.
    for (const char* extension : {".qvtypeessai", ".qvtypeinconnu", ".txt", ""}) {
        for (const bool large : {false, true}) {
            SCOPED_TRACE(std::string("\"") + extension + (large ? "\" large" : "\" small"));
            const auto icon = FileTypeIcon(extension, large);
            ASSERT_TRUE(icon.has_value());
            // Large pictures must match SM_CXICON and small ones SM_CXSMICON, square.
            const int side = ::GetSystemMetrics(large ? SM_CXICON : SM_CXSMICON);
            EXPECT_EQ(icon->width, side);
            EXPECT_EQ(icon->height, side);
            // One 32-bit value per pixel, row after row.
            ASSERT_EQ(icon->pixels.size(), static_cast<std::size_t>(icon->width) * icon->height);
            // At least one fully opaque and one fully transparent pixel, so the picture has a
            // shape rather than a filled square.
            EXPECT_TRUE(std::any_of(icon->pixels.begin(), icon->pixels.end(),
                                    [&](std::uint32_t p) { return alpha(p) == 0xFF; }));
            EXPECT_TRUE(std::any_of(icon->pixels.begin(), icon->pixels.end(),
                                    [&](std::uint32_t p) { return alpha(p) == 0; }));
            if (large && std::string(extension) == ".qvtypeessai") registered = icon->pixels;
            if (large && std::string(extension) == ".qvtypeinconnu") unknown = icon->pixels;
        }
    }
    // Only the large pictures are compared: the registered type must not fall back to the unknown
    // type's picture.
    EXPECT_NE(registered, unknown);
}

// ---- Processes, threads, environment --------------------------------------

TEST(Win32Process, RunsAndWaitsForCmd) {
    // True means the process ran and was waited for: exit code 3 still gives true, while a program
    // that cannot be found gives false and sets an error.
    EXPECT_TRUE(RunProcessAndWait("cmd.exe /c exit 3"));
    EXPECT_FALSE(RunProcessAndWait("\"C:\\no such folder\\nothing.exe\" -x"));
    EXPECT_NE(qv::platform::GetLastError(), err::kSuccess);
    EXPECT_EQ(CurrentProcessId(), ::GetCurrentProcessId());
}

TEST(Win32Threads, PriorityGoesOneStepBelowNormal) {
    // A thread of its own, so the priority and name changes never reach the test's main thread.
    std::thread([] {
        LowerCurrentThreadPriority();
        EXPECT_EQ(::GetThreadPriority(::GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
        // Below normal is expected as level 1.
        EXPECT_EQ(CurrentThreadPriorityLevel(), 1);
        SetCurrentThreadName("qv worker");
        const std::string name = CurrentThreadName();
        // Thread descriptions are missing on systems older than Windows 10.
        if (!name.empty()) {
            EXPECT_EQ(name, "qv worker");
        }
    }).join();
}

TEST(Win32Environment, FoldersVersionAndProgramData) {
    const auto common = CommonAppDataFolder();
    ASSERT_TRUE(common.has_value());
    // ":\" at positions 1 and 2 means a path that starts with a drive letter.
    EXPECT_EQ(common->substr(1, 2), ":\\");
    const std::string folder = ProgramFolder();
    EXPECT_EQ(folder.substr(1, 2), ":\\");
    EXPECT_GE(WindowsVersion().first, 5);
    EXPECT_EQ(ToHostPath("C:\\x\\y"), "C:\\x\\y");
    // ".." is resolved: C:\x\..\y becomes C:\y.
    EXPECT_EQ(ToWindowsPath("C:\\x\\..\\y"), std::optional<std::string>("C:\\y"));
    ::SetEnvironmentVariableW(L"QV_PROGRAMDATA", L"C:\\staged\\data");
    EXPECT_EQ(CommonAppDataFolder(), std::optional<std::string>("C:\\staged\\data"));
    ::SetEnvironmentVariableW(L"QV_PROGRAMDATA", nullptr);
}

TEST(Win32Locale, FormatsAndAnsiPage) {
    const auto f = GetLocaleFormats();
    // Twelve month names and seven short day names, whatever the locale.
    EXPECT_EQ(f.longMonthNames.size(), 12u);
    EXPECT_EQ(f.shortDayNames.size(), 7u);
    EXPECT_FALSE(f.decimalSeparator.empty());
    // Plain ASCII passes through unchanged under any ANSI code page.
    EXPECT_EQ(AnsiToUtf8("abc"), "abc");
    const auto tz = GetTimeZoneInformation();
    EXPECT_NE(tz.state, TimeZoneInfo::State::Failed);
}

// The season comes from the system: whatever zone the run is in, the bias
// is UTC minus the system's own local time. The Wine run
// (scripts/windows/run-tests.sh) runs it once more in zones in daylight and
// in standard time, with the bias it expects in QV_TEST_EXPECTED_BIAS.
QV_TEST_LABELS(Win32TimeZone, BiasIsTheSystemClocksOffsetFromUtc, kTimeZones);
TEST(Win32TimeZone, BiasIsTheSystemClocksOffsetFromUtc) {
    SYSTEMTIME utc{}, local{};
    ::GetSystemTime(&utc);
    ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    FILETIME u{}, l{};
    // Both times come from the same instant, so their difference is the zone offset alone.
    ASSERT_TRUE(::SystemTimeToFileTime(&utc, &u) && ::SystemTimeToFileTime(&local, &l));
    const auto ticks = [](const FILETIME& f) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(f.dwHighDateTime) << 32) |
                                         f.dwLowDateTime);
    };
    // FILETIME counts 100-nanosecond ticks: 60 s × 10,000,000 = 600,000,000 per minute. At UTC+2,
    // local runs two hours ahead, giving UTC minus local = −120.
    const std::int64_t minutes = (ticks(u) - ticks(l)) / 600'000'000;
    const std::int32_t bias = qv::GetCurrentTimeZoneBias();
    EXPECT_EQ(bias, minutes);
    char expected[16] = {};
    // The script can add a fixed expectation; without the variable only the comparison with the
    // system clock is made.
    if (::GetEnvironmentVariableA("QV_TEST_EXPECTED_BIAS", expected, sizeof expected) > 0) {
        EXPECT_EQ(bias, std::stoi(expected)) << "the zone the script chose";
    }
}

TEST(Win32Network, UnknownServerGivesAWindowsCode) {
    // A ".invalid" server name can never resolve, so both calls must return a Windows code other
    // than success.
    EXPECT_NE(AddNetworkConnection("\\\\qv-no-such-server.invalid\\share\\", "", ""), err::kSuccess);
    EXPECT_NE(CancelNetworkConnection("\\\\qv-no-such-server.invalid\\share"), err::kSuccess);
    // A local drive has no universal name.
    EXPECT_FALSE(UniversalNameOfDrive('C').has_value());
}

}  // namespace
