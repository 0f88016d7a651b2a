#pragma once
// Action targets built from a real folder tree, as the core would answer for it: every chain
// node carries the identity and type that lstat reports now. Tests then change the disk or the
// target to play out what can happen between the scan and the action.

#include <sys/stat.h>

#include <QFile>
#include <string>
#include <vector>

#include "CoreSession/corerecords.h"

inline ActionNode scannedNode(const std::string& path) {
    ActionNode node;
    node.path = QFile::decodeName(QByteArray::fromStdString(path));
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        node.identity =
            ScannedIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        node.folder = S_ISDIR(st.st_mode);
        node.symlink = S_ISLNK(st.st_mode);
        node.regular = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
    }
    return node;
}

// The target for root/names[0]/names[1]/…, revision 1; the root itself when `names` is empty.
inline ActionTarget scannedTarget(const std::string& root, const std::vector<std::string>& names) {
    ActionTarget target;
    target.revision = 1;
    target.rootPath = QFile::decodeName(QByteArray::fromStdString(root));
    std::string path = root;
    target.chain.append(scannedNode(path));
    for (const std::string& name : names) {
        path += "/" + name;
        target.chain.append(scannedNode(path));
        target.entry.trail.append(0);
    }
    const ActionNode& last = target.chain.last();
    target.entry.path = last.path;
    target.entry.name =
        names.empty() ? last.path : QFile::decodeName(QByteArray::fromStdString(names.back()));
    target.entry.size = QStringLiteral("4.0 KiB");
    target.entry.folder = last.folder;
    return target;
}
