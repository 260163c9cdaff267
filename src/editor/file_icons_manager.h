// Icons of folders and file types for the tree of items to back up, asked of
// the desktop once per file extension and then served from a cache.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <mutex>
#include <string>

namespace qv::editor {

// A list of same-sized images, addressed by index like a native image list.
class TLxImageList {
public:
    explicit TLxImageList(int side) : FSize(side, side) {}
    QSize ImageSize() const { return FSize; }
    int Count() const { return static_cast<int>(FImages.size()); }
    // The image at an index, or a null icon for an index out of range (-1).
    QIcon Icon(int index) const;
    QPixmap Pixmap(int index) const;

private:
    friend class TLxFileIconsManager;
    QSize FSize;
    QList<QPixmap> FImages;
};

class TLxFileIconsManager {
public:
    // The key under which files without an extension share one icon.
    static constexpr const char* kUnknownExtension = ".QUORVEL_UNKNOWN_EXTENSION";

    TLxFileIconsManager();
    TLxFileIconsManager(const TLxFileIconsManager&) = delete;
    TLxFileIconsManager& operator=(const TLxFileIconsManager&) = delete;

    // Forgets every cached type; the folder icon is fetched again at index 0.
    void Clear();
    // Index of the icon of the file's type in both lists, or -1 when the
    // desktop has none. AFilePath is a Windows path. With AUseFileAttributes
    // the icon registered for the type is used; without it the extension is
    // looked up as a file of that very name, which normally does not exist.
    int GetIconForFile(const std::string& AFilePath, bool AUseFileAttributes);
    int GetSmallFolderIconIndex() const { return 0; }
    int GetBigFolderIconIndex() const { return 0; }
    QSize SmallIconSize() const { return FSmallShellObjects.ImageSize(); }
    const TLxImageList& GetSmallIcons() const {
        EnsureImageLists();
        return FSmallShellObjects;
    }
    const TLxImageList& GetBigIcons() const {
        EnsureImageLists();
        return FBigShellObjects;
    }
    // The extensions cached so far, in the order they were met.
    QStringList CachedExtensions() const;

    // The extension of the last component of a Windows path, dot included,
    // or the pseudo-extension when it has none.
    static QString ExtensionKey(const std::string& AFilePath);

private:
    void InitImageLists();
    // The folder icon is fetched when an icon is first asked for, not at
    // creation: asking the icon theme costs a search of its folders, and the
    // window should not pay it before it is shown.
    void EnsureImageLists() const;
    static QIcon TypeIcon(const QString& ext, bool useFileAttributes);

    mutable std::recursive_mutex FLockCS;
    TLxImageList FSmallShellObjects{16};
    TLxImageList FBigShellObjects{32};
    QStringList FIconsList;
    mutable bool FInitialized = false;
};

}  // namespace qv::editor
