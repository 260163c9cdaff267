// The calls the storage move needs, against the system the win32 backend
// runs on (Windows or Wine).
#include "platform/relocation.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/test_labels.h"

namespace {

using namespace qv::platform;

// GetTempPathW ends its answer with a separator, so the name is appended directly; the process id
// and tick count keep folders from separate runs apart.
std::string TempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    std::string path;
    for (DWORD i = 0; i < n; ++i) path += static_cast<char>(buffer[i]);
    return path + "qvmove-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(::GetTickCount64());
}

class Win32Relocation : public ::testing::Test {
public:
    // The test stops at once if the folder cannot be made, since every step writes into it.
    void SetUp() override {
        root_ = TempFolder();
        ASSERT_TRUE(ForceDirectories(root_));
    }
    // Each name is first tried as a file, then removed as a folder if that fails. sub\d.bin comes
    // before sub so that sub is empty when its turn comes, and the root goes last.
    void TearDown() override {
        for (const char* name : {"a.bin", "b.bin", "c.bin", "link", "copy", "sub\\d.bin", "sub"}) {
            const std::string path = root_ + "\\" + name;
            if (!DeleteFile(path)) RemoveDirectory(path);
        }
        RemoveDirectory(root_);
    }
    void Write(const std::string& name, const std::string& bytes) {
        WriteWholeFileAtomic(root_ + "\\" + name, bytes);
    }

    std::string root_;
};

// A rename onto an existing name must fail with kAlreadyExists and leave the target untouched; to
// a free name it moves the contents and removes the source.
TEST_F(Win32Relocation, RenameNeverReplaces) {
    Write("a.bin", "a");
    Write("b.bin", "b");
    EXPECT_FALSE(RenameEntry(root_ + "\\a.bin", root_ + "\\b.bin"));
    EXPECT_EQ(qv::platform::GetLastError(), err::kAlreadyExists);
    EXPECT_EQ(ReadWholeFile(root_ + "\\b.bin"), "b");
    EXPECT_TRUE(RenameEntry(root_ + "\\a.bin", root_ + "\\c.bin"));
    EXPECT_EQ(ReadWholeFile(root_ + "\\c.bin"), "a");
    EXPECT_FALSE(FileExists(root_ + "\\a.bin"));
}

TEST_F(Win32Relocation, CopyInPiecesReportsEachAndAStopLeavesNoFile) {
    const std::string content(10000, 'x');
    Write("a.bin", content);
    std::vector<std::uint64_t> seen;
    // The callback gets the running byte count after each chunk: 10000 bytes in 4096-byte chunks
    // gives 4096, 8192, then 10000.
    ASSERT_TRUE(CopyFileInChunks(root_ + "\\a.bin", root_ + "\\b.bin", 4096, [&](std::uint64_t n) {
        seen.push_back(n);
        return true;
    }));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{4096, 8192, 10000}));
    EXPECT_EQ(ReadWholeFile(root_ + "\\b.bin"), content);
    // Never over an existing file.
    EXPECT_FALSE(CopyFileInChunks(root_ + "\\a.bin", root_ + "\\b.bin", 4096, {}));
    EXPECT_EQ(ReadWholeFile(root_ + "\\b.bin"), content);

    // The callback returns false at 4096, so the copy stops after the first chunk, reports
    // kRequestAborted and leaves no c.bin.
    EXPECT_FALSE(CopyFileInChunks(root_ + "\\a.bin", root_ + "\\c.bin", 4096,
                                  [](std::uint64_t n) { return n < 4096; }));
    EXPECT_EQ(qv::platform::GetLastError(), err::kRequestAborted);
    EXPECT_FALSE(FindEntry(root_ + "\\c.bin").has_value());
}

TEST_F(Win32Relocation, ResolvedPathsAgreeAcrossSpellings) {
    ASSERT_TRUE(CreateDirectory(root_ + "\\sub"));
    const auto plain = ResolvePath(root_ + "\\sub");
    const auto other = ResolvePath(root_ + "/SUB");
    const auto longForm = ResolvePath("\\\\?\\" + root_ + "\\sub");
    ASSERT_TRUE(plain && other && longForm);
    EXPECT_EQ(*plain, *other);
    EXPECT_EQ(*plain, *longForm);
    EXPECT_FALSE(ResolvePath(root_ + "\\missing").has_value());
}

TEST_F(Win32Relocation, AFileIsNoLink) {
    Write("a.bin", "a");
    // A plain file has no link text and sets kNotAReparsePoint.
    EXPECT_FALSE(ReadLink(root_ + "\\a.bin").has_value());
    EXPECT_EQ(qv::platform::GetLastError(), err::kNotAReparsePoint);
}

// Makes a symbolic link to a file with CreateSymbolicLinkW, then copies it.
QV_TEST_LABELS(Win32Relocation, ALinkIsCopiedAsALinkWithItsText, kFileSymlinks);
// Creation is tried first with the unprivileged flag, then without any flag; the test is skipped
// if both fail, or if the link does not show as a reparse point. The copy must keep the same text,
// be a link itself, read through to "a", and not replace an existing entry.
TEST_F(Win32Relocation, ALinkIsCopiedAsALinkWithItsText) {
    Write("a.bin", "a");
    const std::wstring folder(root_.begin(), root_.end());
    const std::wstring link = folder + L"\\link";
    const std::wstring target = folder + L"\\a.bin";
    if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        !::CreateSymbolicLinkW(link.c_str(), target.c_str(), 0)) {
        GTEST_SKIP() << "no right to create symbolic links here (error " << ::GetLastError() << ")";
    }
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        GTEST_SKIP() << "this system does not show its symbolic links as reparse points";
    }
    const auto text = ReadLink(root_ + "\\link");
    ASSERT_TRUE(text.has_value()) << "error " << qv::platform::GetLastError();
    EXPECT_EQ(*text, root_ + "\\a.bin");
    ASSERT_TRUE(CopyLink(root_ + "\\link", root_ + "\\copy")) << "error " << qv::platform::GetLastError();
    EXPECT_EQ(ReadLink(root_ + "\\copy"), text);
    const auto entry = FindEntry(root_ + "\\copy");
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->isSymlink);
    EXPECT_EQ(ReadWholeFile(root_ + "\\copy"), "a");
    EXPECT_FALSE(CopyLink(root_ + "\\link", root_ + "\\copy")) << "never over an existing entry";
}

}  // namespace
