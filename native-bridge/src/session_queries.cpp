// The session's questions about its whole snapshot: the largest files below a folder, a search
// by name that frames then mark, the legend of kinds of the viewed folder, and showing a listed
// entry by its number.

#include "plotmere/query/largest_files.h"
#include "plotmere/query/name_search.h"
#include "query_documents.h"
#include "session.h"
#include "trail_reader.h"

namespace plotmere::bridge {

// Builds the snapshot's index on first use and keeps it in indexed_, so later queries reuse it;
// while there is no snapshot it stays unset and null is returned.
const IndexedReport* Session::indexed() {
    if (!indexed_ && snapshot_) {
        indexed_ = index_report(snapshot_);
    }
    return indexed_.get();
}

// Reads indexed_ without checking it, so callers must already have built the index. The totals are
// recomputed only when the folder or the measure differs from the cached pair.
const query::KindTotals& Session::legend(query::EntryId folder, bool apparent) {
    if (!legend_ || legend_->folder != folder || legend_->apparent != apparent) {
        legend_ = CachedLegend{folder, apparent, query::kind_totals(indexed_->index, folder, apparent)};
    }
    return legend_->totals;
}

std::optional<OutputBuffer> Session::largest_files_json(std::uint64_t revision, std::string_view trail_text,
                                                        bool apparent, std::uint32_t limit) {
    // A limit above kMostListed is refused before synchronizing or any other work.
    if (limit > kMostListed) {
        return std::nullopt;
    }
    synchronize();
    // Synchronizing first makes the revision check compare against the current snapshot, so a
    // caller holding an older revision gets nothing rather than an answer about a different
    // snapshot.
    if (!snapshot_ || revision != snapshot_revision_) {
        return std::nullopt;
    }
    const std::optional<map::Trail> trail = read_trail(trail_text);
    const IndexedReport* snapshot_index = indexed();
    if (!trail || snapshot_index == nullptr) {
        return std::nullopt;
    }
    const query::SnapshotIndex& index = snapshot_index->index;
    // The trail must name an entry of the index; a trail that fails to parse or matches no entry
    // gives nothing.
    const std::optional<query::EntryId> folder = index.find(*trail);
    if (!folder) {
        return std::nullopt;
    }
    const query::LargestFiles largest = query::largest_files(index, *folder, apparent, limit);
    return bridge::largest_files_json(index, *folder, largest, apparent, snapshot_revision_);
}

std::optional<OutputBuffer> Session::search_json(std::string_view pattern_text, bool apparent,
                                                 std::uint32_t limit) {
    if (limit > kMostListed) {
        return std::nullopt;
    }
    synchronize();
    const query::NamePattern pattern(pattern_text);
    // An empty pattern clears the active search and answers without an index, so it works even
    // when there is no snapshot.
    if (pattern.empty()) {
        search_.reset();
        return bridge::search_json(snapshot_revision_, pattern_text, pattern, nullptr, nullptr, apparent);
    }
    const IndexedReport* snapshot_index = indexed();
    if (snapshot_index == nullptr) {
        return std::nullopt;
    }
    // The document is written from the outcome before its marks are moved into search_ below.
    query::SearchOutcome outcome = query::search_names(snapshot_index->index, pattern, apparent, limit);
    OutputBuffer document = bridge::search_json(snapshot_revision_, pattern_text, pattern,
                                                &snapshot_index->index, &outcome, apparent);
    // Kept only once the answer exists, so a failure leaves the earlier search in force.
    ActiveSearch active{std::string(pattern_text), std::move(outcome.marks)};
    search_ = std::move(active);
    return document;
}

bool Session::show_entry_id(std::uint64_t revision, std::uint64_t id) {
    synchronize();
    if (!snapshot_ || revision != snapshot_revision_) {
        return false;
    }
    const IndexedReport* snapshot_index = indexed();
    // The id is checked against the index size before it is narrowed to EntryId, so a large 64-bit
    // id cannot wrap onto a valid entry.
    if (snapshot_index == nullptr || id >= snapshot_index->index.size()) {
        return false;
    }
    return show_entry(revision, snapshot_index->index.trail(static_cast<query::EntryId>(id)));
}

}  // namespace plotmere::bridge
