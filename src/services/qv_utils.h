// Small, exactly defined jobs: size and date texts, long paths, file names,
// error texts, and the drive and volume queries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/time_locale.h"
#include "services/date_time.h"

namespace qv {

// The user's locale settings, read once from the platform; tests install
// their own.
const platform::LocaleFormats& CurrentLocale();
void SetLocaleForTesting(std::shared_ptr<platform::LocaleFormats> formats);

std::string FormatByteSize(std::int64_t size);
// A count of things for the user ("160 481 fichiers"): the digits grouped by
// three with the locale's thousands separator.
std::string FormatCount(std::int64_t count);
std::string TwoDigits(int value);
std::string FormatRelativeDateTime(TDateTime now, TDateTime when);
// Formats a date with a Windows date picture (d, dd, ddd, dddd, M, MM, MMM,
// MMMM, y, yy, yyyy, text in single quotes) and the locale's names.
std::string FormatDatePicture(TDateTime value, const std::string& picture,
                              const platform::LocaleFormats& locale);

int ShowInExplorer(std::uintptr_t ownerWindow, const std::string& path);

TDateTime UtcToLocalTime(TDateTime utc, std::int32_t biasMinutes);
std::int32_t GetCurrentTimeZoneBias();

std::string CleanFileName(const std::string& text);
std::string GetLastErrorText(std::uint32_t resultCode);
// The path classifiers. A UNC path starts with two backslashes; a network
// resource path is a UNC path that names a server and a share at least
// (\\server\share); a drive path is an ASCII letter and a colon, alone or
// followed by a separator; a long path carries the \\?\ prefix.
bool IsUNCPath(const std::string& path);
bool IsNetworkResourcePath(const std::string& path);
bool HasDriveLetter(const std::string& path);
bool IsDrivePath(const std::string& path);
bool IsLongPath(const std::string& path);
// "\\" or "/": Windows takes both as separators.
bool IsPathSeparator(char c);

// Whether a failure of a file call says only that nothing is at the path
// (the file, or a folder on its way, is missing).
bool IsNotFoundError(std::uint32_t code);
// The whole content of a file, or nullopt when nothing is at the path. Any
// other failure raises platform::OsError: a file that cannot be read is not
// a missing one.
std::optional<std::string> ReadWholeFileIfPresent(const std::string& path);

bool DriveExists(const std::string& path);
// A drive type that names a drive that is there (not Unknown, not
// NoRootDir).
bool IsPresentDriveType(platform::DriveType type);

// One drive of the computer as ListDrives found it.
struct TQvDrive {
    char Letter = 0;
    std::string Root;  // "E:\"
    platform::DriveType Type = platform::DriveType::Unknown;
    // Absent when the drive has no volume ready (a reader without a card).
    std::optional<platform::VolumeInfo> Volume;
};
// The drives of the computer in letter order, with their volumes read
// under the silent error mode (no "insert a disk" box). With AWanted, only
// the drives of the types it accepts are listed, and no other volume is
// read.
std::vector<TQvDrive> ListDrives(bool (*AWanted)(platform::DriveType) = nullptr);
std::uint32_t GetVolumeSerialNumber(const std::string& root);
std::string GetVolumeName(const std::string& path);
std::string VolumeSerialToText(std::uint32_t serial);

// Path helpers shared by the model: trailing backslash, last component,
// drive part (the "X:" of a drive path, or \\server\share of a UNC path).
std::string IncludeTrailingBackslash(const std::string& path);
std::string ExcludeTrailingBackslash(const std::string& path);
std::string ExtractFileName(const std::string& path);
std::string ExtractFileDrive(const std::string& path);
std::string ExtractFileExt(const std::string& path);
std::string ExtractFilePath(const std::string& path);
// Trims characters up to and including the space at both ends.
std::string Trim(const std::string& text);
// Integer text as the command line and the settings file give it: blanks
// before an optional sign, then decimal digits, or a hexadecimal number
// after "$" or "0x". False, with the value untouched, on anything else.
bool TryStrToInt64(const std::string& text, std::int64_t& value);
bool TryStrToInt32(const std::string& text, std::int32_t& value);
// "True" / "False" in any case, or any number (0 is false).
bool TryStrToBool(const std::string& text, bool& value);

}  // namespace qv
