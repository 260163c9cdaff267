#include "editor/file_icons_manager.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QStandardPaths>

#include "platform/shell.h"

namespace qv::editor {

namespace {

// Names are compared with only A-Z folded, as everywhere in the program, so
// that two extensions never merge through a locale's special case rules.
bool SameTextAscii(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return true;
}

QPixmap Render(const QIcon& icon, QSize size) {
    if (icon.isNull()) return {};
    return icon.pixmap(size);
}

}  // namespace

QIcon TLxImageList::Icon(int index) const {
    if (index < 0 || index >= Count()) return {};
    return QIcon(FImages[index]);
}

QPixmap TLxImageList::Pixmap(int index) const {
    if (index < 0 || index >= Count()) return {};
    return FImages[index];
}

TLxFileIconsManager::TLxFileIconsManager() {
    // Without a desktop session (offscreen, a bare window manager) no icon
    // theme is chosen and the system's icon folders are not searched, so
    // only generic pictures would come; the stock desktop theme is then
    // used when it is installed. A session's own theme is left alone.
    if (QIcon::themeName().isEmpty()) {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory)) {
            if (!paths.contains(dir)) paths.append(dir);
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
}

void TLxFileIconsManager::EnsureImageLists() const {
    std::lock_guard lock(FLockCS);
    if (FInitialized) return;
    const_cast<TLxFileIconsManager*>(this)->InitImageLists();
}

void TLxFileIconsManager::InitImageLists() {
    FInitialized = true;
    FSmallShellObjects.FImages.clear();
    FBigShellObjects.FImages.clear();
    QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
    if (folder.isNull()) folder = QIcon::fromTheme(QStringLiteral("folder"));
    QPixmap big = Render(folder, FBigShellObjects.FSize);
    QPixmap small = Render(folder, FSmallShellObjects.FSize);
    if (big.isNull() || small.isNull()) {
        // Index 0 stays the folder's even without a picture, so that the
        // file types keep their indexes.
        big = QPixmap(FBigShellObjects.FSize);
        big.fill(Qt::transparent);
        small = QPixmap(FSmallShellObjects.FSize);
        small.fill(Qt::transparent);
    }
    FBigShellObjects.FImages.append(big);
    FSmallShellObjects.FImages.append(small);
}

void TLxFileIconsManager::Clear() {
    std::lock_guard lock(FLockCS);
    FIconsList.clear();
    InitImageLists();
}

QStringList TLxFileIconsManager::CachedExtensions() const {
    std::lock_guard lock(FLockCS);
    return FIconsList;
}

QString TLxFileIconsManager::ExtensionKey(const std::string& AFilePath) {
    const QString path = QString::fromStdString(AFilePath);
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const qsizetype start = std::max(slash, path.lastIndexOf(QLatin1Char(':'))) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < start) return QString::fromLatin1(kUnknownExtension);
    return path.mid(dot);
}

QIcon TLxFileIconsManager::TypeIcon(const QString& ext, bool useFileAttributes) {
    if (!useFileAttributes) {
        // The extension taken as a file name of its own, relative to the
        // working folder: only a real file of that name gives an icon.
        const QFileInfo info(ext);
        if (!info.exists()) return {};
        return QFileIconProvider().icon(info);
    }
    // The shell's icon of the type where the system keeps a registry of
    // types; elsewhere the MIME type's icon from the desktop theme.
    QIcon shellIcon;
    for (const bool large : {false, true}) {
        const auto image = platform::FileTypeIcon(ext.toStdString(), large);
        if (!image) continue;
        shellIcon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image->pixels.data()),
                                                      image->width, image->height, QImage::Format_ARGB32)
                                                   .copy()));
    }
    if (!shellIcon.isNull()) return shellIcon;
    static const QMimeDatabase mimes;
    const QMimeType mime = mimes.mimeTypeForFile(QStringLiteral("x") + ext, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}

int TLxFileIconsManager::GetIconForFile(const std::string& AFilePath, bool AUseFileAttributes) {
    std::lock_guard lock(FLockCS);
    EnsureImageLists();
    const QString ext = ExtensionKey(AFilePath);
    for (qsizetype i = 0; i < FIconsList.size(); ++i) {
        if (SameTextAscii(FIconsList[i], ext)) return static_cast<int>(i) + 1;
    }
    const QIcon icon = TypeIcon(ext, AUseFileAttributes);
    const QPixmap big = Render(icon, FBigShellObjects.FSize);
    const QPixmap small = Render(icon, FSmallShellObjects.FSize);
    // A failed request caches nothing, so a later call asks again.
    if (big.isNull() || small.isNull()) return -1;
    FSmallShellObjects.FImages.append(small);
    FBigShellObjects.FImages.append(big);
    FIconsList.append(ext);
    return static_cast<int>(FIconsList.size());
}

}  // namespace qv::editor
