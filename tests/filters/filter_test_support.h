#pragma once

#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "filters/filter_condition.h"
#include "filters/filter_factory.h"
#include "filters/saved_filter_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorrabine::test {

// Link records under a root, built by hand so that each test sets only the facts it needs.
class RecordFixture {
public:
    explicit RecordFixture(const std::string& rootUrl = "http://www.example.com/dir/")
        : m_root(std::make_unique<LinkRecord>(m_context))
    {
        EXPECT_TRUE(m_root->initialise(nullptr, rootUrl, 0));
    }

    LinkRecord& root() { return *m_root; }
    CrawlContext& context() { return m_context; }

    LinkRecord& add(const std::string& url) { return add(*m_root, url); }
    LinkRecord& add(LinkRecord& parent, const std::string& url, std::uint32_t addFlags = 0)
    {
        auto record = std::make_unique<LinkRecord>(m_context);
        EXPECT_TRUE(record->initialise(&parent, url, addFlags));
        return *static_cast<LinkRecord*>(parent.addChild(std::move(record)));
    }

private:
    CrawlContext m_context;
    std::unique_ptr<LinkRecord> m_root;
};

// A condition of a kind read from its parameter text; fails the test when refused.
template <typename Condition = FilterCondition>
std::unique_ptr<Condition> makeCondition(FilterKind kind, std::string_view parameters)
{
    std::unique_ptr<FilterCondition> condition = createFilterCondition(static_cast<int>(kind));
    EXPECT_TRUE(condition);
    if (!condition)
        return nullptr;
    EXPECT_TRUE(condition->readParameterText(parameters)) << parameters;
    return std::unique_ptr<Condition>(static_cast<Condition*>(condition.release()));
}

// Sections of text values in memory, listed in the order of their first write. Unlike
// the registry store it takes an empty value name (the section's unnamed value).
class MemoryFilterStore final : public SavedFilterStore {
public:
    std::vector<std::string> valueNames(std::string_view section) const override
    {
        std::vector<std::string> names;
        if (auto it = m_sections.find(std::string(section)); it != m_sections.end())
            for (const auto& [name, text] : it->second)
                names.push_back(name);
        return names;
    }

    std::string readText(std::string_view section, std::string_view name) const override
    {
        if (auto it = m_sections.find(std::string(section)); it != m_sections.end())
            for (const auto& [stored, text] : it->second)
                if (stored == name)
                    return text;
        return {};
    }

    bool writeText(std::string_view section, std::string_view name, std::string_view text) override
    {
        if (text.empty())
            return deleteValue(section, name);
        putRaw(section, name, text);
        return true;
    }

    bool deleteValue(std::string_view section, std::string_view name) override
    {
        auto& values = m_sections[std::string(section)];
        std::erase_if(values, [name](const auto& value) { return value.first == name; });
        return true;
    }

    bool writeTexts(std::string_view section, const std::vector<TextValue>& values) override
    {
        ++textBatches;
        for (const auto& [name, text] : values)
            (void)writeText(section, name, text);
        return true;
    }

    bool acceptsName(std::string_view) const override { return true; }

    // How many times writeTexts ran.
    int textBatches = 0;

    // Stores a text as it stands, even an empty one.
    void putRaw(std::string_view section, std::string_view name, std::string_view text)
    {
        auto& values = m_sections[std::string(section)];
        for (auto& [stored, old] : values)
            if (stored == name) {
                old = std::string(text);
                return;
            }
        values.emplace_back(std::string(name), std::string(text));
    }

private:
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_sections;
};

} // namespace vorrabine::test
