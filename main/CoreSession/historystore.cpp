// The history folder through the core library's functions that need no session. Every string
// the core returns is released by decodeCore.

#include "CoreSession/historystore.h"

#include <plotmere.h>

#include "CoreSession/corestring.h"

namespace {

class CoreLibraryHistoryStore final : public HistoryStore {
public:
    explicit CoreLibraryHistoryStore(QByteArray folder) : folder_(std::move(folder)) {}

    QByteArray folder() const override { return folder_; }

    CoreDecoded<CoreHistoryUsage> usage() const override {
        return decodeCoreString<CoreHistoryUsage>(pm_history_usage_json(folder_.constData()));
    }

    CoreDecoded<CoreHistoryForgetting> forget() override {
        return decodeCoreString<CoreHistoryForgetting>(pm_history_forget_json(folder_.constData()));
    }

private:
    const QByteArray folder_;  // never changed, so threads share it safely
};

}  // namespace

std::shared_ptr<HistoryStore> makeHistoryStore(const QByteArray& folder) {
    return std::make_shared<CoreLibraryHistoryStore>(folder);
}
