/*
 * Helpers for the scan tests. scan_ok runs scan_tree with a fresh ScanControl and turns a
 * ScanError into a test failure. find walks a slash-separated path one child name at a time. dump
 * renders a report as text depth-first, so two scans can be compared as strings. run_unprivileged
 * runs a body on a thread whose user and group ids are dropped.
 */
#include "scan_test_support.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace plotmere::scan::test {

ScanReport scan_ok(const std::string& root, ScanOptions options) {
    ScanResult result = scan_tree(root, options, ScanControl());
    if (auto* error = std::get_if<ScanError>(&result)) {
        ADD_FAILURE() << "scan of " << root << " failed: " << error->text();
        // The test is already marked failed; the empty report lets the caller carry on rather than
        // crash.
        return {};
    }
    return std::move(std::get<ScanReport>(result));
}

std::optional<Node> find(Node root, std::string_view relative) {
    Node node = root;
    while (!relative.empty()) {
        const std::size_t slash = relative.find('/');
        const std::string_view part = relative.substr(0, slash);
        // With no slash left the rest becomes empty, so the loop ends after this part: "d/e" gives
        // part "d" with rest "e", then part "e" with rest empty.
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        std::optional<Node> next;
        for (const Node child : node.children()) {
            // If two children share a name, the later one wins; an empty path returns root itself.
            if (child.name() == part)
                next = child;
        }
        if (!next)
            return std::nullopt;
        node = *next;
    }
    return node;
}

namespace {

void dump_node(Node node, std::size_t depth, std::string& out) {
    const auto id = node.identity();
    out += std::to_string(depth) + " " + std::string(node.name()) + " " +
           std::string(to_string(node.entry_type()));
    // Nodes without an identity get no id field, so their lines are shorter.
    if (id) {
        out += " id=" + std::to_string(id->device) + ":" + std::to_string(id->inode) + ":" +
               std::to_string(id->links);
    }
    out += " own=" + std::to_string(node.own_bytes()) + "/" + std::to_string(node.own_blocks());
    out += " total=" + std::to_string(node.total_bytes()) + "/" + std::to_string(node.total_blocks());
    out +=
        " included=" + std::to_string(node.included_bytes()) + "/" + std::to_string(node.included_blocks());
    out += std::string(" flags=") + (node.readable() ? "r" : "-") + (node.complete() ? "c" : "-") +
           (node.symlink() ? "l" : "-") + (node.skipped_mount() ? "m" : "-") +
           (node.duplicate_link() ? "d" : "-") + (node.included() ? "i" : "-");
    out += " children=" + std::to_string(node.children().size()) + "\n";
}

}  // namespace

std::string dump(const ScanReport& report) {
    std::string out;
    // Depth-first with an explicit stack: the trees under test may be thousands of levels deep.
    std::vector<std::pair<Node, std::size_t>> stack{{report.root(), 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        dump_node(node, depth, out);
        const auto children = node.children();
        // Pushing in reverse makes the first child pop first, so lines follow the children's
        // order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
    }
    for (const ScanIssue& issue : report.issues) {
        out += "ISSUE " + issue.path + " | " + issue.message + " | " +
               std::to_string(static_cast<int>(issue.kind)) + "\n";
    }
    out += "entries=" + std::to_string(report.entries) + "\n";
    return out;
}

std::string run_unprivileged(const std::function<std::string()>& body) {
    std::string result = "child failed: could not drop privileges";
    // Raw system calls change the credentials of the calling thread only (the libc wrappers
    // would change every thread of the process). The thread ends afterwards.
    std::thread worker([&] {
        // The group is set first because once the user id is 65534 the thread may no longer change
        // its group.
        if (::syscall(SYS_setresgid, 65534, 65534, 65534) != 0 ||
            ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0) {
            return;
        }
        result = body();
    });
    // Joining before returning orders the worker's write of result before this read.
    worker.join();
    return result;
}

}  // namespace plotmere::scan::test
