#include "platform/secret_session_cipher.h"

#include <gtest/gtest.h>

#include <string>

namespace vorrabine {
namespace {

// The group's prime, big-endian: values at and around its edges must be refused.
std::string primeMinus(unsigned char subtract)
{
    std::string prime =
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xC9\x0F\xDA\xA2\x21\x68\xC2\x34\xC4\xC6\x62\x8B\x80\xDC\x1C\xD1"
        "\x29\x02\x4E\x08\x8A\x67\xCC\x74\x02\x0B\xBE\xA6\x3B\x13\x9B\x22\x51\x4A\x08\x79\x8E\x34\x04\xDD"
        "\xEF\x95\x19\xB3\xCD\x3A\x43\x1B\x30\x2B\x0A\x6D\xF2\x5F\x14\x37\x4F\xE1\x35\x6D\x6D\x51\xC2\x45"
        "\xE4\x85\xB5\x76\x62\x5E\x7E\xC6\xF4\x4C\x42\xE9\xA6\x37\xED\x6B\x0B\xFF\x5C\xB6\xF4\x06\xB7\xED"
        "\xEE\x38\x6B\xFB\x5A\x89\x9F\xA5\xAE\x9F\x24\x11\x7C\x4B\x1F\xE6\x49\x28\x66\x51\xEC\xE6\x53\x81"
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
    prime.back() = static_cast<char>(static_cast<unsigned char>(prime.back()) - subtract);
    return prime;
}

TEST(SecretSessionCipher, TwoSidesAgreeAndCarryASecret)
{
    SecretSessionCipher ours;
    SecretSessionCipher theirs;
    ASSERT_EQ(ours.publicValue().size(), 128u);
    ASSERT_NE(ours.publicValue(), theirs.publicValue());
    ASSERT_TRUE(ours.agree(theirs.publicValue()));
    ASSERT_TRUE(theirs.agree(ours.publicValue()));

    for (const std::string& plain :
         {std::string(), std::string(32, '\0'), std::string("sixteen bytes!!!"), std::string(1000, 'k')}) {
        const auto sealed = ours.seal(plain);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->iv.size(), SecretSessionCipher::IvSize);
        // PKCS#7 always pads, so even a whole block gains one.
        EXPECT_EQ(sealed->cipherText.size(), (plain.size() / 16 + 1) * 16);
        EXPECT_EQ(theirs.open(sealed->iv, sealed->cipherText), plain);
    }
    const auto first = ours.seal("same");
    const auto second = ours.seal("same");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->iv, second->iv);
}

TEST(SecretSessionCipher, RefusesPeerValuesThatForceAKnownSecret)
{
    SecretSessionCipher cipher;
    for (const std::string& peer : {std::string(), std::string(1, '\0'), std::string(1, '\1'), std::string(128, '\0'),
                                    primeMinus(1), primeMinus(0), std::string(129, '\x7f')})
        EXPECT_FALSE(cipher.agree(peer)) << peer.size();
    EXPECT_TRUE(cipher.agree(primeMinus(2)));
}

TEST(SecretSessionCipher, NothingOpensWithoutTheRightKeyAndShape)
{
    SecretSessionCipher ours;
    SecretSessionCipher theirs;
    SecretSessionCipher stranger;
    EXPECT_FALSE(ours.seal("before agreement"));
    ASSERT_TRUE(ours.agree(theirs.publicValue()));
    ASSERT_TRUE(theirs.agree(ours.publicValue()));
    ASSERT_TRUE(stranger.agree(ours.publicValue()));

    const auto sealed = ours.seal("the key");
    ASSERT_TRUE(sealed);
    EXPECT_FALSE(theirs.open(sealed->iv.substr(1), sealed->cipherText));
    EXPECT_FALSE(theirs.open(sealed->iv, sealed->cipherText.substr(1)));
    EXPECT_FALSE(theirs.open(sealed->iv, ""));
    // Another session's key: the padding check fails (or, rarely, the bytes differ).
    const auto wrong = stranger.open(sealed->iv, sealed->cipherText);
    EXPECT_NE(wrong.value_or(""), "the key");
}

} // namespace
} // namespace vorrabine
