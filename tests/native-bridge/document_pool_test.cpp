// The document pool: large documents handed out and given back are written into again.

#include "document_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "output_buffer.h"

namespace plotmere::bridge {
namespace {

// A document of `bytes` bytes written as the frame writer writes one, handed out as to a caller.
char* document_of(std::size_t bytes) {
    OutputBuffer out;
    out.reserve(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back('x');
    }
    return out.release();
}

// Every document ends in its NUL and the zero padding the C interface promises, so the shell
// may parse it in place; a block too short for that fails under the address sanitizer.
void expect_padded(const char* text, std::size_t bytes) {
    ASSERT_EQ(std::strlen(text), bytes);
    for (std::size_t i = 0; i <= OutputBuffer::kPadding; ++i) {
        ASSERT_EQ(text[bytes + i], '\0') << bytes << " + " << i;
    }
}

// What pm_string_free does.
void give_back_or_free(char* text) {
    if (!document_pool::give_back(text)) {
        std::free(text);
    }
}

// The first large document is written into a fresh block while its pages are put in place
// beside the writer; every byte written must still be there.
TEST(DocumentPool, ALargeDocumentIsWrittenWhereTheLastOneWas) {
    const std::size_t large = 3 * 1024 * 1024;
    char* first = document_of(large);
    give_back_or_free(first);
    char* second = document_of(large - 1000);
    EXPECT_EQ(second, first);  // the same pages: nothing faulted in again
    expect_padded(second, large - 1000);
    give_back_or_free(second);
}

TEST(DocumentPool, SmallDocumentsAreOrdinaryBlocks) {
    char* small = document_of(100);
    expect_padded(small, 100);
    EXPECT_FALSE(document_pool::give_back(small));
    std::free(small);
}

TEST(DocumentPool, OnlyBlocksItLentAreTakenBack) {
    int on_stack = 0;
    EXPECT_FALSE(document_pool::give_back(reinterpret_cast<char*>(&on_stack)));

    // An address lent once and then reused by malloc for a small document is that small
    // document now, never the old large block.
    std::size_t granted = 0;
    bool fresh = false;
    char* block = document_pool::take(document_pool::kSmallest, granted, fresh);
    document_pool::lend(block, granted);
    document_pool::lend(block, 64);
    EXPECT_FALSE(document_pool::give_back(block));
    std::free(block);
}

TEST(DocumentPool, KeepsAFewOfTheLargestBlocks) {
    const std::size_t sizes[] = {1u << 20, 2u << 20, 4u << 20, 8u << 20};
    std::set<char*> given;
    for (const std::size_t size : sizes) {
        char* text = document_of(size);
        given.insert(text);
        give_back_or_free(text);
    }
    // The two largest are kept; further documents take fresh blocks.
    std::size_t granted = 0;
    bool fresh = true;
    char* a = document_pool::take(1u << 20, granted, fresh);
    EXPECT_GE(granted, 4u << 20);
    EXPECT_FALSE(fresh);
    char* b = document_pool::take(1u << 20, granted, fresh);
    EXPECT_GE(granted, 4u << 20);
    EXPECT_FALSE(fresh);
    EXPECT_TRUE(given.count(a) == 1 && given.count(b) == 1);
    std::free(a);
    std::free(b);
}

}  // namespace
}  // namespace plotmere::bridge
