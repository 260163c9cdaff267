// The model's enumerations and small sets. Each is stored in one byte: an
// enumeration as its ordinal, a set with bit n for the member of ordinal n.
// Their document words live with the converters (qv_ordinal.h) and the
// document loaders, not here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace qv {

// A list of strings, as the model's filter lists and the string-list
// converters use it.
using TStringList = std::vector<std::string>;

enum TQvBackupSourceType : std::uint8_t { btFolder, btFile };

enum TQvCompareMethod : std::uint8_t { cmFileTimes, cmMD5Hash };

enum TQvStorageMode : std::uint8_t { smFolder, smZipFile };

// Computed from the target volume, never stored.
enum TQvFileTimeEncoding : std::uint8_t { fteUnknow, fteUTC, fteLocal };

enum TQvTSFullBackupWhen : std::uint8_t { fbDaily, fbWeekly, fbMonthly, fbYearly };

enum TQvFilterMode : std::uint8_t { fmNone, fmInclude, fmExclude };

enum TQvLocateTargetDiskMode : std::uint8_t { ltNone, ltByDriveLetter, ltBySID, ltByName };

// Outcome of a target disk check; never stored.
enum TQvCheckTargetDiskAvailibility : std::uint8_t {
    tdNetworkPath,
    tdReady,
    tdNotPlugged,
    tdDriveByNameNotFound,
    tdDriveBySIDNotFound
};

enum TLxMissScheduleAction : std::uint8_t { msaIgnore, msaExecute, msaConditionalExecute };

enum TQvCopyOption : std::uint8_t { coRestartable, coNoBuffering, coCopyFileEx, coTransactionnal };

enum TQvReportingOption : std::uint8_t { roSendReportsByEMail, roIncludeExcludedFiles };

enum TQvSchedulingOption : std::uint8_t { soExecOnLogon, soExecOnLogoff, soAutoExec };

// A set of up to eight members of an enumeration, in one byte.
template <typename E>
class TQvSet {
public:
    constexpr TQvSet() = default;
    constexpr TQvSet(std::initializer_list<E> members) {
        for (E m : members) Include(m);
    }
    static constexpr TQvSet FromByte(std::uint8_t bits) {
        TQvSet s;
        s.bits_ = bits;
        return s;
    }

    constexpr bool Contains(E member) const { return (bits_ >> static_cast<unsigned>(member)) & 1u; }
    constexpr void Include(E member) {
        bits_ = static_cast<std::uint8_t>(bits_ | (1u << static_cast<unsigned>(member)));
    }
    constexpr void Exclude(E member) {
        bits_ = static_cast<std::uint8_t>(bits_ & ~(1u << static_cast<unsigned>(member)));
    }
    constexpr void Set(E member, bool present) { present ? Include(member) : Exclude(member); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TQvSet&) const = default;

private:
    std::uint8_t bits_ = 0;
};

using TQvCopyOptions = TQvSet<TQvCopyOption>;
using TQvReportingOptions = TQvSet<TQvReportingOption>;
using TQvSchedulingOptions = TQvSet<TQvSchedulingOption>;

}  // namespace qv
