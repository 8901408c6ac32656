// Tag texts and srcset values of hostile pages: no crash, and every attribute and
// candidate found lies inside the text it was read from, in order.
#include "crawl/srcset.h"
#include "crawl/tag_attributes.h"

#include <cstdlib>
#include <vector>

using namespace vorrabine;

// Attributes must come after the tag name, in text order, and each must lie wholly inside the
// text; the checks below hold every one to these rules.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::vector<TagAttribute> attributes;
    ReadTagAttributes(text, attributes);
    // The running lower bound starts at the end of the tag name, so no attribute may overlap it;
    // if TagName is empty, the bound starts at zero.
    std::size_t after = TagName(text).size();
    for (const TagAttribute& attribute : attributes) {
        // The offset comes from a pointer difference, so the name must be a view into text rather
        // than a copy of it.
        const std::size_t nameAt = static_cast<std::size_t>(attribute.name.data() - text.data());
        if (attribute.name.empty() || nameAt < after || nameAt + attribute.name.size() > size)
            std::abort();
        after = nameAt + attribute.name.size();
        const AttributeValue& value = attribute.value;
        // A value whose end is zero counts as absent, so only present values must start after
        // their name and end inside the text. Every value's length must equal end minus start.
        if (value.end < value.start || (value.end > 0 && (value.start < after || value.end > size))
            || value.value.size() != value.end - value.start)
            std::abort();
        if (value.end > 0) {
            if (text.substr(value.start, value.end - value.start) != value.value)
                std::abort();
            after = value.end;
        }
    }

    std::size_t previous = 0;
    // Srcset URLs must be non-empty and come in increasing order: each starts at or after the end
    // of the one before.
    for (const SrcsetUrl& url : SrcsetUrls(text)) {
        if (url.start < previous || url.end <= url.start || url.end > size)
            std::abort();
        previous = url.end;
    }
    return 0;
}
