#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

// A text field that costs one pointer when empty and one exact-size block otherwise:
// a crawl holds hundreds of thousands of records with ten texts each, most of them empty.
// Not synchronised: the owner guards it.
class CompactText {
public:
    CompactText() = default;
    explicit CompactText(std::string_view text) { assign(text); }

    void assign(std::string_view text)
    {
        if (text.empty()) {
            m_block.reset();
            return;
        }
        // No text of a record comes near 4 GB; a longer one is cut rather than wrapped.
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            text = text.substr(0, std::numeric_limits<std::uint32_t>::max());
        const auto length = static_cast<std::uint32_t>(text.size());
        auto block = std::make_unique_for_overwrite<char[]>(sizeof length + text.size());
        std::memcpy(block.get(), &length, sizeof length);
        std::memcpy(block.get() + sizeof length, text.data(), text.size());
        m_block = std::move(block);
    }

    std::string_view view() const
    {
        if (!m_block)
            return {};
        std::uint32_t length = 0;
        std::memcpy(&length, m_block.get(), sizeof length);
        return {m_block.get() + sizeof length, length};
    }

    std::string str() const { return std::string(view()); }
    bool empty() const { return !m_block; }

private:
    std::unique_ptr<char[]> m_block;
};

} // namespace vorrabine
