#include "platform/render_protocol.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

TEST(RenderProtocol, RequestAndAnswerComeBackAsSent)
{
    RenderRequest request;
    request.url = "http://127.0.0.1:8080/app/";
    request.body = std::string("<html>\0binary\xff</html>", 20);
    request.cookies = "a=b; c=d";
    request.userAgent = "Agent/1";
    request.maxScreens = 7;
    request.maxMilliseconds = 4321;
    request.quietMilliseconds = 250;
    const std::optional<RenderRequest> back = DecodeRenderRequest(EncodeRenderRequest(request));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->url, request.url);
    EXPECT_EQ(back->body, request.body);
    EXPECT_EQ(back->cookies, request.cookies);
    EXPECT_EQ(back->userAgent, request.userAgent);
    EXPECT_EQ(back->maxScreens, 7u);
    EXPECT_EQ(back->maxMilliseconds, 4321u);
    EXPECT_EQ(back->quietMilliseconds, 250u);

    RenderAnswer answer;
    answer.rendered = true;
    answer.html = "<p>x</p>";
    answer.resources = {"http://h/a.json", "http://h/b.png"};
    answer.links = {"http://h/c"};
    answer.routes = {"http://h/app/all", "http://h/app/items/1"};
    const std::optional<RenderAnswer> got = DecodeRenderAnswer(EncodeRenderAnswer(answer));
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->rendered);
    EXPECT_EQ(got->html, answer.html);
    EXPECT_EQ(got->resources, answer.resources);
    EXPECT_EQ(got->links, answer.links);
    EXPECT_EQ(got->routes, answer.routes);
}

TEST(RenderProtocol, MalformedPayloadsAreRefused)
{
    RenderRequest sent;
    sent.url = "http://h/";
    const std::string good = EncodeRenderRequest(sent);
    struct Case {
        const char* name;
        std::string payload;
    };
    const Case cases[] = {
        {"cut inside a field", good.substr(0, good.size() - 2)},
        {"cut inside a field header", good.substr(0, 3)},
        {"length past the end",
         std::string("\x01\x00\x00\x10\x00"
                     "abc",
                     8)},
        {"number of the wrong size", std::string("\x01\x00\x00\x00\x01u\x05\x00\x00\x00\x02xx", 13)},
        {"no URL", std::string("\x02\x00\x00\x00\x01x", 6)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeRenderRequest(c.payload)) << c.name;
    EXPECT_FALSE(DecodeRenderAnswer(std::string("\x16\x00\x00\x00\x01x", 6))) << "an answer without its outcome";
    EXPECT_FALSE(DecodeRenderAnswer(std::string("\x14\x00\x00\x00\x04\x00\x00", 7))) << "an answer cut short";
}

TEST(RenderProtocol, UnknownFieldsArePassedOver)
{
    RenderRequest sent;
    sent.url = "http://h/";
    const std::string payload = std::string("\x63\x00\x00\x00\x02zz", 7) + EncodeRenderRequest(sent);
    const std::optional<RenderRequest> request = DecodeRenderRequest(payload);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, "http://h/");
}

TEST(RenderProtocol, FramesAnnounceTheirLengthUpToTheCap)
{
    const std::string frame = FrameRenderMessage("abc");
    ASSERT_EQ(frame.size(), RenderFrameHeader + 3);
    unsigned char header[RenderFrameHeader];
    for (std::size_t i = 0; i < RenderFrameHeader; ++i)
        header[i] = static_cast<unsigned char>(frame[i]);
    EXPECT_EQ(RenderFrameLength(header), 3u);
    const unsigned char huge[RenderFrameHeader] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(RenderFrameLength(huge));
}

} // namespace
} // namespace vorrabine
