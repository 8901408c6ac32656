/*
 * Checks the filter wizard. Each answer set is built into a filter tree and saved under the
 * wizard's name, and the stored text must match the tree's text exactly. Further tests cover the
 * size-limit choices, how skip words are accepted, and how two wizard-built trees judge sample
 * link records.
 */
#include "filters/filter_tree.h"
#include "filters/filter_wizard.h"
#include "filters/saved_filters.h"
#include "tests/filters/filter_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace vorrabine {
namespace {

using test::MemoryFilterStore;
using test::RecordFixture;
using Answers = FilterWizardAnswers;

// One table row: a label that also becomes the test name, a function that changes the default
// answers, and the tree text expected both from the tree and from the store.
struct WizardCase {
    const char* what;
    std::function<void(Answers&)> answer;
    const char* text;
};

class FilterWizardTable : public ::testing::TestWithParam<WizardCase> {};

TEST_P(FilterWizardTable, BuildsAndStoresTheTree)
{
    Answers answers;
    answers.name = "wizard";
    // Every row starts from default answers with the name fixed to "wizard", so each row's lambda
    // only sets the answers that differ from the defaults.
    GetParam().answer(answers);
    FilterTree tree;
    tree.buildDefaultTree();
    MemoryFilterStore store;
    // The stored text must end up equal to the new tree's text, so finishing the wizard replaces
    // an existing entry instead of merging with it.
    store.putRaw(SavedFiltersSection, "wizard", "{3;1}"); // overwritten without a question
    // The tree is filled by the default builder first, so a passing row also shows the wizard
    // discards those nodes rather than adding to them.
    ASSERT_TRUE(finishFilterWizard(tree, store, answers));
    EXPECT_EQ(tree.writeTreeText(), GetParam().text);
    EXPECT_EQ(savedFilterText(store, "wizard"), GetParam().text);
}

// The rows compare whole tree texts. For example, "defaults" differs from "whole site" only by the
// inner {6;1;1} node, and the root-page depth gives {6;0;1} in that place.
INSTANTIATE_TEST_SUITE_P(
    AnswerSets, FilterWizardTable,
    ::testing::Values(WizardCase{"defaults", [](Answers&) {}, "{9;0;1{6;1;1}}"},
                      WizardCase{"whole site", [](Answers& a) { a.depth = Answers::Depth::WholeSite; }, "{9;0;1}"},
                      WizardCase{"anything",
                                 [](Answers& a) {
                                     // With both the server restriction and the depth restriction
                                     // lifted, the wizard adds no condition and the tree text is
                                     // empty.
                                     a.rootServerOnly = false;
                                     a.depth = Answers::Depth::WholeSite;
                                 },
                                 ""},
                      WizardCase{"below root, skip words, last days, root page",
                                 [](Answers& a) {
                                     a.subDirectoriesOnly = true;
                                     a.skipWords = {"cgi", "search"};
                                     a.modification = Answers::Modification::LastDays;
                                     a.days = 30;
                                     // Nesting follows the order of the answers: the root
                                     // condition, then the skip words joined by commas, then the
                                     // day count, then the depth node innermost.
                                     a.depth = Answers::Depth::RootPageOnly;
                                 },
                                 "{5;0;%root%{5;1;cgi,search{10;30{6;0;1}}}}"},
                      WizardCase{"HTML limit 50K",
                                 [](Answers& a) {
                                     a.htmlLimitOn = true;
                                     // Choice 1 is 51200 bytes, and it lands under the {3;1}
                                     // branch. The {3;0} branch is still written, but empty.
                                     a.htmlLimitChoice = 1;
                                 },
                                 "{9;0;1{6;1;1{3;0}{3;1{1;1,51200}}}}"},
                      WizardCase{"both limits",
                                 [](Answers& a) {
                                     a.htmlLimitOn = true;
                                     a.htmlLimitChoice = 0;
                                     a.binaryLimitOn = true;
                                     // HTML choice 0 gives 5120 under {3;1}, and binary choice 3
                                     // gives 512000 under {3;0}. This pins which branch holds
                                     // which limit.
                                     a.binaryLimitChoice = 3;
                                 },
                                 "{9;0;1{6;1;1{3;0{1;1,512000}}{3;1{1;1,5120}}}}"},
                      WizardCase{"binary limit only",
                                 [](Answers& a) {
                                     a.binaryLimitOn = true;
                                     a.binaryLimitChoice = 2;
                                 },
                                 "{9;0;1{6;1;1{3;0{1;1,102400}}{3;1}}}"},
                      WizardCase{"sub-directories ignore the server answer",
                                 [](Answers& a) {
                                     a.subDirectoriesOnly = true;
                                     // Once subDirectoriesOnly is set, the {5;0;%root%...} head
                                     // appears and rootServerOnly no longer matters.
                                     a.rootServerOnly = false;
                                 },
                                 "{5;0;%root%{6;1;1}}"},
                      WizardCase{"selected types, nothing checked",
                                 [](Answers& a) {
                                     a.allTypes = false;
                                     // An empty type selection still writes a type node with
                                     // nothing after the separator: "{4;}".
                                     a.depth = Answers::Depth::WholeSite;
                                 },
                                 "{9;0;1{4;}}"},
                      WizardCase{"selected types",
                                 [](Answers& a) {
                                     a.allTypes = false;
                                     a.typeSelection = "text/html;image/gif";
                                 },
                                 "{9;0;1{4;text/html;image/gif{6;1;1}}}"},
                      WizardCase{"since a date",
                                 [](Answers& a) {
                                     a.modification = Answers::Modification::Since;
                                     // The date is written with six decimal places, so 45123.5
                                     // becomes "45123.500000".
                                     a.since = {45123.5, true};
                                 },
                                 "{9;0;1{2;0,45123.500000{6;1;1}}}"}),
    [](const ::testing::TestParamInfo<WizardCase>& info) {
        // The label is turned into a valid test name by replacing each character that is not
        // alphanumeric with '_'. For example, "HTML limit 50K" becomes "HTML_limit_50K".
        std::string name;
        for (const char c : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(FilterWizard, SizeChoices)
{
    // Choices 0 to 3 map to 5K, 50K, 100K and 500K in bytes. Any other index, whether above the
    // range or negative, falls back to 5120.
    EXPECT_EQ(wizardSizeLimit(0), 5120u);
    EXPECT_EQ(wizardSizeLimit(1), 51200u);
    EXPECT_EQ(wizardSizeLimit(2), 102400u);
    EXPECT_EQ(wizardSizeLimit(3), 512000u);
    EXPECT_EQ(wizardSizeLimit(4), 5120u);
    EXPECT_EQ(wizardSizeLimit(-1), 5120u);
}

TEST(FilterWizard, SkipWordsRefusePrefixesOfExistingWordsAndStaySorted)
{
    std::vector<std::string> words;
    // A word is refused when an accepted word begins with it, compared ignoring case, or when it
    // is empty. A longer word that extends an existing one is accepted. The list is kept in sorted
    // order after each insertion.
    EXPECT_TRUE(addWizardSkipWord(words, "search"));
    EXPECT_TRUE(addWizardSkipWord(words, "cgi"));
    EXPECT_FALSE(addWizardSkipWord(words, "cg"));  // "cgi" begins with it
    EXPECT_FALSE(addWizardSkipWord(words, "CGI")); // ignoring case
    EXPECT_FALSE(addWizardSkipWord(words, ""));
    EXPECT_TRUE(addWizardSkipWord(words, "Banner"));
    EXPECT_TRUE(addWizardSkipWord(words, "cgi-bin")); // longer than an existing word
    EXPECT_EQ(words, (std::vector<std::string>{"Banner", "cgi", "cgi-bin", "search"}));
}

TEST(FilterWizard, OnlyTheBinaryLimitLetsHtmlPassWithoutASizeTest)
{
    Answers answers;
    answers.name = "binary";
    // With the limit on and no choice set, choice 0 gives 5120 bytes.
    answers.binaryLimitOn = true; // 5K
    FilterTree tree;
    buildWizardFilter(tree, answers);
    RecordFixture records("http://www.example.com/");
    LinkRecord& page = records.add("http://www.example.com/big.html");
    page.setKind(LinkKind::Html);
    page.setContentLength(1'000'000);
    std::string reason;
    // A 1,000,000-byte HTML page passes because only binary objects get a size test.
    EXPECT_TRUE(tree.check(&page, reason));
    LinkRecord& image = records.add("http://www.example.com/big.gif");
    image.setKind(LinkKind::Binary);
    image.setContentLength(6000);
    // 6000 is over 5120, so the image is rejected, while the 4000 below passes.
    EXPECT_FALSE(tree.check(&image, reason));
    // The size node fails first, then the "HTML pages" sibling: its reason stands.
    EXPECT_EQ(reason, "Filtered: Binary object.");
    image.setContentLength(4000);
    EXPECT_TRUE(tree.check(&image, reason));
}

TEST(FilterWizard, EmptyTypeSelectionRejectsEveryKnownType)
{
    Answers answers;
    answers.allTypes = false;
    FilterTree tree;
    buildWizardFilter(tree, answers);
    RecordFixture records("http://www.example.com/");
    LinkRecord& page = records.add("http://www.example.com/a.html");
    std::string reason;
    // While the content type is unknown, the type node lets the record through. Only a known type
    // that is absent from the empty selection is rejected.
    EXPECT_TRUE(tree.check(&page, reason)); // type not known yet
    page.setContentType("text/html");
    EXPECT_FALSE(tree.check(&page, reason));
    EXPECT_EQ(reason, "Filtered: Unwanted MIME type.");
}

} // namespace
} // namespace vorrabine
