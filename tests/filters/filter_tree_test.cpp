/*
 * Tests FilterTree: reading and writing its brace-nested tree text, the order it gives siblings,
 * and how check walks the tree to admit or reject a link record with a reason. Each
 * "{code;parameters children}" group creates a condition of that kind under the node being read,
 * and siblings are placed by their labels. As these tests show, check visits children in order and
 * does not ask the children of a failing node. It stops at the first sibling that passes and
 * reports the reason of the last failing node it visited. Other tests cover keyword finds and
 * reset, the lock each node holds during a check, the depth bound, and re-checking a LinkTree's
 * pending records.
 */
#include "crawl/link_tree.h"
#include "filters/filter_tree.h"
#include "filters/keyword_condition.h"
#include "filters/size_condition.h"
#include "tests/filters/filter_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace vorrabine {
namespace {

using test::RecordFixture;

// Children are stored as TreeNode pointers; this helper casts the child at index to
// FilterCondition.
FilterCondition* childOf(const TreeNode& node, std::size_t index)
{
    return static_cast<FilterCondition*>(node.childAt(index));
}

// Labels in stored order, which after reading is the sorted label order.
std::vector<std::string> childLabels(const TreeNode& node)
{
    std::vector<std::string> labels;
    for (TreeNode* child : node.children())
        labels.push_back(child->labelText());
    return labels;
}

// An empty tree admits even a record on another host, writes empty text, and has a root labelled
// "All objects" with no parent.
TEST(FilterTree, EmptyTreePassesEverythingAndWritesNothing)
{
    FilterTree tree;
    RecordFixture records;
    LinkRecord& record = records.add("http://elsewhere.org/huge.iso");
    std::string reason;
    EXPECT_TRUE(tree.check(&record, reason));
    EXPECT_EQ(tree.writeTreeText(), "");
    EXPECT_EQ(tree.root().labelText(), "All objects");
    EXPECT_EQ(tree.root().parent(), nullptr);
}

// buildDefaultTree replaces the two groups loaded just before with the single server-depth node
// "{9;0;1}". A record on the root's host passes it and one on another host fails.
TEST(FilterTree, DefaultTreeIsLinksOnThisServer)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{3;1}{6;2;1}"));
    tree.buildDefaultTree();
    EXPECT_EQ(tree.writeTreeText(), "{9;0;1}");
    EXPECT_EQ(childLabels(tree.root()), (std::vector<std::string>{"Links on this server"}));

    RecordFixture records;
    std::string reason;
    EXPECT_TRUE(tree.check(&records.add("http://www.example.com/a.html"), reason));
    EXPECT_FALSE(tree.check(&records.add("http://elsewhere.org/a.html"), reason));
    EXPECT_EQ(reason, "Filtered: Server depth.");
}

// readsPageText is true exactly when a keyword node, code 11, is somewhere in the tree, even three
// levels down, and false for an empty tree.
TEST(FilterTree, OnlyAKeywordConditionAnywhereReadsPageText)
{
    struct Case {
        const char* text;
        bool reads;
    };
    const Case cases[] = {
        {"{9;0;1}", false},
        {"{3;1}{6;2;1}{1;1,51200}", false},
        {"{11;0;needle;0}", true},
        {"{9;0;1{6;2;1{11;1;two words;1}}}", true},
        {"{8;0;.gif}{9;2;0{10;30}{11;1;x;0}}", true},
    };
    FilterTree tree;
    EXPECT_FALSE(tree.readsPageText()) << "an empty tree";
    for (const Case& c : cases) {
        ASSERT_TRUE(tree.replaceFromTreeText(c.text)) << c.text;
        EXPECT_EQ(tree.readsPageText(), c.reads) << c.text;
    }
}

class TreeTextRoundTrip : public ::testing::TestWithParam<const char*> {};

// Each example is already in the order reading gives it, so writing reproduces it, and reading the
// written text again gives the same text.
TEST_P(TreeTextRoundTrip, ReadsAndWritesTheSameText)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText(GetParam()));
    const std::string written = tree.writeTreeText();
    EXPECT_EQ(written, GetParam());
    FilterTree again;
    ASSERT_TRUE(again.replaceFromTreeText(written));
    EXPECT_EQ(again.writeTreeText(), written);
}

// The last three cases show that siblings with equal labels keep the order they were written in.
INSTANTIATE_TEST_SUITE_P(ExampleTexts, TreeTextRoundTrip,
                         ::testing::Values("{9;0;1}", "{5;0;%root%{5;1;cgi,search{6;3;1}}}", "{3;0}{3;1{1;1,51200}}",
                                           "{9;0;1{6;3;1}}", "{5;0;%root%{5;1;cgi,search{10;30{6;2;1}}}}",
                                           "{9;0;1{6;3;1{3;0}{3;1{1;1,51200}}}}",
                                           "{9;0;1{6;3;1{3;0{1;1,512000}}{3;1{1;1,5120}}}}",
                                           // every kind once, with its children in label order
                                           "{0;{3;0}{1;0,1024}{2;1,45123.500000}{4;text/html}}"
                                           "{8;0;.gif{9;2;0{10;30}{11;1;two words;1}}}{5;1;cgi{6;3;1{7;20}}}",
                                           // siblings with equal labels keep their written order
                                           "{3;1{1;1,5120}}{3;1{6;2;1}}", "{3;1{6;2;1}}{3;1{1;1,5120}}",
                                           "{3;1{8;0;.a}}{3;1{8;0;.b}}{3;1{8;0;.c}}{3;1}"));

TEST(FilterTreeText, StructureOfTheTwoBranchExample)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{3;0}{3;1{1;1,51200}}"));
    EXPECT_EQ(childLabels(tree.root()), (std::vector<std::string>{"Binary objects", "HTML pages"}));
    FilterCondition* html = childOf(tree.root(), 1);
    EXPECT_EQ(childLabels(*html), (std::vector<std::string>{"Objects smaller than 50.0Kb"}));
    EXPECT_EQ(childOf(*html, 0)->childCount(), 0u);
}

// "Objects smaller than 2.0Kb" sorts after "Objects smaller than 1.0Kb", so the two groups swap
// places when written.
TEST(FilterTreeText, SiblingsTakeTheirPlaceByTheirOwnLabels)
{
    // Written in an order that is not the label order: reading sorts them.
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{1;1,2048}{1;1,1024}"));
    EXPECT_EQ(tree.writeTreeText(), "{1;1,1024}{1;1,2048}");
    // A sorted tree survives writing and reading with its order.
    FilterTree again;
    ASSERT_TRUE(again.replaceFromTreeText(tree.writeTreeText()));
    EXPECT_EQ(again.writeTreeText(), "{1;1,1024}{1;1,2048}");
}

// Reading stops and fails at the unknown code 12. The default tree built before is gone, and the
// valid "{9;0;1}" after it is not read.
TEST(FilterTreeText, UnknownCodeEndsTheEnclosingGroup)
{
    FilterTree tree;
    tree.buildDefaultTree();
    EXPECT_FALSE(tree.replaceFromTreeText("{12;x}{9;0;1}"));
    EXPECT_EQ(tree.root().childCount(), 0u);
    EXPECT_EQ(tree.writeTreeText(), "");
}

// The server-depth node refuses "abc" and is kept with its defaults. The group "{3;1}" inside it
// is attached to the root instead, and "{6;2;1}" after it is not read. Reading still returns true.
TEST(FilterTreeText, RefusedParametersKeepTheNodeAndHandItsGroupsUp)
{
    FilterTree tree;
    EXPECT_TRUE(tree.replaceFromTreeText("{9;abc{3;1}}{6;2;1}"));
    EXPECT_EQ(childLabels(tree.root()), (std::vector<std::string>{"HTML pages", "Links on this server"}));
    EXPECT_EQ(childOf(tree.root(), 1)->childCount(), 0u); // the HTML group is not under it
    EXPECT_EQ(childOf(tree.root(), 0)->childCount(), 0u);
    EXPECT_EQ(tree.writeTreeText(), "{3;1}{9;0;1}"); // the depth group is not read
}

// Each text fails and leaves the root with no children: an empty text, no opening brace, an
// unclosed group, a closing brace first, and the unknown code 99.
TEST(FilterTreeText, TextsThatCreateNothing)
{
    for (const char* text : {"", "9;0;1", "no braces at all", "{", "{9", "}{9;0;1}", "{99;1}"}) {
        FilterTree tree;
        tree.buildDefaultTree();
        EXPECT_FALSE(tree.replaceFromTreeText(text)) << text;
        EXPECT_EQ(tree.root().childCount(), 0u) << text;
    }
}

// The writer puts the phrase's "{" into the text as it stands. Reading that text splits a group
// there, so the text written afterwards differs.
TEST(FilterTreeText, BraceInsideAParameterDoesNotSurvive)
{
    FilterTree tree;
    auto keyword = std::make_unique<KeywordCondition>();
    keyword->setPhrase("a{b");
    tree.root().addChild(std::move(keyword));
    const std::string written = tree.writeTreeText();
    EXPECT_EQ(written, "{11;0;a{b;0}");
    FilterTree again;
    (void)again.replaceFromTreeText(written);
    EXPECT_NE(again.writeTreeText(), written);
}

// readFilterTreeText appends the groups it reads after the existing children and returns the last
// condition it created. Here it uses up the whole text, including the trailing " rest".
TEST(FilterTreeText, ReadingIntoANodeAddsToItsChildren)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{9;0;1}"));
    std::string_view text = "{6;3;1}{3;0} rest";
    FilterCondition* last = readFilterTreeText(tree.root(), text);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->labelText(), "Binary objects");
    EXPECT_EQ(tree.root().childCount(), 3u);
    EXPECT_EQ(text, "");

    // A copied inner node: its own parameters are read by the selected node.
    FilterCondition* server = childOf(tree.root(), 2);
    ASSERT_EQ(server->labelText(), "Links on this server");
    // This text starts without a brace, so the selected node first reads its own parameters from
    // it, and the group that follows becomes its child.
    text = "6;2;0{3;1}";
    ASSERT_NE(readFilterTreeText(*server, text), nullptr);
    EXPECT_EQ(server->parameterText(), "9;6;2"); // "6;2;0" read as limit 6, then ";2"
    EXPECT_EQ(childLabels(*server), (std::vector<std::string>{"HTML pages"}));
}

// Reading into the size node takes "1,5120" as its parameters and uses up the closing brace. It
// leaves "{3;1}" for the caller and returns nullptr because no condition was created. Reading
// empty text into the root clears its expanded flag.
TEST(FilterTreeText, ReadingLeavesWhatFollowsTheGroupWithTheCaller)
{
    FilterTree tree;
    FilterCondition& root = tree.root();
    root.setExpanded(true);
    auto* size = static_cast<FilterCondition*>(root.addChild(std::make_unique<SizeCondition>()));
    std::string_view text = "1,5120}{3;1}";
    EXPECT_EQ(readFilterTreeText(*size, text), nullptr);
    EXPECT_EQ(text, "{3;1}");
    EXPECT_EQ(size->parameterText(), "1;1,5120");
    std::string_view rest = "";
    EXPECT_EQ(readFilterTreeText(root, rest), nullptr);
    EXPECT_FALSE(root.expanded());
}

// A text with 100000 nested "{0;" groups is read without exhausting the stack, but only
// MaxFilterTreeDepth levels are built, each with one child. Writing gives exactly that depth, and
// check still passes a record through the deep chain.
TEST(FilterTreeText, NestingIsBoundedAndDeepTextsDoNotExhaustTheStack)
{
    constexpr int Levels = 100000;
    std::string text;
    for (int i = 0; i < Levels; ++i)
        text += "{0;";
    text += std::string(Levels, '}');
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText(text));
    int depth = 0;
    // Follows the first child down to a leaf, counting one level per node that has children.
    for (const TreeNode* node = &tree.root(); node->childCount() > 0; node = node->childAt(0)) {
        EXPECT_EQ(node->childCount(), 1u);
        ++depth;
    }
    EXPECT_EQ(depth, MaxFilterTreeDepth);
    std::string expected;
    for (int i = 0; i < MaxFilterTreeDepth; ++i)
        expected += "{0;";
    expected += std::string(MaxFilterTreeDepth, '}');
    EXPECT_EQ(tree.writeTreeText(), expected);

    RecordFixture records;
    std::string reason;
    EXPECT_TRUE(tree.check(&records.add("http://www.example.com/x"), reason));
}

// "{3;0}" admits binary objects, and "{3;1{1;1,51200}}" admits HTML pages under 51200 bytes. A
// 60000-byte page fails the size node, a 1000-byte page passes, and a 10,000,000-byte binary
// passes through the first branch whatever its size.
TEST(FilterCheck, TwoBranchTreeRejectsABigPageWithTheSizeReason)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{3;0}{3;1{1;1,51200}}"));
    RecordFixture records;
    LinkRecord& page = records.add("http://www.example.com/big.html");
    page.setKind(LinkKind::Html);
    page.setContentLength(60000);
    std::string reason;
    EXPECT_FALSE(tree.check(&page, reason));
    EXPECT_EQ(reason, "Filtered: Too big.");

    page.setContentLength(1000);
    EXPECT_TRUE(tree.check(&page, reason));

    LinkRecord& binary = records.add("http://www.example.com/big.zip");
    binary.setKind(LinkKind::Binary);
    binary.setContentLength(10'000'000);
    EXPECT_TRUE(tree.check(&binary, reason));
}

// The root's children are tried in label order, and each fails for an HTML page two links below
// the root on another host. reason is overwritten by each failure, so the server node, visited
// last, sets it, and the earlier "left over" is replaced.
TEST(FilterCheck, ReasonIsTheLastFailingNodeInVisitingOrder)
{
    FilterTree tree;
    // No branch admits an HTML page on another server: the server node, last in label
    // order, gives the reason.
    ASSERT_TRUE(tree.replaceFromTreeText("{3;0}{9;0;1}{6;1;1}"));
    ASSERT_EQ(childLabels(tree.root()),
              (std::vector<std::string>{"At most 1 pages from the root", "Binary objects", "Links on this server"}));
    RecordFixture records;
    LinkRecord& page = records.add(records.add("http://elsewhere.org/"), "http://elsewhere.org/a.html");
    page.setKind(LinkKind::Html);
    std::string reason = "left over";
    EXPECT_FALSE(tree.check(&page, reason));
    EXPECT_EQ(reason, "Filtered: Server depth.");
}

// The keyword child would fail too, since "nothing" lacks the needle. The server-depth reason
// shows it was never asked.
TEST(FilterCheck, ChildrenAreNotAskedUnderAFailingNode)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{9;0;1{11;0;needle;0}}"));
    // Keyword conditions read page text from the record's thread buffer: readBuffer holds the
    // bytes and readLength says how many of them count.
    ThreadBuffer buffer;
    std::memcpy(buffer.readBuffer.data(), "nothing", 7);
    buffer.readLength = 7;
    RecordFixture records;
    LinkRecord& away = records.add("http://elsewhere.org/a.html");
    away.setKind(LinkKind::Html);
    away.setThreadBuffer(&buffer);
    std::string reason;
    EXPECT_FALSE(tree.check(&away, reason));
    EXPECT_EQ(reason, "Filtered: Server depth.");
}

// "All objects" sorts first and passes, so the keyword node never sees the block holding "needle".
// Once that node is destroyed, the keyword node sees only "absent" and fails with its reason.
TEST(FilterCheck, LaterSiblingsAreNotAskedOnceOnePasses)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{0;}{11;0;needle;0}"));
    ASSERT_EQ(childLabels(tree.root()),
              (std::vector<std::string>{"All objects", "Pages  containing the phrase 'needle'"}));
    ThreadBuffer buffer;
    std::memcpy(buffer.readBuffer.data(), "needle", 6);
    buffer.readLength = 6;
    RecordFixture records;
    LinkRecord& page = records.add("http://www.example.com/a.html");
    page.setKind(LinkKind::Html);
    page.setThreadBuffer(&buffer);
    std::string reason;
    EXPECT_TRUE(tree.check(&page, reason));
    // Had the keyword node seen the first block, its find would pass the page now.
    TreeNode::destroy(childOf(tree.root(), 0));
    std::memcpy(buffer.readBuffer.data(), "absent", 6);
    EXPECT_FALSE(tree.check(&page, reason));
    EXPECT_EQ(reason, "Filtered: Keyword needle not found in page.");
}

// A null record is admitted whatever the tree contains.
TEST(FilterCheck, NoRecordPasses)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{6;1;1}"));
    std::string reason;
    EXPECT_TRUE(tree.check(nullptr, reason));
}

// A keyword find lasts across checks: after "a needle" is seen, the block "nothing!" still passes.
// reset clears the finds of every keyword node, so the same block then fails.
TEST(FilterCheck, ResetClearsTheKeywordFindsOfTheWholeTree)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{9;0;1{11;0;needle;0}}"));
    ThreadBuffer buffer;
    RecordFixture records;
    LinkRecord& page = records.add("http://www.example.com/a.html");
    page.setKind(LinkKind::Html);
    page.setThreadBuffer(&buffer);
    std::memcpy(buffer.readBuffer.data(), "a needle", 8);
    buffer.readLength = 8;
    std::string reason;
    EXPECT_TRUE(tree.check(&page, reason));
    std::memcpy(buffer.readBuffer.data(), "nothing!", 8);
    EXPECT_TRUE(tree.check(&page, reason));
    tree.reset();
    EXPECT_FALSE(tree.check(&page, reason));
}

// check takes each node's lock. While the test holds the server node's lock, the worker stays
// blocked for the 50 ms sleep. Once the lock is released, the worker finishes and the page passes.
TEST(FilterCheck, AWorkerWaitsWhileANodeIsHeldByItsDialog)
{
    FilterTree tree;
    ASSERT_TRUE(tree.replaceFromTreeText("{9;0;1}"));
    RecordFixture records;
    LinkRecord& page = records.add("http://www.example.com/a.html");
    FilterCondition* server = childOf(tree.root(), 0);
    std::atomic<bool> done{false};
    std::unique_lock held(server->lock());
    std::thread worker([&] {
        std::string reason;
        EXPECT_TRUE(tree.check(&page, reason));
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    held.unlock();
    worker.join();
    EXPECT_TRUE(done);
}

// With an empty filter, both found links wait as pending. After "{9;0;1}" is loaded, reevaluate
// excludes the link to another host with its reason and drops it from pending. After the tree is
// cleared, reevaluate admits it again with empty info, and the pending count returns to 2.
TEST(FilterReevaluation, PendingRecordsAreReadmittedAndCheckedAgain)
{
    FilterTree tree;
    CrawlContext context;
    context.filter = &tree;
    LinkTree links(context);
    ASSERT_TRUE(links.setRoot("http://www.example.com/"));
    LinkRecord& root = links.root();
    // resolveFoundLink gives a result whose record member is the new LinkRecord under root; both
    // links become pending.
    auto local = links.resolveFoundLink(root, "page.html");
    auto away = links.resolveFoundLink(root, "http://elsewhere.org/x.html");
    ASSERT_TRUE(local && away);
    EXPECT_EQ(root.pendingCount(), 2);

    ASSERT_TRUE(tree.replaceFromTreeText("{9;0;1}"));
    links.reevaluate();
    EXPECT_TRUE(away->record->hasFlags(LinkFlag::Excluded));
    EXPECT_EQ(away->record->info(), "Filtered: Server depth.");
    EXPECT_FALSE(local->record->hasFlags(LinkFlag::Excluded));
    EXPECT_EQ(root.pendingCount(), 1);

    tree.root().removeAllChildren();
    links.reevaluate();
    EXPECT_FALSE(away->record->hasFlags(LinkFlag::Excluded));
    EXPECT_EQ(away->record->info(), "");
    EXPECT_EQ(root.pendingCount(), 2);
}

} // namespace
} // namespace vorrabine
