/*
 * Tests the settings readers and TLxConfigFile on a staged host whose C: drive is a folder the
 * test owns. Each test writes the raw bytes of qv.conf through the fixture. It then reads the
 * backup-center or backup-execution settings, or opens the file directly. The checks cover the
 * defaults for an absent file, loose parsing, the encoding chosen by the byte-order mark, and when
 * the file is rewritten as it is destroyed.
 */
#include "shell/config_file.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "shell/qv_env.h"
#include "shell/qv_settings.h"
#include "support/test_support.h"

namespace qv {
namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    // The leading "c/" is the staged C: drive's folder, so these bytes land at
    // C:\ProgramData\Quorvel Vadi\5\qv.conf, where GetSettingsFilePath points.
    void WriteConf(const std::string& bytes) {
        host_.dir().Write("c/ProgramData/Quorvel Vadi/5/qv.conf", bytes);
    }
    std::string ConfPath() const { return GetSettingsFilePath(); }
    test::StagedHost host_;
};

TEST_F(SettingsFileTest, MissingFileGivesEveryDefault) {
    TQvBackupCenterSettings center;
    // This is set against its default first, so reading it back as true proves the read overwrote
    // the caller's value.
    center.UseBigIcons = false;
    ReadBackupCenterSettings(center);
    EXPECT_TRUE(center.UseBigIcons);
    EXPECT_EQ(center.HistoryInterval, 2);
    EXPECT_EQ(center.UseDefaultBackupDisk, bdNotDefined);
    EXPECT_EQ(center.AutoUpdateDelayInDays, 7);
    EXPECT_EQ(center.ProgressWindowForOperationsOnRemovableDisks, porForBgOperations);
    TQvBackupExecSettings exec;
    ReadBackupExecSettings(exec);
    EXPECT_EQ(exec.EMailPort, 25u);
    EXPECT_FALSE(exec.EMailUseSSL);
    EXPECT_EQ(exec.MaxWriteInactivityPeriod, 120u);
    EXPECT_TRUE(exec.DisplayExecNotifications);
}

TEST_F(SettingsFileTest, ReadsSectionsKeysAndNumbersLoosely) {
    // Only keys inside a section count, so Ignored and the line without an equals sign are
    // skipped. Section and key names match without regard to case, and the spaces around "  state
    // = 2  " are trimmed.
    WriteConf(
        "; comment\r\nIgnored=1\r\n[defaultbackupdisk]\r\n  state = 2  \r\nStoragePath=E:\\Sauvegardes\r\n"
        "LocateBySID=1\r\nBackupDiskSID=0A1B-2C3D\r\n[DefaultBackupDisk]\r\nState=1\r\n"
        "[UpdateParams]\r\nLastCheckDate=\r\nAutoUpdate=true\r\n[EMailReporting]\r\nPort=0x1D\r\nUseSSL=-"
        "1\r\n"
        "NeedAuthentication=true\r\nHost=smtp.example.org\r\njust a line\r\n");
    TQvBackupCenterSettings center;
    ReadBackupCenterSettings(center);
    EXPECT_EQ(center.UseDefaultBackupDisk, bdEnabled);  // the first section of that name
    EXPECT_EQ(center.DefaultStoragePath, "E:\\Sauvegardes");
    EXPECT_TRUE(center.LocateDefaultDiskBySID);
    EXPECT_EQ(center.DefaultBackupDiskSID, "0A1B-2C3D");
    EXPECT_EQ(center.LastCheckDate, 0);
    EXPECT_TRUE(center.AutoUpdate);  // "true" is no integer: the default
    TQvBackupExecSettings exec;
    ReadBackupExecSettings(exec);
    // 0x1D is read as hex, giving 29, and UseSSL's -1, being nonzero, gives true.
    EXPECT_EQ(exec.EMailPort, 29u);
    EXPECT_TRUE(exec.EMailUseSSL);
    EXPECT_FALSE(exec.EMailNeedAuthentication);
    EXPECT_EQ(exec.EMailHost, "smtp.example.org");
}

TEST_F(SettingsFileTest, MalformedValuesGiveTheirDefaults) {
    // Port and UseSSL hold no integer, so each falls back to its default, even though "true" looks
    // boolean.
    WriteConf(
        "[EMailReporting]\nPort=vingt-cinq\nUseSSL=true\n[DefaultBackupDisk]\nState=258\n"
        "[UpdateParams]\nLastCheckDate=1418000000123\n");
    TQvBackupExecSettings exec;
    ReadBackupExecSettings(exec);
    EXPECT_EQ(exec.EMailPort, 25u);
    EXPECT_FALSE(exec.EMailUseSSL);
    TQvBackupCenterSettings center;
    ReadBackupCenterSettings(center);
    EXPECT_EQ(center.UseDefaultBackupDisk, bdEnabled);  // 258: its low byte
    // A value past 32 bits is kept whole, so this date is read as a 64-bit integer.
    EXPECT_EQ(center.LastCheckDate, 1418000000123LL);
}

TEST_F(SettingsFileTest, EncodingFollowsTheByteOrderMark) {
    WriteConf("\xEF\xBB\xBF[EMailReporting]\r\nSender=Andr\xC3\xA9 <a@b.fr>\r\n");
    TQvBackupExecSettings exec;
    EXPECT_EQ(ReadBackupExecSettings(exec).EMailSender, "André <a@b.fr>");
    // Without the mark, the same bytes are the ANSI code page's characters.
    WriteConf("[EMailReporting]\r\nSender=Andr\xC3\xA9\r\n");
    EXPECT_EQ(ReadBackupExecSettings(exec).EMailSender, "AndrÃ©");
    // The single bytes 0xE9 and 0x80 come out as é and €.
    WriteConf("[EMailReporting]\r\nSender=Andr\xE9 \x80\r\n");
    EXPECT_EQ(ReadBackupExecSettings(exec).EMailSender, "André €");
    // FF FE marks UTF-16 little-endian; the loop writes each code unit low byte first, so ô
    // becomes F4 00.
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"[EMailReporting]\r\nHost=h\u00F4te\r\n")) {
        utf16.push_back(static_cast<char>(c & 0xFF));
        utf16.push_back(static_cast<char>(c >> 8));
    }
    WriteConf(utf16);
    EXPECT_EQ(ReadBackupExecSettings(exec).EMailHost, "hôte");
}

TEST_F(SettingsFileTest, WriteModesRewriteTheFileAtDestruction) {
    // The three scopes show three outcomes. cfRead keeps changes in memory only, and its lookup
    // ignores case. cfReadWrite after SetModified(false) writes nothing. cfReadWrite otherwise
    // writes at destruction.
    WriteConf("[A]\r\n; gone\r\nx=1\r\n[B]\r\ny=2\r\n");
    const auto host = host_.cRoot() / "ProgramData/Quorvel Vadi/5/qv.conf";
    {
        TLxConfigFile f(ConfPath(), cfRead);
        f.WriteString("A", "x", "changed");
        EXPECT_EQ(f.ReadString("a", "X", ""), "changed");
    }
    EXPECT_EQ(test::ReadHostFile(host), "[A]\r\n; gone\r\nx=1\r\n[B]\r\ny=2\r\n");
    {
        TLxConfigFile f(ConfPath(), cfReadWrite);
        f.WriteString("A", "x", "changed");
        f.SetModified(false);
    }
    EXPECT_EQ(test::ReadHostFile(host), "[A]\r\n; gone\r\nx=1\r\n[B]\r\ny=2\r\n");
    {
        TLxConfigFile f(ConfPath(), cfReadWrite);
        // Modified is already true on opening this file, before the test writes anything.
        EXPECT_TRUE(f.Modified());
        f.WriteInteger("B", "z", -3);
        f.WriteString("C", "k", "é");
    }
    // The rewrite drops comments and adds a UTF-8 mark. It ends each section with a blank line,
    // appends the new key to its section and puts the new section at the end.
    EXPECT_EQ(test::ReadHostFile(host),
              "\xEF\xBB\xBF[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\nz=-3\r\n\r\n[C]\r\nk=é\r\n\r\n");
}

TEST_F(SettingsFileTest, FailedWriteAtDestructionPropagates) {
    // The folder does not exist, so the save in the destructor fails, and the OsError leaves the
    // lambda rather than being swallowed.
    const auto write = [] {
        TLxConfigFile f("C:\\missing\\folder\\x.conf", cfWrite);
        f.WriteString("S", "k", "v");
    };
    EXPECT_THROW(write(), platform::OsError);
}

}  // namespace
}  // namespace qv
