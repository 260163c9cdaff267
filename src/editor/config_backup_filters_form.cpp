/*
 * Edits a backup's filter mode and filter lines, and shows a live count of the files and bytes of
 * the backup's sources that the filters keep. TFilterPreview turns the filter lines into name
 * masks and path filters, matches them with case-insensitive `*` and `?`, and walks source folders
 * with an explicit stack. Each edit in the dialog cancels the running count and restarts a delay
 * timer. StartPreview then runs Compute on a worker thread, which posts its totals back through a
 * queued call. ShowPreview discards totals whose generation number is stale. StopPreview joins the
 * worker, so it runs before each new thread is assigned and in the destructor. OK writes the mode
 * and lines into the backup and sets the flag that EditFilters returns.
 */
#include "editor/config_backup_filters_form.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "services/qv_formatting.h"
#include "services/qv_paths.h"

namespace qv::editor {

namespace {

// The delay after the last key press before the preview is counted again,
// so that typing a filter does not start a walk per letter.
constexpr int kPreviewDelayMs = 400;

}  // namespace

// ---- TFilterPreview ------------------------------------------------------------

TFilterPreview::TFilterPreview(TQvFilterMode AMode, const TStringList& AFilters) : FMode(AMode) {
    for (const auto& raw : AFilters) {
        // Surrounding blanks are typing noise for the count.
        std::string filter = Trim(raw);
        if (filter.empty()) continue;
        // A filter without a backslash is a mask for the file name alone. A filter with one is
        // matched against the full path.
        if (filter.find('\\') == std::string::npos) {
            FMasks.push_back(std::move(filter));
        } else {
            // "C:\Docs\Temp\" and "C:\Docs\Temp" name the same folder.
            while (filter.size() > 1 && filter.back() == '\\') filter.pop_back();
            FPaths.push_back(std::move(filter));
        }
    }
}

// Example: mask "a*c" against "abbc". The "a" matches. The star records m=1 and t=1. The "c" fails
// against "b" twice, and each failure lets the star take one more character. The "c" then matches
// at t=3, and the mask ends at m=3, so the result is true.
bool TFilterPreview::MatchesMask(const std::string& AMask, const std::string& AText) {
    // Greedy matching with one backtrack point: the last star seen.
    std::size_t m = 0, t = 0;
    std::size_t starMask = std::string::npos, starText = 0;
    while (t < AText.size()) {
        // `*` is excluded here so that it is never compared as a literal character; the comparison
        // is case-insensitive for ASCII letters only.
        if (m < AMask.size() && (AMask[m] == '?' || (AMask[m] != '*' && text::AsciiLower(AMask[m]) ==
                                                                            text::AsciiLower(AText[t])))) {
            ++m;
            ++t;
        } else if (m < AMask.size() && AMask[m] == '*') {
            starMask = m++;
            starText = t;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < AMask.size() && AMask[m] == '*') ++m;
    return m == AMask.size();
}

bool TFilterPreview::MatchesAny(const std::string& AFilePath) const {
    if (!FMasks.empty()) {
        const std::string name = ExtractFileName(AFilePath);
        for (const auto& mask : FMasks) {
            if (MatchesMask(mask, name)) return true;
        }
    }
    for (const auto& path : FPaths) {
        // The full path is tried first, then each folder prefix of it.
        if (MatchesMask(path, AFilePath)) return true;
        // A path that names one of the file's folders covers the file.
        for (std::size_t i = AFilePath.find('\\'); i != std::string::npos; i = AFilePath.find('\\', i + 1)) {
            if (i > 0 && MatchesMask(path, AFilePath.substr(0, i))) return true;
        }
    }
    return false;
}

bool TFilterPreview::Keeps(const std::string& AFilePath) const {
    switch (FMode) {
        case fmInclude:
            return MatchesAny(AFilePath);
        case fmExclude:
            return !MatchesAny(AFilePath);
        // Any other mode keeps every file.
        default:
            return true;
    }
}

TFilterPreview::TTotals TFilterPreview::Compute(const std::vector<TItem>& AItems,
                                                const std::atomic<bool>& ACancel) const {
    TTotals totals;
    const auto count = [&](const std::string& path, std::uint64_t size) {
        if (Keeps(path)) {
            ++totals.Files;
            // The size is unsigned on input and is added to a signed total.
            totals.Bytes += static_cast<std::int64_t>(size);
        }
    };
    for (const auto& item : AItems) {
        // The cancel flag is checked between items, folders and entries, so a join in StopPreview
        // waits for at most one listing.
        if (ACancel.load()) break;
        if (!item.IsFolder) {
            const auto entry = platform::FindEntry(item.PathName);
            // A file source that is missing or has become a folder counts nothing.
            if (entry && !entry->isDirectory) count(item.PathName, entry->size);
            continue;
        }
        // Iterative, so that a deep tree cannot exhaust the stack.
        std::vector<std::string> pending{IncludeTrailingBackslash(item.PathName)};
        while (!pending.empty() && !ACancel.load()) {
            const std::string folder = std::move(pending.back());
            pending.pop_back();
            const auto entries = platform::ListDirectory(folder);
            // A folder that cannot be listed is skipped silently.
            if (!entries) continue;
            for (const auto& e : *entries) {
                if (ACancel.load()) break;
                const std::string path = folder + e.name;
                // A link is one entry of its own: following it could loop.
                if (e.isDirectory && !e.isSymlink) {
                    // Without RecurseDirs, only the files directly in the item's folder are
                    // counted.
                    if (item.RecurseDirs) pending.push_back(path + "\\");
                } else if (!e.isDirectory) {
                    count(path, e.size);
                }
            }
        }
    }
    // A walk that was stopped returns partial totals marked Cancelled, and ShowPreview discards
    // them.
    totals.Cancelled = ACancel.load();
    return totals;
}

// ---- TConfigBackupFiltersForm ----------------------------------------------------

TConfigBackupFiltersForm::TConfigBackupFiltersForm(QWidget* owner, TQvBackup& ABackup)
    : QDialog(owner), FBackup(ABackup) {
    setFixedSize(394, 453);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    pcIncludedOrExcludedFiles = new QTabWidget(this);
    TabsTakeNoFocus(pcIncludedOrExcludedFiles);
    auto* tsIncludedOrExcludedFiles = new QWidget(pcIncludedOrExcludedFiles);
    pcIncludedOrExcludedFiles->addTab(tsIncludedOrExcludedFiles,
                                      QStringLiteral("Inclusion ou exclusion de fichiers"));
    auto* tab = new QVBoxLayout(tsIncludedOrExcludedFiles);
    tab->setContentsMargins(6, 6, 6, 6);
    auto* lblMode = new QLabel(QStringLiteral("&Comportement :"), tsIncludedOrExcludedFiles);
    tab->addWidget(lblMode);
    cmbFilterMode = new QComboBox(tsIncludedOrExcludedFiles);
    cmbFilterMode->addItems({QStringLiteral("Copier tous les fichiers"),
                             QStringLiteral("Sauvegarder les fichiers correspondants aux filtres suivants"),
                             QStringLiteral("Exclure les fichiers correspondants aux filtres suivants")});
    lblMode->setBuddy(cmbFilterMode);
    tab->addWidget(cmbFilterMode);
    auto* lblFilters = new QLabel(QStringLiteral("&Filtres :"), tsIncludedOrExcludedFiles);
    tab->addWidget(lblFilters);
    mmFilters = new QPlainTextEdit(tsIncludedOrExcludedFiles);
    mmFilters->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A filter holds no tab: Tab leaves the list, as in every other field.
    mmFilters->setTabChangesFocus(true);
    lblFilters->setBuddy(mmFilters);
    tab->addWidget(mmFilters, 1);
    const QString noteText = QStringLiteral(
        "Saisissez des chemins d'accès complets ou des masques correspondant aux "
        "fichiers à inclure ou exclure, un par ligne. Par exemple, \"*.mp3\" "
        "désigne tous les fichiers d'extension MP3.");
    auto* note = new QLabel(noteText, tsIncludedOrExcludedFiles);
    note->setWordWrap(true);
    mmFilters->setAccessibleDescription(noteText);
    tab->addWidget(note);
    // No accessible name of its own: the label's name is then its text, and
    // each new count reaches readers as a change of that name.
    lblPreview = new QLabel(tsIncludedOrExcludedFiles);
    lblPreview->setWordWrap(true);
    tab->addWidget(lblPreview);
    layout->addWidget(pcIncludedOrExcludedFiles, 1);

    AddOkCancelRow(this, layout, btnOK, btnCancel);
    btnOK->setDefault(true);

    // The combo index is used as the numeric filter mode here, in btnOKClick and in StartPreview,
    // so the order of the items must follow the values of TQvFilterMode.
    cmbFilterMode->setCurrentIndex(static_cast<int>(FBackup.FilterMode()));
    mmFilters->setPlainText(ListText(FBackup.Filters()));

    // Each change restarts this single-shot timer, so the count starts 400 ms after the last
    // change.
    FPreviewDelay = new QTimer(this);
    FPreviewDelay->setSingleShot(true);
    FPreviewDelay->setInterval(kPreviewDelayMs);
    connect(FPreviewDelay, &QTimer::timeout, this, [this] { StartPreview(); });
    const auto restartPreview = [this] {
        // The count in progress describes text that no longer exists.
        StopPreview();
        lblPreview->setText(QStringLiteral("Calcul de l'aperçu en cours..."));
        FPreviewDelay->start();
    };
    // A change of mode also enables or disables the filter field.
    connect(cmbFilterMode, &QComboBox::currentIndexChanged, this, [this, restartPreview] {
        UpdateControls();
        restartPreview();
    });
    connect(mmFilters, &QPlainTextEdit::textChanged, this, restartPreview);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    UpdateControls();
    // The first count starts at once, without the delay.
    StartPreview();
    NameWidgets({{pcIncludedOrExcludedFiles, "pcIncludedOrExcludedFiles"},
                 {cmbFilterMode, "cmbFilterMode"},
                 {mmFilters, "mmFilters"},
                 {lblPreview, "lblPreview"},
                 {btnOK, "btnOK"},
                 {btnCancel, "btnCancel"},
                 {FPreviewDelay, "FPreviewDelay"}});
}

TConfigBackupFiltersForm::~TConfigBackupFiltersForm() {
    // The worker uses `this`, so it must be joined before the members go away.
    StopPreview();
}

void TConfigBackupFiltersForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetupForm(this);
}

void TConfigBackupFiltersForm::UpdateControls() {
    // Index 0 copies every file, so the filter lines do not apply and the field is disabled.
    mmFilters->setEnabled(cmbFilterMode->currentIndex() > 0);
}

void TConfigBackupFiltersForm::btnOKClick() {
    if (!ValidateInputs()) return;
    FBackup.SetFilterMode(static_cast<TQvFilterMode>(cmbFilterMode->currentIndex()));
    // Blank and padded lines are stored as typed; only the preview trims them and skips the blank
    // ones.
    FBackup.Filters() = SplitListText(mmFilters->toPlainText());
    FValidated = true;
    accept();
}

// Each entry ends with a newline, and SplitListText drops the empty remainder after it. So
// ["a","b"] becomes "a\nb\n" and then ["a","b"] again.
QString TConfigBackupFiltersForm::ListText(const TStringList& AList) {
    QString text;
    for (const auto& entry : AList) text += Utf8ToQString(entry) + QLatin1Char('\n');
    return text;
}

TStringList TConfigBackupFiltersForm::SplitListText(const QString& AText) {
    TStringList list;
    QString line;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        // CR, LF and CRLF each end one line. "a\r\nb" gives ["a","b"], and "a\n\nb" keeps the
        // empty middle line.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            list.push_back(line.toStdString());
            line.clear();
            if (c == QLatin1Char('\r') && i + 1 < AText.size() && AText[i + 1] == QLatin1Char('\n')) ++i;
        } else {
            line += c;
        }
    }
    // A last line without a line break is kept only when it is not empty.
    if (!line.isEmpty()) list.push_back(line.toStdString());
    return list;
}

void TConfigBackupFiltersForm::StopPreview() {
    FPreviewDelay->stop();
    // Raising the generation makes any result still queued from an older thread ignored.
    ++FPreviewGeneration;
    if (FPreviewThread.joinable()) {
        // FPreviewCancel is set before each thread starts, so it is non-null whenever the thread
        // is joinable.
        FPreviewCancel->store(true);
        FPreviewThread.join();
    }
}

void TConfigBackupFiltersForm::StartPreview() {
    StopPreview();
    std::vector<TFilterPreview::TItem> items;
    for (const auto& s : FBackup.Sources())
        items.push_back({s->PathName(), s->SourceType() == btFolder, s->RecurseDirs()});
    // No thread starts when the backup has no sources.
    if (items.empty()) {
        lblPreview->setText(QStringLiteral("Aucun élément n'est sauvegardé : rien à compter."));
        return;
    }
    lblPreview->setText(QStringLiteral("Calcul de l'aperçu en cours..."));
    // The filters come from the controls, not from the backup, so unsaved edits are counted.
    auto preview = std::make_shared<TFilterPreview>(static_cast<TQvFilterMode>(cmbFilterMode->currentIndex()),
                                                    SplitListText(mmFilters->toPlainText()));
    // Each run gets fresh flags; an older thread keeps its own flags through its captures.
    FPreviewCancel = std::make_shared<std::atomic<bool>>(false);
    FPreviewDone = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t generation = FPreviewGeneration;
    FPreviewThread = std::thread(
        [this, preview, items = std::move(items), cancel = FPreviewCancel, done = FPreviewDone, generation] {
            const auto totals = preview->Compute(items, *cancel);
            // The dialog joins this thread before it goes, so it is alive here;
            // a queued call still pending at its destruction is dropped by Qt.
            QMetaObject::invokeMethod(
                this, [this, generation, totals] { ShowPreview(generation, totals); }, Qt::QueuedConnection);
            done->store(true);
        });
}

void TConfigBackupFiltersForm::ShowPreview(std::uint64_t generation, const TFilterPreview::TTotals& totals) {
    // A stale or cancelled result leaves the label unchanged. For the current run, the join waits
    // only for the worker's last store.
    if (generation != FPreviewGeneration || totals.Cancelled) return;
    if (FPreviewThread.joinable()) FPreviewThread.join();
    // The singular is used only for exactly one file.
    const QString files = totals.Files == 1
                              ? QStringLiteral("1 fichier")
                              : QStringLiteral("%1 fichiers").arg(Utf8ToQString(FormatCount(totals.Files)));
    lblPreview->setText(
        QStringLiteral("Aperçu : les filtres retiennent %1 (%2) parmi les éléments sauvegardés.")
            .arg(files, Utf8ToQString(FormatByteSize(totals.Bytes))));
}

bool TConfigBackupFiltersForm::EditFilters(TQvBackup& ABackup) {
    // The dialog is modal. FValidated is true only when OK passed validation and wrote the values
    // back.
    TConfigBackupFiltersForm form(QApplication::activeWindow(), ABackup);
    form.exec();
    return form.FValidated;
}

}  // namespace qv::editor
