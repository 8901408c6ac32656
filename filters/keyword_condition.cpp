/*
 * Implements the "Keywords" condition: its description and rejection text, its parameter text read
 * and written, and the test of a page's current read block. evaluate remembers in a set each
 * record already found to hold the phrase. reset clears that set under the node's lock before the
 * base reset.
 */
#include "filters/keyword_condition.h"

#include "crawl/link_record.h"
#include "filters/condition_configurator.h"
#include "filters/parameter_scan.h"
#include "filters/text_case.h"

#include <algorithm>

namespace vorrabine {

KeywordCondition::KeywordCondition()
{
    m_matchCache.reserve(MatchCacheBuckets);
}

std::string KeywordCondition::description() const
{
    return std::string("Pages ") + (negate() ? " not" : "") + " containing the phrase '" + m_phrase + "'";
}

void KeywordCondition::appendRejectionReason(std::string& out) const
{
    out += "Keyword ";
    out += m_phrase;
    if (!negate())
        out += " not";
    out += " found in page.";
}

void KeywordCondition::appendParameters(std::string& out) const
{
    appendInteger(out, m_caseSensitive);
    out += ';';
    // Only the first 500 bytes of the phrase are written, so a longer phrase reads back shortened.
    out.append(m_phrase, 0, MaxPhraseTextBytes);
    out += ';';
    appendInteger(out, m_negate);
}

bool KeywordCondition::readParameterText(std::string_view text)
{
    // Example: "0;a;b;1" gives case-insensitive, phrase "a;b", negate 1. "1;word" gives
    // case-sensitive, phrase "word", negate 0.
    const std::size_t first = text.find(';');
    if (first == std::string_view::npos)
        return false;
    m_caseSensitive = clampToInt32(leadingInteger(text.substr(0, first)));
    const std::size_t last = text.rfind(';');
    if (last == first) {
        m_phrase.assign(text.substr(first + 1));
        m_negate = 0;
    } else {
        m_phrase.assign(text.substr(first + 1, last - first - 1));
        m_negate = clampToInt32(leadingInteger(text.substr(last + 1)));
    }
    return true;
}

bool KeywordCondition::evaluate(LinkRecord& record)
{
    const ThreadBuffer* buffer = record.threadBuffer();
    if (!buffer)
        return true;
    // The current block: what the last read returned, up to its first zero byte. The
    // buffer is not cleared between reads, so nothing beyond that length counts.
    std::string_view block(buffer->readBuffer.data(), std::min(buffer->readLength, buffer->readBuffer.size()));
    block = block.substr(0, block.find('\0'));
    if (block.empty())
        return true;
    // A non-HTML object fails even when negated, because this return skips the negate step.
    if (record.kind() != LinkKind::Html)
        return false;
    // A cached find skips the search. The result is still flipped by negate, so a negated
    // condition fails every later block of that page.
    bool found = m_matchCache.count(&record) != 0;
    if (!found) {
        found =
            caseSensitive() ? block.find(m_phrase) != std::string_view::npos : containsIgnoringCase(block, m_phrase);
        if (found)
            m_matchCache.insert(&record);
    }
    return found != negate();
}

bool KeywordCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

void KeywordCondition::reset()
{
    {
        std::lock_guard guard(lock());
        m_matchCache.clear();
    }
    FilterCondition::reset();
}

} // namespace vorrabine
