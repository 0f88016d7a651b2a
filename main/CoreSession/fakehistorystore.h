#pragma once
// A HistoryStore for tests: usage and forgetting answer from a script, from any thread. By
// default the folder holds nothing and forgetting removes nothing.

#include <QByteArray>
#include <functional>
#include <mutex>

#include "CoreSession/historystore.h"

class FakeHistoryStore final : public HistoryStore {
public:
    explicit FakeHistoryStore(QByteArray folder = QByteArrayLiteral("/scripted/history"))
        : folder_(std::move(folder)) {}

    // Set before the store is handed over; called on whatever thread asks.
    std::function<CoreDecoded<CoreHistoryUsage>()> onUsage = [] {
        return CoreDecoded<CoreHistoryUsage>(CoreHistoryUsage{});
    };
    std::function<CoreDecoded<CoreHistoryForgetting>()> onForget = [] {
        return CoreDecoded<CoreHistoryForgetting>(CoreHistoryForgetting{});
    };

    QByteArray folder() const override { return folder_; }
    CoreDecoded<CoreHistoryUsage> usage() const override;
    CoreDecoded<CoreHistoryForgetting> forget() override;

    int usageCalls() const;
    int forgetCalls() const;

private:
    const QByteArray folder_;
    mutable std::mutex mutex_;
    mutable int usageCalls_ = 0;
    int forgetCalls_ = 0;
};
