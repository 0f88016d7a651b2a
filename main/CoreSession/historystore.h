#pragma once
// The history folder on disk, where past scans are remembered: how much it holds, and
// forgetting all of it. Both read or change the disk, so they are called off the interface
// thread; a store may be used from any thread, by several at once. No session is needed.
//
// The application's store works on the history folder through the core library
// (makeHistoryStore); tests script one (FakeHistoryStore).

#include <QByteArray>
#include <memory>

#include "CoreSession/coredecoding.h"
#include "CoreSession/historyrecords.h"

class HistoryStore {
public:
    virtual ~HistoryStore() = default;

    // The history folder (bytes), as a save is pointed at it.
    virtual QByteArray folder() const = 0;
    // What the folder holds; all zero when it does not exist. Blocks on the disk.
    virtual CoreDecoded<CoreHistoryUsage> usage() const = 0;
    // Removes every record and every subfolder the history made, and nothing else. Blocks on
    // the disk.
    virtual CoreDecoded<CoreHistoryForgetting> forget() = 0;
};

// The history folder at `folder` (bytes), read and changed by the core library.
std::shared_ptr<HistoryStore> makeHistoryStore(const QByteArray& folder);
