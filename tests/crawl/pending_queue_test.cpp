/*
 * Tests PendingQueue::unfinished(), which lists the links a continued crawl would still fetch.
 * Links held in worker slots come first while not finished, then links waiting aside after
 * pushAfter, then the ordinary list. The records are resolved by a LinkTree against one root.
 */
#include "crawl/pending_queue.h"

#include "crawl/crawl_context.h"
#include "crawl/link_tree.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

// What a continued crawl would still have to fetch: the link a worker holds counts until it
// is finished, then those waiting aside, then the list.
TEST(PendingQueue, NamesTheLinksNotYetFinishedInTheOrderTheyWouldBeTaken)
{
    CrawlContext context;
    LinkTree tree(context);
    ASSERT_TRUE(tree.setRoot("http://h/"));
    tree.registerRoot();
    std::vector<LinkRecord*> records;
    for (const char* text : {"a.html", "b.png", "c.html", "d.html"}) {
        const std::optional<ResolvedLink> link = tree.resolveFoundLink(tree.root(), text, 0);
        ASSERT_TRUE(link);
        records.push_back(link->record);
    }
    LinkRecord* a = records[0];
    LinkRecord* b = records[1];
    LinkRecord* c = records[2];
    LinkRecord* d = records[3];
    PendingQueue queue([](int) { return true; });
    queue.reset(2);
    ASSERT_TRUE(queue.push(a, false));
    // Pushed with true, b is taken first by slot 0, even though a was pushed before it.
    ASSERT_TRUE(queue.push(b, true));
    ASSERT_TRUE(queue.pushAfter(c, std::chrono::hours(1)));
    ASSERT_TRUE(queue.push(d, false));
    EXPECT_EQ(queue.take(0), b);
    // b sits in slot 0 and so comes first; c waits aside for an hour; a and d stay in the list in
    // push order.
    EXPECT_EQ(queue.unfinished(), (std::vector<LinkRecord*>{b, c, a, d}));

    b->setState(LinkState::Reading);
    EXPECT_EQ(queue.take(1), a);
    EXPECT_EQ(queue.unfinished(), (std::vector<LinkRecord*>{b, a, c, d}));
    b->setState(LinkState::Complete);
    a->setState(LinkState::Failed);
    // Links marked Complete or Failed drop out, even while a slot still holds a.
    EXPECT_EQ(queue.unfinished(), (std::vector<LinkRecord*>{c, d}));

    // a is set back to Pending, yet once its slot is released it is no longer held anywhere and is
    // not listed.
    a->setState(LinkState::Pending);
    (void)queue.releaseSlot(1);
    EXPECT_EQ(queue.unfinished(), (std::vector<LinkRecord*>{c, d})) << "a slot left holds nothing";
}

} // namespace
} // namespace vorrabine
