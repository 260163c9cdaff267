/*
 * Tests turning registry export files into RegistryData and looking up string values and keys in
 * it. One export text is fed as UTF-16LE with a byte-order mark, as UTF-8, and as UTF-8 with a
 * mark, and all three must satisfy every entry of kLookups. In the Wow32 view, keys under Software
 * are looked up under WOW6432Node, while other keys are not redirected. The last test goes through
 * the platform functions that read the file named by QV_REGISTRY.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "platform/fixtures/staged_drives.h"
#include "platform/host_state.h"
#include "platform/posix/registry_file.h"
#include "platform/text_encoding.h"

namespace qv::platform::posix {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// What regedit writes: UTF-16LE with its byte-order mark, CRLF lines.
std::string AsRegeditFile(const std::string& utf8) {
    // Low byte first, so 'A' (0x0041) becomes 41 00. Line ends are left as given, and kExport
    // already uses CRLF.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text::Utf8ToUtf16(utf8)) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// hex(2) data of a UTF-16LE string with its final NUL, as regedit lists it.
std::string Utf16HexList(const std::string& utf8) {
    std::string list;
    char item[4];
    // The final NUL is appended, so "ab" lists as "61,00,62,00,00,00".
    for (char16_t unit : text::Utf8ToUtf16(utf8) + u'\0') {
        for (int byte : {unit & 0xFF, unit >> 8}) {
            // Four bytes hold two hex digits and the terminating NUL.
            std::snprintf(item, sizeof item, "%02x", byte);
            if (!list.empty()) list += ',';
            list += item;
        }
    }
    return list;
}

// Covers escaped backslashes and quotes, the default value @, non-string types, a hex list
// continued over two lines, a deleted value "=-", a WOW6432Node key, the HKLM short form, a
// deleted key whose following value must be dropped, and a HKEY_CURRENT_USER key that machine
// lookups must not see.
const std::string kExport =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvel\\Vadi 5]\r\n"
    "\"InstallDir\"=\"C:\\\\Program Files\\\\Quorvel \\\"Vadi\\\"\"\r\n"
    "\"Langue\"=\"Français\"\r\n"
    "@=\"défaut\"\r\n"
    "\"Version\"=dword:0000001a\r\n"
    "\"Blob\"=hex:01,02,\\\r\n"
    "  03\r\n"
    "\"Expand\"=hex(2):" +
    Utf16HexList("%ProgramData%\\Qv") +
    "\r\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
    "\"Big\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"Gone\"=-\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Quorvel\\Vadi 5]\r\n"
    "\"InstallDir\"=\"C:\\\\Program Files (x86)\\\\Quorvel\"\r\n"
    "\r\n"
    "[HKLM\\SYSTEM\\CurrentControlSet\\Services\\QvEngine]\r\n"
    "\"ImagePath\"=\"qvengine.exe\"\r\n"
    "\r\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Removed]\r\n"
    "\"Lost\"=\"x\"\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quorvel]\r\n"
    "\"User\"=\"x\"\r\n";

// One expected lookup; text is empty whenever status is not Ok.
struct Lookup {
    RegistryView view;
    const char* key;
    const char* name;
    RegistryStatus status;
    const char* text;
};

// Key and value names match regardless of case, and a leading backslash is ignored. An empty name
// reads @. Plain strings and hex(2) data read as text, the latter unexpanded, while dword, hex,
// hex(7) and hex(b) give WrongType. A key that exists only as an ancestor gives ValueMissing, and
// an unknown key gives KeyMissing.
const Lookup kLookups[] = {
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "InstallDir", RegistryStatus::Ok,
     "C:\\Program Files\\Quorvel \"Vadi\""},
    {RegistryView::Native64, "\\software\\QUORVEL\\vadi 5", "installdir", RegistryStatus::Ok,
     "C:\\Program Files\\Quorvel \"Vadi\""},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Langue", RegistryStatus::Ok, "Français"},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "", RegistryStatus::Ok, "défaut"},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Expand", RegistryStatus::Ok, "%ProgramData%\\Qv"},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Version", RegistryStatus::WrongType, ""},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Blob", RegistryStatus::WrongType, ""},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Multi", RegistryStatus::WrongType, ""},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Big", RegistryStatus::WrongType, ""},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Gone", RegistryStatus::ValueMissing, ""},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Nothing", RegistryStatus::ValueMissing, ""},
    {RegistryView::Native64, "Software\\Quorvel", "InstallDir", RegistryStatus::ValueMissing, ""},
    {RegistryView::Native64, "Software\\Quorvel\\Vadi 6", "InstallDir", RegistryStatus::KeyMissing, ""},
    {RegistryView::Wow32, "Software\\Quorvel\\Vadi 5", "InstallDir", RegistryStatus::Ok,
     "C:\\Program Files (x86)\\Quorvel"},
    {RegistryView::Wow32, "Software\\WOW6432Node\\Quorvel\\Vadi 5", "InstallDir", RegistryStatus::Ok,
     "C:\\Program Files (x86)\\Quorvel"},
    {RegistryView::Wow32, "Software\\Quorvel\\Vadi 5", "Langue", RegistryStatus::ValueMissing, ""},
    {RegistryView::Wow32, "SYSTEM\\CurrentControlSet\\Services\\QvEngine", "ImagePath", RegistryStatus::Ok,
     "qvengine.exe"},  // outside Software: not redirected
    {RegistryView::Native64, "Software\\Removed", "Lost", RegistryStatus::KeyMissing, ""},
    {RegistryView::Native64, "Software\\Quorvel", "User", RegistryStatus::ValueMissing, ""},
};

void ExpectLookups(const RegistryData& data) {
    for (const auto& l : kLookups) {
        const auto value = ReadRegistryStringIn(data, l.view, l.key, l.name);
        EXPECT_EQ(value.status, l.status) << l.key << " / " << l.name;
        EXPECT_EQ(value.text, l.text) << l.key << " / " << l.name;
    }
}

TEST(RegistryTest, ReadsARegeditExportInUtf16) {
    ExpectLookups(ParseRegistryFile(AsRegeditFile(kExport)));
}

TEST(RegistryTest, ReadsUtf8WithAndWithoutByteOrderMark) {
    ExpectLookups(ParseRegistryFile(kExport));
    ExpectLookups(ParseRegistryFile("\xEF\xBB\xBF" + kExport));
}

// Every ancestor of a listed key exists. In Wow32, "Software\Quorvel" exists through
// WOW6432Node\Quorvel. A deleted key does not exist.
TEST(RegistryTest, KeysExistWithTheirAncestorsInBothViews) {
    const auto data = ParseRegistryFile(AsRegeditFile(kExport));
    const std::tuple<RegistryView, const char*, bool> cases[] = {
        {RegistryView::Native64, "Software\\Quorvel\\Vadi 5", true},
        {RegistryView::Native64, "SOFTWARE\\quorvel", true},
        {RegistryView::Native64, "\\Software", true},
        {RegistryView::Native64, "Software\\Vadi 5", false},
        {RegistryView::Wow32, "Software\\Quorvel", true},  // as WOW6432Node\Quorvel
        {RegistryView::Wow32, "Software", true},
        {RegistryView::Native64, "Software\\Removed", false},
    };
    for (const auto& [view, key, exists] : cases) {
        EXPECT_EQ(RegistryKeyExistsIn(data, view, key), exists) << key;
    }
}

// Under the REGEDIT4 header the bytes are read as ANSI, so 0xE9 becomes "é" in UTF-8.
TEST(RegistryTest, Regedit4FilesAreAnsi) {
    const auto data = ParseRegistryFile(
        "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Q]\r\n\"Nom\"=\"Donn\xE9"
        "es\"\r\n");
    EXPECT_EQ(ReadRegistryStringIn(data, RegistryView::Native64, "Software\\Q", "Nom").text, "Données");
}

// Without a recognised header line, nothing is loaded.
TEST(RegistryTest, FileWithoutHeaderHoldsNothing) {
    const auto data = ParseRegistryFile("[HKEY_LOCAL_MACHINE\\Software\\Q]\r\n\"A\"=\"b\"\r\n");
    EXPECT_FALSE(RegistryKeyExistsIn(data, RegistryView::Native64, "Software\\Q"));
}

// The reset makes the platform look for the file again. The file is absent at first, so the lookup
// gives KeyMissing. Writing it afterwards is seen without another reset, so the absent file was
// not kept as an empty registry.
TEST(RegistryTest, PlatformReadsTheFileNamedByTheEnvironment) {
    TempDir temp;
    ScopedEnv registry("QV_REGISTRY", temp / "registry.reg");
    ResetHostStateForTesting();
    EXPECT_EQ(ReadRegistryString(RegistryView::Native64, "Software\\Quorvel\\Vadi 5", "Langue").status,
              RegistryStatus::KeyMissing);

    testing::WriteTextFile(temp / "registry.reg", AsRegeditFile(kExport));
    EXPECT_TRUE(RegistryKeyExists(RegistryView::Wow32, "Software\\Quorvel\\Vadi 5"));
    const auto value = ReadRegistryString(RegistryView::Wow32, "Software\\Quorvel\\Vadi 5", "InstallDir");
    EXPECT_EQ(value.status, RegistryStatus::Ok);
    EXPECT_EQ(value.text, "C:\\Program Files (x86)\\Quorvel");
}

}  // namespace
}  // namespace qv::platform::posix
