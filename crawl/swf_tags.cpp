#include "crawl/swf_tags.h"

#include "crawl/found_value.h"
#include "crawl/link_sink.h"
#include "crawl/swf_bits.h"

#include <algorithm>

namespace vorrabine {
namespace {

constexpr uint32_t ShortTagMaxLength = 62;
constexpr uint16_t LongTagLength = 0x3F;
constexpr uint8_t ActionEnd = 0x00;
constexpr uint8_t ActionGetUrl = 0x83;
constexpr uint8_t ActionsWithLength = 0x80;   // codes from here on carry a 16-bit length
constexpr std::size_t MaxGetUrlString = 4095; // longer URLs and targets are cut
constexpr uint8_t ButtonHasFilterList = 0x10;
constexpr uint8_t ButtonHasBlendMode = 0x20;

class TagRewriter {
public:
    TagRewriter(std::string& out, LinkSink& sink, std::size_t maxOutput)
        : m_out(out), m_writer(out), m_sink(sink), m_maxOutput(maxOutput)
    {
    }

    // Starts a long-form tag header; the length is filled in by endTag.
    std::size_t beginTag(uint16_t code)
    {
        m_writer.u16(static_cast<uint16_t>((code << 6) | LongTagLength));
        const std::size_t lengthAt = m_writer.size();
        m_writer.u32(0);
        return lengthAt;
    }
    void endTag(std::size_t lengthAt)
    {
        m_writer.patchU32(lengthAt, static_cast<uint32_t>(m_writer.size() - lengthAt - 4));
    }

    // Each of these is false when the body cannot be read as its kind (or grows past the
    // output cap); out then holds a partial tag that the caller takes back.
    [[nodiscard]] bool doAction(std::string_view body)
    {
        const std::size_t lengthAt = beginTag(SwfTagCode::DoAction);
        SwfReader in(body);
        if (!actions(in) || !rest(in))
            return false;
        endTag(lengthAt);
        return true;
    }

    // Button records (flags, character, layer, matrix) up to a zero byte, then one list of
    // actions.
    [[nodiscard]] bool defineButton(std::string_view body)
    {
        const std::size_t lengthAt = beginTag(SwfTagCode::DefineButton);
        SwfReader in(body);
        m_writer.u16(in.u16()); // character id
        if (!buttonRecords(in, false) || !actions(in) || !rest(in))
            return false;
        endTag(lengthAt);
        return true;
    }

    // Button records with colour transforms, then condition records, each with its own
    // list of actions and the offset of the next one, which the new lengths change.
    [[nodiscard]] bool defineButton2(std::string_view body)
    {
        const std::size_t lengthAt = beginTag(SwfTagCode::DefineButton2);
        SwfReader in(body);
        m_writer.u16(in.u16()); // character id
        m_writer.u8(in.u8());   // track-as-menu flag
        const uint16_t actionOffset = in.u16();
        const std::size_t actionOffsetAt = m_writer.size();
        m_writer.u16(0);
        if (!buttonRecords(in, true))
            return false;
        if (actionOffset != 0) {
            const std::size_t firstCondition = m_writer.size();
            if (firstCondition - actionOffsetAt > 0xFFFF)
                return false;
            m_writer.patchU16(actionOffsetAt, static_cast<uint16_t>(firstCondition - actionOffsetAt));
            if (!conditionRecords(in))
                return false;
        }
        if (!rest(in))
            return false;
        endTag(lengthAt);
        return true;
    }

    // Nested tags up to the nested end tag; DoAction tags among them are rewritten.
    [[nodiscard]] bool defineSprite(std::string_view body)
    {
        const std::size_t lengthAt = beginTag(SwfTagCode::DefineSprite);
        SwfReader in(body);
        m_writer.u16(in.u16()); // sprite id
        m_writer.u16(in.u16()); // frame count
        for (;;) {
            const uint16_t header = in.u16();
            uint32_t length = header & LongTagLength;
            if (length == LongTagLength)
                length = in.u32();
            const std::string_view nested = in.bytes(length);
            if (!in.ok())
                return false;
            const auto code = static_cast<uint16_t>(header >> 6);
            if (code == SwfTagCode::End) {
                m_writer.u16(0);
                break;
            }
            if (code == SwfTagCode::DoAction)
                writeSwfTag(code, nested, m_out, m_sink, m_maxOutput);
            else
                copyTag(code, nested);
            if (m_out.size() > m_maxOutput)
                return false;
        }
        if (!rest(in))
            return false;
        endTag(lengthAt);
        return true;
    }

    void copyTag(uint16_t code, std::string_view body)
    {
        writeSwfTagHeader(m_out, code, static_cast<uint32_t>(body.size()));
        m_writer.bytes(body);
    }

private:
    // Whatever a tag holds after the part that was understood is kept as it is.
    [[nodiscard]] bool rest(SwfReader& in)
    {
        if (!in.ok())
            return false;
        m_writer.bytes(in.bytes(in.remaining()));
        return true;
    }

    // Actions up to and including the end action.
    [[nodiscard]] bool actions(SwfReader& in)
    {
        for (;;) {
            const uint8_t code = in.u8();
            if (!in.ok())
                return false;
            if (code == ActionEnd) {
                m_writer.u8(ActionEnd);
                return true;
            }
            if (code < ActionsWithLength) {
                m_writer.u8(code);
                continue;
            }
            const uint16_t length = in.u16();
            const std::string_view data = in.bytes(length);
            if (!in.ok())
                return false;
            if (code == ActionGetUrl) {
                getUrl(data);
            } else {
                m_writer.u8(code);
                m_writer.u16(length);
                m_writer.bytes(data);
            }
            if (m_out.size() > m_maxOutput)
                return false;
        }
    }

    // Two zero-terminated strings: the URL and the target window. Without both, the
    // action is written with two empty strings.
    void getUrl(std::string_view data)
    {
        m_writer.u8(ActionGetUrl);
        const std::size_t urlEnd = data.find('\0');
        const std::size_t targetEnd =
            urlEnd == std::string_view::npos ? std::string_view::npos : data.find('\0', urlEnd + 1);
        if (targetEnd == std::string_view::npos) {
            m_writer.u16(2);
            m_writer.u8(0);
            m_writer.u8(0);
            return;
        }
        const std::string_view url = data.substr(0, std::min(urlEnd, MaxGetUrlString));
        const std::string_view target = data.substr(urlEnd + 1, std::min(targetEnd - urlEnd - 1, MaxGetUrlString));
        std::string_view written = url;
        std::optional<std::string> replacement;
        if (!url.empty()) {
            replacement = rewriteFoundUrl(m_sink, url, FoundLinkFlags::Embedded);
            // A reference that cannot stand in the action leaves the URL as it was.
            if (replacement && replacement->size() <= MaxGetUrlString && replacement->find('\0') == std::string::npos)
                written = *replacement;
        }
        m_writer.u16(static_cast<uint16_t>(written.size() + target.size() + 2));
        m_writer.bytes(written);
        m_writer.u8(0);
        m_writer.bytes(target);
        m_writer.u8(0);
    }

    // Button records up to and including the zero byte that ends them.
    [[nodiscard]] bool buttonRecords(SwfReader& in, bool withColourTransform)
    {
        for (;;) {
            const uint8_t flags = in.u8();
            if (!in.ok())
                return false;
            m_writer.u8(flags);
            if (flags == 0)
                return true;
            // Filter lists and blend modes are not read here: such a button is kept as it is.
            if (withColourTransform && (flags & (ButtonHasFilterList | ButtonHasBlendMode)) != 0)
                return false;
            m_writer.u16(in.u16()); // character id
            m_writer.u16(in.u16()); // layer
            if (!matrix(in))
                return false;
            if (withColourTransform && !copyColourTransform(in))
                return false;
        }
    }

    // A matrix, written again with the fewest bits for its numbers.
    [[nodiscard]] bool matrix(SwfReader& in)
    {
        in.align();
        const bool hasScale = in.ub(1) != 0;
        int32_t scaleX = 0;
        int32_t scaleY = 0;
        if (hasScale) {
            const unsigned bits = in.ub(5);
            scaleX = in.sb(bits);
            scaleY = in.sb(bits);
        }
        const bool hasRotate = in.ub(1) != 0;
        int32_t rotate0 = 0;
        int32_t rotate1 = 0;
        if (hasRotate) {
            const unsigned bits = in.ub(5);
            rotate0 = in.sb(bits);
            rotate1 = in.sb(bits);
        }
        const unsigned translateBits = in.ub(5);
        const int32_t translateX = in.sb(translateBits);
        const int32_t translateY = in.sb(translateBits);
        in.align();
        if (!in.ok())
            return false;

        m_writer.flushBits();
        m_writer.ub(hasScale ? 1 : 0, 1);
        if (hasScale)
            pair(scaleX, scaleY);
        m_writer.ub(hasRotate ? 1 : 0, 1);
        if (hasRotate)
            pair(rotate0, rotate1);
        pair(translateX, translateY);
        m_writer.flushBits();
        return true;
    }

    void pair(int32_t first, int32_t second)
    {
        const unsigned bits = std::max(signedBitWidth(first), signedBitWidth(second));
        m_writer.ub(bits, 5);
        m_writer.sb(first, bits);
        m_writer.sb(second, bits);
    }

    // A colour transform with alpha is copied bit for bit.
    [[nodiscard]] bool copyColourTransform(SwfReader& in)
    {
        in.align();
        const std::size_t start = in.position();
        const bool hasAdd = in.ub(1) != 0;
        const bool hasMultiply = in.ub(1) != 0;
        const unsigned bits = in.ub(4);
        const unsigned terms = (hasAdd ? 4 : 0) + (hasMultiply ? 4 : 0);
        for (unsigned i = 0; i < terms; ++i)
            (void)in.sb(bits);
        in.align();
        if (!in.ok())
            return false;
        m_writer.bytes(in.data().substr(start, in.position() - start));
        return true;
    }

    [[nodiscard]] bool conditionRecords(SwfReader& in)
    {
        const std::string_view body = in.data();
        for (;;) {
            const std::size_t start = in.position();
            const uint16_t size = in.u16();
            const uint16_t conditions = in.u16();
            if (!in.ok())
                return false;
            const bool last = size == 0;
            const std::size_t end = last ? body.size() : start + size;
            if (end < in.position() || end > body.size())
                return false;

            const std::size_t sizeAt = m_writer.size();
            m_writer.u16(0);
            m_writer.u16(conditions);
            SwfReader record(body.substr(0, end), in.position());
            if (!actions(record) || !rest(record))
                return false;
            if (last) {
                in.seek(end);
                return true;
            }
            const std::size_t written = m_writer.size() - sizeAt;
            if (written > 0xFFFF)
                return false;
            m_writer.patchU16(sizeAt, static_cast<uint16_t>(written));
            in.seek(end);
        }
    }

    std::string& m_out;
    SwfWriter m_writer;
    LinkSink& m_sink;
    std::size_t m_maxOutput;
};

} // namespace

void writeSwfTagHeader(std::string& out, uint16_t code, uint32_t length)
{
    SwfWriter writer(out);
    if (length <= ShortTagMaxLength) {
        writer.u16(static_cast<uint16_t>((code << 6) | length));
    } else {
        writer.u16(static_cast<uint16_t>((code << 6) | LongTagLength));
        writer.u32(length);
    }
}

void writeSwfTag(uint16_t code, std::string_view body, std::string& out, LinkSink& sink, std::size_t maxOutput)
{
    const std::size_t before = out.size();
    TagRewriter rewriter(out, sink, maxOutput);
    bool rewritten = false;
    switch (code) {
    case SwfTagCode::DoAction:
        rewritten = rewriter.doAction(body);
        break;
    case SwfTagCode::DefineButton:
        rewritten = rewriter.defineButton(body);
        break;
    case SwfTagCode::DefineButton2:
        rewritten = rewriter.defineButton2(body);
        break;
    case SwfTagCode::DefineSprite:
        rewritten = rewriter.defineSprite(body);
        break;
    default:
        break;
    }
    if (rewritten)
        return;
    // Not a tag with actions, or one that cannot be read as such: it goes out as it came.
    out.resize(before);
    rewriter.copyTag(code, body);
}

} // namespace vorrabine
