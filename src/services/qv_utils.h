// Small, exactly defined jobs: size and date texts, long paths, file names,
// error texts, and the drive and volume queries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"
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

std::string MakeLongPath(const std::string& path);
int ShowInExplorer(std::uintptr_t ownerWindow, const std::string& path);

TDateTime UtcToLocalTime(TDateTime utc, std::int32_t biasMinutes);
std::int32_t GetCurrentTimeZoneBias();

std::string CleanFileName(const std::string& text);
std::string GetLastErrorText(std::uint32_t resultCode);
bool IsUNCPath(const std::string& path);

bool DriveExists(const std::string& path);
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

}  // namespace qv
