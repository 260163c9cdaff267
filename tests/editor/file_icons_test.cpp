/*
 * Checks the two image lists of TLxFileIconsManager: small images at 16 by 16 and big ones at 32
 * by 32. Both start with the folder image at index 0 and grow together by one image for each new
 * extension key. Keys are cached, so paths that differ only in letter case share an index, and
 * paths without an extension share a pseudo key. Clear returns both lists to the folder image
 * alone. A lookup that yields no image returns -1 and caches nothing.
 */
#include <gtest/gtest.h>

#include "editor/file_icons_manager.h"

namespace qv::editor {
namespace {

TEST(FileIconsTest, TheFolderIsImageZeroOfBothLists) {
    TLxFileIconsManager icons;
    EXPECT_EQ(icons.GetSmallFolderIconIndex(), 0);
    EXPECT_EQ(icons.GetBigFolderIconIndex(), 0);
    EXPECT_EQ(icons.GetSmallIcons().Count(), 1);
    EXPECT_EQ(icons.GetBigIcons().Count(), 1);
    EXPECT_EQ(icons.GetSmallIcons().Pixmap(0).size(), QSize(16, 16));
    EXPECT_EQ(icons.GetBigIcons().Pixmap(0).size(), QSize(32, 32));
}

TEST(FileIconsTest, OneEntryPerExtensionWhateverItsCase) {
    TLxFileIconsManager icons;
    // Index 1 is the first image after the folder. The lower-case .txt then reuses it, and a new
    // extension, .mp3, takes index 2, leaving three images in each list.
    const int upper = icons.GetIconForFile("C:\\Docs\\LISEZMOI.TXT", true);
    const int lower = icons.GetIconForFile("D:\\notes.txt", true);
    ASSERT_EQ(upper, 1);
    EXPECT_EQ(lower, upper);
    EXPECT_EQ(icons.CachedExtensions(), QStringList{".TXT"});
    EXPECT_EQ(icons.GetIconForFile("C:\\a.mp3", true), 2);
    EXPECT_EQ(icons.GetSmallIcons().Count(), 3);
    EXPECT_EQ(icons.GetBigIcons().Count(), 3);
}

TEST(FileIconsTest, FilesWithoutExtensionShareThePseudoExtension) {
    struct Case {
        const char* path;
        const char* key;
    };
    // Only the text after the last dot of the last path component is a key, so dots in folder
    // names such as v1.2 or share.d are ignored. archive.tar.gz keeps .gz, the key keeps its
    // letter case, and a name that begins with a dot is all extension.
    for (const auto& c :
         {Case{"C:\\Docs\\Makefile", ".QUORVEL_UNKNOWN_EXTENSION"},
          Case{"C:\\v1.2\\mes.docs\\LISEZMOI", ".QUORVEL_UNKNOWN_EXTENSION"},
          Case{"C:README", ".QUORVEL_UNKNOWN_EXTENSION"},
          Case{"\\\\nas\\share.d\\x", ".QUORVEL_UNKNOWN_EXTENSION"}, Case{"C:\\v1.2\\photo.JPEG", ".JPEG"},
          Case{"C:\\archive.tar.gz", ".gz"}, Case{"C:\\.profile", ".profile"}}) {
        EXPECT_EQ(TLxFileIconsManager::ExtensionKey(c.path), c.key) << c.path;
    }
    TLxFileIconsManager icons;
    const int first = icons.GetIconForFile("C:\\Docs\\Makefile", true);
    ASSERT_GT(first, 0);
    EXPECT_EQ(icons.GetIconForFile("C:\\v1.2\\mes.docs\\LISEZMOI", true), first);
    EXPECT_EQ(icons.CachedExtensions(), QStringList{".QUORVEL_UNKNOWN_EXTENSION"});
}

TEST(FileIconsTest, ClearStartsAgainFromTheFolder) {
    TLxFileIconsManager icons;
    icons.GetIconForFile("a.txt", true);
    icons.GetIconForFile("b.pdf", true);
    icons.Clear();
    EXPECT_TRUE(icons.CachedExtensions().isEmpty());
    EXPECT_EQ(icons.GetSmallIcons().Count(), 1);
    EXPECT_EQ(icons.GetIconForFile("b.pdf", true), 1);
    EXPECT_EQ(icons.GetBigIcons().Count(), 2);
}

TEST(FileIconsTest, WithoutFileAttributesTheExtensionIsLookedUpAsAFile) {
    TLxFileIconsManager icons;
    EXPECT_EQ(icons.GetIconForFile("C:\\a.qvnothere", false), -1);
    EXPECT_TRUE(icons.CachedExtensions().isEmpty());
    // Nothing was cached: the next request asks again and succeeds.
    EXPECT_EQ(icons.GetIconForFile("C:\\a.qvnothere", true), 1);
}

TEST(FileIconsTest, IndexesOutOfRangeGiveNoImage) {
    TLxFileIconsManager icons;
    EXPECT_TRUE(icons.GetSmallIcons().Icon(-1).isNull());
    EXPECT_TRUE(icons.GetSmallIcons().Icon(5).isNull());
    EXPECT_FALSE(icons.GetSmallIcons().Pixmap(0).isNull());
}

}  // namespace
}  // namespace qv::editor
