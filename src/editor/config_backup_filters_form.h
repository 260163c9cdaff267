// The file filter of a backup: all files, only those matching a list of
// filters, or all but those; with a preview of what the filters keep.
#pragma once

#include <QDialog>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/qv_backup.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace qv::editor {

// The files and bytes that a filter keeps among a backup's items. The
// stored filters are never changed; for the count, each filter is read as:
//  - blank lines are ignored, and spaces around a filter are not part of it;
//  - a filter without a backslash is a mask matched against the file name
//    alone ("*.mp3", "desktop.ini", "photo?.jpg");
//  - a filter with a backslash is a path matched against the file's full
//    path; it also covers everything inside a folder it matches
//    ("C:\Docs\brouillon.txt", "C:\Docs\Temp", "C:\Docs\*.tmp");
//  - "*" matches any run of characters, backslashes included, "?" one
//    character; letters compare with only A-Z folded.
class TFilterPreview {
public:
    struct TItem {
        std::string PathName;
        bool IsFolder = true;
        bool RecurseDirs = true;
    };
    struct TTotals {
        std::int64_t Files = 0;
        std::int64_t Bytes = 0;
        bool Cancelled = false;
    };

    TFilterPreview(TQvFilterMode AMode, const TStringList& AFilters);
    // Whether the backup copies the file at this Windows path.
    bool Keeps(const std::string& AFilePath) const;
    // Walks the items (folders iteratively, links never followed below the
    // item itself) and adds up what is kept. Stops when ACancel turns true.
    TTotals Compute(const std::vector<TItem>& AItems, const std::atomic<bool>& ACancel) const;

    static bool MatchesMask(const std::string& AMask, const std::string& AText);

private:
    bool MatchesAny(const std::string& AFilePath) const;

    TQvFilterMode FMode;
    std::vector<std::string> FMasks;
    std::vector<std::string> FPaths;
};

class TConfigBackupFiltersForm : public QDialog {
    Q_OBJECT
public:
    TConfigBackupFiltersForm(QWidget* owner, TQvBackup& ABackup);
    ~TConfigBackupFiltersForm() override;

    // Shows the dialog modally; true when the user pressed "&OK".
    static bool EditFilters(TQvBackup& ABackup);

    // The list's text: each entry followed by a line break.
    static QString ListText(const TStringList& AList);
    // Splits at CR, LF or CR LF; lines kept as typed, empty ones included;
    // a final line break adds no entry.
    static TStringList SplitListText(const QString& AText);

    bool Validated() const { return FValidated; }
    // Whether a preview computation is under way.
    bool PreviewRunning() const { return FPreviewThread.joinable() && !FPreviewDone->load(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The controls, named after these members (tests find them by name).
    QTabWidget* pcIncludedOrExcludedFiles = nullptr;
    QComboBox* cmbFilterMode = nullptr;
    QPlainTextEdit* mmFilters = nullptr;
    QLabel* lblPreview = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* FPreviewDelay = nullptr;

    bool ValidateInputs() { return true; }
    void UpdateControls();
    void btnOKClick();
    void StartPreview();
    void StopPreview();
    void ShowPreview(std::uint64_t generation, const TFilterPreview::TTotals& totals);

    TQvBackup& FBackup;
    bool FValidated = false;
    std::thread FPreviewThread;
    std::shared_ptr<std::atomic<bool>> FPreviewCancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> FPreviewDone = std::make_shared<std::atomic<bool>>(true);
    std::uint64_t FPreviewGeneration = 0;
};

}  // namespace qv::editor
