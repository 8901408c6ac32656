// Reads any text as a filter tree text, writes the tree and reads that again; every
// node's label and rejection reason is built and a record is put to the tree, so the
// parameters a hostile text leaves behind are exercised too.
#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "filters/filter_tree.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace vorrabine;

void describeAll(const FilterCondition& node)
{
    std::vector<const FilterCondition*> todo{&node};
    while (!todo.empty()) {
        const FilterCondition* at = todo.back();
        todo.pop_back();
        (void)at->labelText();
        (void)at->rejectionReason();
        for (const TreeNode* child : at->children())
            todo.push_back(static_cast<const FilterCondition*>(child));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FilterTree tree;
    (void)tree.replaceFromTreeText(text);
    describeAll(tree.root());

    static CrawlContext context;
    LinkRecord root(context);
    if (root.initialise(nullptr, "http://www.example.com/dir/", 0)) {
        auto* page = static_cast<LinkRecord*>(root.addChild(std::make_unique<LinkRecord>(context)));
        if (page && page->initialise(&root, "http://other.example.org/a/b.html?q=1", 0)) {
            ThreadBuffer buffer;
            const std::string_view block = text.substr(0, ThreadBuffer::ReadBufferSize);
            block.copy(buffer.readBuffer.data(), block.size());
            buffer.readLength = block.size();
            page->setThreadBuffer(&buffer);
            page->setKind(LinkKind::Html);
            page->setContentLength(size);
            page->setServerModified(FileTime(std::chrono::seconds(1'000'000'000)));
            std::string reason;
            (void)tree.check(page, reason);
            page->setThreadBuffer(nullptr);
        }
    }
    tree.reset();

    const std::string written = tree.writeTreeText();
    FilterTree again;
    (void)again.replaceFromTreeText(written);
    (void)again.writeTreeText();
    return 0;
}
