/*
 * Each store call counts itself and answers from its script while holding the one mutex, so counts
 * read on another thread stay consistent and scripts never run at once.
 */
#include "CoreSession/fakehistorystore.h"

CoreDecoded<CoreHistoryUsage> FakeHistoryStore::usage() const {
    const std::lock_guard lock(mutex_);
    ++usageCalls_;
    return onUsage();
}

CoreDecoded<CoreHistoryForgetting> FakeHistoryStore::forget() {
    const std::lock_guard lock(mutex_);
    ++forgetCalls_;
    return onForget();
}

int FakeHistoryStore::usageCalls() const {
    const std::lock_guard lock(mutex_);
    return usageCalls_;
}

int FakeHistoryStore::forgetCalls() const {
    const std::lock_guard lock(mutex_);
    return forgetCalls_;
}
