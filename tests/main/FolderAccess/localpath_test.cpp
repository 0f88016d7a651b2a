// Paths as bytes: file URLs that keep names which are not UTF-8, standardising, and finding the
// bytes again for a path that came back from a display as text.
#include "FolderAccess/localpath.h"

#include <gtest/gtest.h>
#include <temp_tree.h>

#include <string>

namespace {

using plotmere::testing::TempTree;

QByteArray bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

TEST(LocalPath, UrlsKeepEveryByte) {
    for (const char* path :
         {"/", "/plain/folder", "/with space/and%percent#hash?query", "/caf\xc3\xa9/\xe2\x82\xac",
          "/not utf-8/\xff\xfe/x\x80y", "/\xef\xbf\xbd literal replacement"}) {
        const QByteArray raw(path);
        const QUrl url = LocalPath::urlOf(raw);
        EXPECT_TRUE(url.isValid() && url.isLocalFile()) << path;
        EXPECT_EQ(LocalPath::bytesOf(url), raw) << path;
    }
    // A URL made from text gives that text's bytes, as before.
    EXPECT_EQ(LocalPath::bytesOf(QUrl::fromLocalFile(QStringLiteral("/caf\u00e9 x"))),
              QByteArray("/caf\xc3\xa9 x"));
    EXPECT_EQ(LocalPath::urlOf("/caf\xc3\xa9 x"), QUrl::fromLocalFile(QStringLiteral("/caf\u00e9 x")));
    EXPECT_TRUE(LocalPath::bytesOf(QUrl(QStringLiteral("https://example.org/x"))).isEmpty());
    EXPECT_EQ(LocalPath::display("/a\xff"
                                 "b"),
              QStringLiteral("/a\ufffdb"));
}

TEST(LocalPath, StandardisedPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b//c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"/", "/"},
        {"a/../../b", "../b"},
        {"", "."},
        {"/x\xff/./y", "/x\xff/y"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(LocalPath::standardized(path), QByteArray(expected)) << path;
    }
}

TEST(LocalPath, DisplayedTextFindsTheBytesAgain) {
    TempTree tree;
    const std::string odd = tree.mkdir("not \xff utf-8");
    tree.mkdir("not \xff utf-8/inner");
    tree.mkdir("twins \xfe");
    tree.mkdir("twins \xfd");
    const std::string literal = tree.mkdir("has \xef\xbf\xbd already");

    // What a toolkit chooser hands back for the folder: U+FFFD where the byte was.
    const QByteArray shown = LocalPath::display(bytes(odd + "/inner")).toUtf8();
    ASSERT_NE(shown, bytes(odd + "/inner"));
    EXPECT_EQ(LocalPath::recoverDisplayed(shown), bytes(odd + "/inner"));

    // Unchanged: nothing was lost, the text names an existing path, two names look the same,
    // or nothing matches.
    const QByteArray twins = LocalPath::display(bytes(tree.path("twins \xfe"))).toUtf8();
    const QByteArray missing = LocalPath::display(bytes(tree.path("gone \xff"))).toUtf8();
    for (const QByteArray& path : {bytes(tree.root()), bytes(literal), twins, missing}) {
        EXPECT_EQ(LocalPath::recoverDisplayed(path), path) << path.toStdString();
    }
}

}  // namespace
