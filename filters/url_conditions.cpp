/*
 * Holds two conditions that share one word list and one exclude flag. UrlCondition looks for its
 * words inside the record's URL, and the "%root%" item resolves to the root record's URL.
 * ExtensionCondition inherits the list, the flag, the parameter text and listText, but matches the
 * display path's extension exactly instead. In both, the first matching item decides the result,
 * and no match yields the exclude value.
 */
#include "filters/url_conditions.h"

#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "filters/condition_configurator.h"
#include "filters/parameter_scan.h"
#include "filters/text_case.h"

namespace vorrabine {

std::string UrlCondition::listText() const
{
    std::string out;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            out += i + 1 == m_items.size() ? " or " : ", ";
        out += '\'';
        out += m_items[i] == RootItem ? std::string_view("Root URL") : std::string_view(m_items[i]);
        out += '\'';
    }
    return out;
}

std::string UrlCondition::description() const
{
    return std::string("URLs ") + (exclude() ? "not " : "") + "containing " + listText();
}

void UrlCondition::appendRejectionReason(std::string& out) const
{
    out += "URL contents.";
}

void UrlCondition::appendParameters(std::string& out) const
{
    appendInteger(out, m_exclude);
    out += ';';
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += m_items[i];
    }
}

bool UrlCondition::readParameterText(std::string_view text)
{
    const std::size_t separator = text.find(';');
    if (separator != std::string_view::npos) {
        // Only the text before ';' is read as the flag; the rest is the list.
        m_exclude = clampToInt32(leadingInteger(text.substr(0, separator)));
        text.remove_prefix(separator + 1);
    }
    // Trace for "a,,b": "a" is added, then "", then "b" is added after the loop. For "a," only "a"
    // is added, because the empty remainder is skipped.
    for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
        m_items.emplace_back(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    if (!text.empty())
        m_items.emplace_back(text);
    return true;
}

namespace {

// A page shows its pictures, style sheets and scripts from wherever they live on its
// server; on modern pages those count as lying below the root, as the page does.
bool embeddedOnRootServer(const LinkRecord& record)
{
    if (!record.context().naming.modernPages || !record.hasFlags(LinkFlag::Embedded))
        return false;
    const auto* root = static_cast<const LinkRecord*>(record.root());
    // The host is compared ignoring case and the port exactly, so a different port counts as a
    // different server.
    return record.port() == root->port() && equalsIgnoringCase(record.host(), root->host());
}

} // namespace

bool UrlCondition::evaluate(LinkRecord& record)
{
    const std::string url = record.url();
    std::string rootUrl; // fetched only when an item asks for it
    bool rootFetched = false;
    for (const std::string& item : m_items) {
        std::string_view word = item;
        if (item == RootItem) {
            // The embedded-object shortcut applies only in include mode; in exclude mode the root
            // item is matched only as text.
            if (!exclude() && embeddedOnRootServer(record))
                return true;
            // The root URL is fetched at most once per call, even when "%root%" appears more than
            // once.
            if (!rootFetched) {
                rootUrl = static_cast<const LinkRecord*>(record.root())->url();
                rootFetched = true;
            }
            word = rootUrl;
        }
        // Every match gives the same answer, so item order does not change the result. An empty
        // item matches every URL, because an empty needle is always found.
        if (containsIgnoringCase(url, word))
            return !exclude();
    }
    // With no item found, include mode rejects and exclude mode passes. So an empty list in
    // include mode rejects every record.
    return exclude();
}

bool UrlCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

std::string ExtensionCondition::description() const
{
    return std::string(exclude() ? "Not file" : "File") + " extensions of " + listText();
}

void ExtensionCondition::appendRejectionReason(std::string& out) const
{
    out += "Unwanted file extension.";
}

std::string_view pathExtension(std::string_view displayPath)
{
    // The loop stops before index 0, so a dot in the first position is never taken as an
    // extension. Example: ".profile" gives "". For "/docs/Report.PDF", 'F', 'D' and 'P' are passed
    // before the '.'.
    for (std::size_t i = displayPath.size(); i > 1; --i) {
        const char c = displayPath[i - 1];
        if (c == '.')
            return displayPath.substr(i - 1);
        if (c == '/' || c == ':' || c == '\\')
            return {};
    }
    return {};
}

bool ExtensionCondition::evaluate(LinkRecord& record)
{
    // An empty list passes here whatever the flag, unlike UrlCondition::evaluate.
    if (m_items.empty())
        return true;
    // The path is held in a local string so the view that pathExtension returns stays valid
    // through the loop.
    const std::string path = record.displayPath();
    const std::string_view extension = pathExtension(path);
    for (const std::string& item : m_items)
        if (equalsIgnoringCase(extension, item))
            return !exclude();
    return exclude();
}

bool ExtensionCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

} // namespace vorrabine
