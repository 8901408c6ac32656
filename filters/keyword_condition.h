#pragma once

#include "filters/filter_condition.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace vorrabine {

// "Keywords": a phrase looked for in the block of a page that its worker read last. A
// find is remembered for the rest of the download, so the later blocks of a page that
// held the phrase pass without another search; a page whose current block lacks it
// fails (unless negated), even when a later block would hold it.
class KeywordCondition : public FilterCondition {
public:
    // The written parameter text carries at most this much of the phrase.
    static constexpr std::size_t MaxPhraseTextBytes = 500;
    static constexpr std::size_t MatchCacheBuckets = 17;

    KeywordCondition();

    FilterKind kind() const override { return FilterKind::Keyword; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // "0;two words;1": caseSensitive, ";", the phrase, ";", negate. The phrase runs from the
    // first to the last ";" (so it may hold ";"); with one ";" it runs to the end and
    // negate is 0. Fails without a ";".
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    // Passes while no block is known; fails any object that is not an HTML page.
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;
    // Forgets every find, then resets the subtree.
    void reset() override;

    bool caseSensitive() const { return m_caseSensitive != 0; }
    void setCaseSensitive(bool on) { m_caseSensitive = on ? 1 : 0; }
    bool negate() const { return m_negate != 0; }
    void setNegate(bool on) { m_negate = on ? 1 : 0; }
    const std::string& phrase() const { return m_phrase; }
    void setPhrase(std::string phrase) { m_phrase = std::move(phrase); }

protected:
    void appendParameters(std::string& out) const override;

private:
    std::int32_t m_caseSensitive = 0;
    std::int32_t m_negate = 0;
    std::string m_phrase;
    // The records seen to hold the phrase in this download; touched under the node's lock.
    std::unordered_set<const LinkRecord*> m_matchCache;
};

} // namespace vorrabine
