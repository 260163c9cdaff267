/*
 * Moves a backup's storage folder or ZIP archive to a new place after asking the user, then
 * reports how the move ended. Each public entry first runs a check, and RefusedBeforeAsking stops
 * there on missing old data or a refusal. Otherwise a confirmation is asked, and RunStorageMove
 * runs the move on a TQvStorageMoveThread while a local event loop polls it every 50 ms. During
 * the move an input blocker freezes the owner window, and the progress window appears only if the
 * move lasts past 250 ms. That window's Annuler, close box and Escape reach the worker through
 * OnStop. The archive path checks again after the question and asks before replacing an existing
 * file.
 */
#include "editor/storage_move_form.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "editor/app_theme.h"
#include "editor/dialog_parts.h"
#include "services/qv_exception.h"
#include "shell/task_dialogs.h"

namespace qv::editor {

namespace {

// Main instruction for every failure that is not a cancellation, a partial deletion or, for the
// archive, a declined replacement.
constexpr const char* kMoveFailed = "Une erreur inconnue est survenue durant le déplacement des données.";
// A move that ends this fast needs no window of its own: a rename.
constexpr int kProgressDelayMs = 250;

// The window of a running move: where the data go, how much is done and
// "Annuler". Its close box and Escape ask for the stop too; it goes away
// only when the move has ended, so that the user sees the stop happen.
class TStorageMoveProgressForm final : public QDialog {
public:
    TStorageMoveProgressForm(QWidget* owner, TQvStorageMoveThread::Kind kind, const std::string& newPath)
        : QDialog(owner), folder_(kind == TQvStorageMoveThread::Kind::Folder) {
        setObjectName(QStringLiteral("StorageMoveProgressForm"));
        // Window-modal: once shown, it blocks the owner's window but not the rest of the
        // application.
        setWindowModality(Qt::WindowModal);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* layout = new QVBoxLayout(this);
        lblAction = new QLabel(folder_ ? QStringLiteral("Déplacement des données vers :")
                                       : QStringLiteral("Déplacement de l'archive vers :"),
                               this);
        lblAction->setObjectName(QStringLiteral("lblAction"));
        lblTarget = new QLabel(Utf8ToQString(newPath), this);
        lblTarget->setTextFormat(Qt::PlainText);
        lblTarget->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pbProgress = new QProgressBar(this);
        // A range of 0 to 1000 gives tenths of a percent. ShowProgress scales the fraction by
        // 1000, e.g. 0.4567 becomes 456.
        pbProgress->setRange(0, 1000);
        pbProgress->setTextVisible(false);
        lblAmount = new QLabel(this);
        lblAmount->setObjectName(QStringLiteral("lblAmount"));
        btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
        btnCancel->setObjectName(QStringLiteral("btnCancelMove"));
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(btnCancel);
        layout->addWidget(lblAction);
        layout->addWidget(lblTarget);
        layout->addSpacing(6);
        layout->addWidget(pbProgress);
        layout->addWidget(lblAmount);
        layout->addLayout(buttons);
        setMinimumWidth(420);
        // Both Annuler and reject go through RequestStop, so neither closes the window:
        // RunStorageMove hides it once the worker has ended.
        connect(btnCancel, &QPushButton::clicked, this, [this] { RequestStop(); });
        SetupForm(this);
    }

    // Set by RunStorageMove to cancel its worker; RequestStop skips it when it is empty.
    std::function<void()> OnStop;

    void ShowProgress(const StorageMoveProgress& p) {
        pbProgress->setValue(static_cast<int>(StorageMoveFraction(p) * 1000));
        const std::string amount = StorageMoveAmountText(p, folder_);
        // An empty amount leaves the previous text in place rather than blanking the label.
        if (!amount.empty()) lblAmount->setText(Utf8ToQString(amount));
    }

    // Escape and the close box end up here, so they ask for the stop instead of closing.
    void reject() override { RequestStop(); }

    QLabel* lblAction = nullptr;
    QLabel* lblTarget = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lblAmount = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void RequestStop() {
        // A disabled button means the stop was already asked, so further clicks, Escapes or closes
        // do nothing. OnStop thus runs at most once per window.
        if (!btnCancel->isEnabled()) return;
        btnCancel->setEnabled(false);
        lblAction->setText(QStringLiteral("Annulation en cours : la copie partielle est supprimée..."));
        if (OnStop) OnStop();
    }

    bool folder_;
};

// Keeps the user's input away from a window while a move runs, before its
// progress window is there to do so; paint and timer events pass.
class TInputBlocker final : public QObject {
public:
    // Installed on the whole application, so it sees each object's events before they are
    // delivered. It is removed when the blocker goes out of scope at the end of RunStorageMove.
    explicit TInputBlocker(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~TInputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::Shortcut:
            case QEvent::Close: {
                auto* widget = qobject_cast<QWidget*>(watched);
                // True swallows the event. Only widgets whose top-level window is the owner's are
                // hit; the progress dialog is a window of its own, so its Annuler still works.
                // Close is caught so the owner cannot be shut mid-move. A null owner blocks
                // nothing, since a widget's window() is never null.
                return widget && widget->window() == window_;
            }
            default:
                return false;
        }
    }

private:
    QWidget* window_;
};

// Where the data stay after a move that did not happen, for the messages.
std::string StayingAt(const std::string& oldPath) {
    // E.g. "D:\Old" gives " \r\n\r\n• D:\Old", put after a sentence ending in a colon.
    return Format(" \r\n\r\n• %s", {oldPath});
}

// The definition is saved with the new place already: a move that did not
// happen leaves the next backup to begin anew there.
std::string StartingAfreshAt(const std::string& newPath) {
    return "\r\n\r\nLa sauvegarde utilise désormais le nouvel emplacement, où sa prochaine exécution "
           "repartira de zéro :" +
           StayingAt(newPath);
}

// A move that cannot be, said before the user is asked about it; true when
// the check leaves nothing to ask (no old data, or a move refused here).
bool RefusedBeforeAsking(StorageMoveCheck check, bool folder, const std::string& oldPath,
                         const std::string& newPath) {
    // The text is filled only for the two refusals; those cases fall out of the switch to the
    // warning, while the others return first.
    std::string why;
    switch (check) {
        case StorageMoveCheck::NoOldData:
            return true;
        case StorageMoveCheck::Ready:
        case StorageMoveCheck::NewPlaceTaken:  // the user is asked whether to replace it
            return false;
        case StorageMoveCheck::Overlapping:
            why = folder ? "Le nouvel emplacement se trouve dans l'ancien, ou l'ancien dans le nouveau : un "
                           "dossier ne peut pas être déplacé dans lui-même."
                         : "L'ancien et le nouvel emplacement désignent le même fichier.";
            break;
        case StorageMoveCheck::NotAPlace:
            why =
                "L'un des deux emplacements est la racine d'un disque ou d'un partage réseau, ou ne peut "
                "pas être vérifié.";
            break;
    }
    ShowWarning(
        MakeTaskDialogsTexts(folder ? "Les données ne peuvent pas être déplacées vers le nouvel emplacement."
                                    : "L'archive ne peut pas être déplacée vers le nouvel emplacement.",
                             why +
                                 (folder ? " Les données restent à leur emplacement d'origine :"
                                         : " L'archive reste à son emplacement d'origine :") +
                                 StayingAt(oldPath) + StartingAfreshAt(newPath)));
    return true;
}

// Runs one move on a worker thread while the owner window keeps serving its
// events, with a progress window and "Annuler".
StorageMoveResult RunStorageMove(QWidget* AOwner, TQvStorageMoveThread::Kind AKind,
                                 const std::string& AOldPath, const std::string& ANewPath,
                                 bool AReplaceExisting, const StorageMoveOptions& AOptions) {
    // Declared first, so it is destroyed last. The progress window's OnStop refers to the worker
    // by reference and is destroyed before it.
    TQvStorageMoveThread worker(AKind, AOldPath, ANewPath, AReplaceExisting, AOptions);
    TStorageMoveProgressForm progress(AOwner, AKind, ANewPath);
    progress.OnStop = [&worker] { worker.Cancel(); };
    TInputBlocker blocker(AOwner);
    // The window thread never waits for the copy: it runs its event loop,
    // looking at the worker a few times a second.
    QEventLoop loop;
    QTimer poll;
    // About twenty looks a second: often enough for a live bar, while the loop spends its time
    // serving events.
    poll.setInterval(50);
    QElapsedTimer clock;
    // On each tick: quit as soon as the worker has finished, otherwise refresh the bar. The window
    // is shown on the first tick at or after 250 ms from the start, e.g. the one near 250 ms, so a
    // move ending earlier never shows a window.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (worker.Finished()) {
            loop.quit();
            return;
        }
        progress.ShowProgress(worker.Progress());
        if (!progress.isVisible() && clock.elapsed() >= kProgressDelayMs) progress.show();
    });
    // The clock starts before the worker, so the delay counts the whole move; the poll starts only
    // once the worker is running.
    clock.start();
    worker.Start();
    poll.start();
    // Runs until a tick sees the worker finished. The application's events keep flowing meanwhile,
    // filtered for the owner window.
    loop.exec();
    // Waits for the thread to end before its result is read.
    worker.WaitFor();
    // Needed because the window never closes itself.
    progress.hide();
    return worker.Result();
}

}  // namespace

void OfferStorageFolderMove(QWidget* AOwner, const std::string& AOldPath, const std::string& ANewPath,
                            const StorageMoveOptions& AOptions) {
    // Nothing is asked when there is no old data or the move is refused; a refusal has already
    // shown its warning.
    if (RefusedBeforeAsking(CheckStorageFolderMove(AOldPath, ANewPath), true, AOldPath, ANewPath)) return;
    const auto answer =
        ShowConfirmation(MakeTaskDialogsTexts("Le dossier de stockage a été modifié. Souhaitez vous déplacer "
                                              "les données vers le nouvel emplacement choisi ?",
                                              Format("Les fichiers sauvegardés seront déplacées de : "
                                                     "\r\n\r\n• %s\r\n\r\nvers : \r\n\r\n• %s\r\n\r\n"
                                                     "Souhaitez-vous procéder à l'opération ?",
                                                     {AOldPath, ANewPath}),
                                              "Les fichiers ne pourront être déplacés que le disque de "
                                              "stockage d'origine est actuellement connecté à "
                                              "l'ordinateur."),
                         true);
    if (!answer.Accepted) return;
    // The folder move passes true for replacing, and asks no separate question about a taken new
    // place.
    switch (RunStorageMove(AOwner, TQvStorageMoveThread::Kind::Folder, AOldPath, ANewPath, true, AOptions)) {
        case StorageMoveResult::Moved:
            break;
        case StorageMoveResult::MovedOldDataLeft:
            ShowWarning(MakeTaskDialogsTexts(
                "Les données ont été déplacées, mais l'ancien dossier de stockage n'a pas pu être "
                "entièrement supprimé.",
                "Des fichiers sont restés à l'ancien emplacement :" + StayingAt(AOldPath) +
                    "\r\n\r\nVous pouvez les supprimer : les données sauvegardées sont toutes au nouvel "
                    "emplacement."));
            break;
        case StorageMoveResult::Cancelled:
            ShowInformation(MakeTaskDialogsTexts(
                "Le déplacement des données a été annulé.",
                "Les données n'ont pas été déplacées. Elles restent à leur emplacement d'origine :" +
                    StayingAt(AOldPath) + StartingAfreshAt(ANewPath)));
            break;
        // These three outcomes share one error message: the data stayed where they were.
        case StorageMoveResult::Failed:
        case StorageMoveResult::Overlapping:
        case StorageMoveResult::NotReplaced:
            ShowError(MakeTaskDialogsTexts(kMoveFailed, "Les données n'ont pas été déplacées."));
            break;
    }
}

void OfferStorageArchiveMove(QWidget* AOwner, const std::string& AOldPath, const std::string& ANewPath,
                             const StorageMoveOptions& AOptions) {
    if (RefusedBeforeAsking(CheckStorageArchiveMove(AOldPath, ANewPath), false, AOldPath, ANewPath)) return;
    const auto answer = ShowConfirmation(
        MakeTaskDialogsTexts(
            "L'emplacement du fichier ZIP été modifié. Souhaitez vous déplacer le fichier vers le nouvel "
            "emplacement choisi ?",
            Format("L'archive de stockage sera déplacée de : \r\n\r\n• %s\r\n\r\nvers : \r\n\r\n• %s\r\n\r\n"
                   "Souhaitez-vous procéder à l'opération ?",
                   {AOldPath, ANewPath})),
        true);
    if (!answer.Accepted) return;
    // Built on demand for the two error sites below, one before the move and one after it.
    const auto notMoved = [] {
        return MakeTaskDialogsTexts(kMoveFailed, "L'archive de stockage n'a pas été déplacée.");
    };
    const auto notReplaced = [&] {
        ShowInformation(MakeTaskDialogsTexts("L'archive de stockage n'a pas été déplacée.",
                                             "Un fichier du même nom existe déjà au nouvel emplacement et "
                                             "n'a pas été remplacé. L'archive reste à son "
                                             "emplacement d'origine :" +
                                                 StayingAt(AOldPath)));
    };
    // Looked at again: the disks may have changed during the question.
    bool replace = false;
    // NoOldData now means the archive vanished since the question, so unlike before asking it is
    // an error.
    switch (CheckStorageArchiveMove(AOldPath, ANewPath)) {
        case StorageMoveCheck::Ready:
            break;
        case StorageMoveCheck::NoOldData:
        case StorageMoveCheck::NotAPlace:
        case StorageMoveCheck::Overlapping:
            ShowError(notMoved());
            return;
        case StorageMoveCheck::NewPlaceTaken:
            // The move replaces an existing file only when the user says so.
            replace = ShowConfirmation(MakeTaskDialogsTexts(
                                           "Le fichier de destination existe déjà",
                                           Format("Remplacer \"%s\" par l'archive déplacée ?", {ANewPath})),
                                       false)
                          .Accepted;
            // Declining ends it here, with the same message as a replacement the worker itself
            // refused.
            if (!replace) {
                notReplaced();
                return;
            }
            break;
    }
    // replace is true only when the file was there and the user accepted its replacement.
    switch (
        RunStorageMove(AOwner, TQvStorageMoveThread::Kind::Archive, AOldPath, ANewPath, replace, AOptions)) {
        case StorageMoveResult::Moved:
            break;
        case StorageMoveResult::MovedOldDataLeft:
            ShowWarning(MakeTaskDialogsTexts(
                "L'archive a été déplacée, mais l'ancienne archive n'a pas pu être supprimée.",
                "Elle est restée à l'ancien emplacement :" + StayingAt(AOldPath) +
                    "\r\n\r\nVous pouvez la supprimer : l'archive complète est au nouvel emplacement."));
            break;
        case StorageMoveResult::Cancelled:
            ShowInformation(MakeTaskDialogsTexts(
                "Le déplacement de l'archive a été annulé.",
                "L'archive de stockage n'a pas été déplacée. Elle reste à son emplacement d'origine :" +
                    StayingAt(AOldPath) + StartingAfreshAt(ANewPath)));
            break;
        // The worker found the place taken although replacing was not allowed, e.g. a file that
        // appeared after the second check.
        case StorageMoveResult::NotReplaced:
            notReplaced();
            break;
        case StorageMoveResult::Failed:
        case StorageMoveResult::Overlapping:
            ShowError(notMoved());
            break;
    }
}

}  // namespace qv::editor
