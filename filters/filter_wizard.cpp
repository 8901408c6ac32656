/*
 * Turns the filter wizard's answers into a filter tree and saves it. buildWizardFilter clears the
 * root's children and adds one condition for each answered page, each as the child of the one
 * before, so a record must pass them all in that order. The size limits are then added as sibling
 * alternatives under the last condition. finishFilterWizard builds the tree first and only then
 * writes its tree text into the saved filters section under the answers' name. wizardSizeLimit and
 * addWizardSkipWord serve the size lists and the skip-word list.
 */
#include "filters/filter_wizard.h"

#include "filters/date_conditions.h"
#include "filters/depth_conditions.h"
#include "filters/filter_tree.h"
#include "filters/saved_filters.h"
#include "filters/size_condition.h"
#include "filters/text_case.h"
#include "filters/type_conditions.h"
#include "filters/url_conditions.h"

#include <algorithm>
#include <array>
#include <memory>

namespace vorrabine {

namespace {

constexpr std::uint32_t BytesPerKb = 1024;
// Indexed by the size list position. Example: position 2 gives 100 * 1024 = 102400 bytes.
constexpr std::array<std::uint32_t, FilterWizardAnswers::SizeChoiceCount> SizeChoicesKb = {5, 50, 100, 500};
// Depth limits of the "Crawl Depth" condition (pages away from the root, at most) for the
// root page only and for the root with the pages it links to.
constexpr std::int32_t RootPageDepthLimit = 0;
constexpr std::int32_t TopLevelDepthLimit = 1;

// Returns what addChild returns, cast back to the condition's own type, so callers can keep
// narrowing from it; a null result stays null.
template <typename Condition>
Condition* addUnder(FilterCondition& anchor, std::unique_ptr<Condition> condition)
{
    return static_cast<Condition*>(anchor.addChild(std::move(condition)));
}

std::unique_ptr<ObjectTypeCondition> objectType(bool html)
{
    auto condition = std::make_unique<ObjectTypeCondition>();
    condition->setHtml(html);
    return condition;
}

// An "HTML / Binary file" node of the given type with a "smaller than" size node below.
void addSizeLimit(FilterCondition& anchor, bool html, int choice)
{
    auto size = std::make_unique<SizeCondition>();
    size->setSmaller(true);
    size->setLimit(wizardSizeLimit(choice));
    FilterCondition* type = addUnder(anchor, objectType(html));
    if (type)
        type->addChild(std::move(size));
}

// Compares character by character after asciiLower, so "abc" sorts before "ABD", and a shorter
// prefix sorts before the longer word.
bool sortsBeforeIgnoringCase(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return asciiLower(x) < asciiLower(y); });
}

} // namespace

// Example: choice 3 gives 500 * 1024 = 512000; choice -1 or 4 falls back to position 0 and gives
// 5120.
std::uint32_t wizardSizeLimit(int choice)
{
    const bool known = choice >= 0 && choice < FilterWizardAnswers::SizeChoiceCount;
    return SizeChoicesKb[known ? static_cast<std::size_t>(choice) : 0] * BytesPerKb;
}

// A phrase is refused when an existing word begins with it. Example: with "archive" listed, "arch"
// is refused, but "archives" is added.
bool addWizardSkipWord(std::vector<std::string>& words, std::string_view phrase)
{
    if (phrase.empty())
        return false;
    for (const std::string& word : words)
        if (startsWithIgnoringCase(word, phrase))
            return false;
    // upper_bound needs the list already in this case-blind order. A word equal to the phrase
    // apart from case would begin with it and was refused above, so the phrase lands after every
    // word that sorts before it.
    const auto place =
        std::upper_bound(words.begin(), words.end(), phrase,
                         [](std::string_view a, const std::string& b) { return sortsBeforeIgnoringCase(a, b); });
    words.insert(place, std::string(phrase));
    return true;
}

void buildWizardFilter(FilterTree& tree, const FilterWizardAnswers& answers)
{
    FilterCondition* anchor = &tree.root();
    // Drops any conditions from an earlier filter; the root itself stays.
    anchor->removeAllChildren();
    // Each step narrows the last; a refused insertion (never with one child) keeps the anchor.
    auto chain = [&anchor](std::unique_ptr<FilterCondition> condition) {
        if (FilterCondition* added = addUnder(*anchor, std::move(condition)))
            anchor = added;
    };

    // Sub-directories only takes precedence, so rootServerOnly is ignored when both are set.
    if (answers.subDirectoriesOnly) {
        auto below = std::make_unique<UrlCondition>();
        below->setExclude(false);
        below->setItems({std::string(UrlCondition::RootItem)});
        chain(std::move(below));
    } else if (answers.rootServerOnly) {
        chain(std::make_unique<ServerDepthCondition>()); // limit 0, at most: this server
    }
    if (!answers.skipWords.empty()) {
        auto skip = std::make_unique<UrlCondition>();
        skip->setExclude(true);
        skip->setItems(answers.skipWords);
        chain(std::move(skip));
    }
    // Modification::Any adds no node.
    if (answers.modification == FilterWizardAnswers::Modification::Since) {
        auto since = std::make_unique<ModifiedDateCondition>();
        since->setBefore(false);
        since->setDate(answers.since);
        chain(std::move(since));
    } else if (answers.modification == FilterWizardAnswers::Modification::LastDays) {
        auto recent = std::make_unique<RecentChangeCondition>();
        recent->setDays(answers.days);
        chain(std::move(recent));
    }
    if (!answers.allTypes) {
        auto types = std::make_unique<MimeTypeCondition>();
        types->setTypes(answers.typeSelection);
        chain(std::move(types));
    }
    // RootPageOnly gives limit 0, TopLevelPages gives limit 1, and WholeSite adds nothing.
    if (answers.depth != FilterWizardAnswers::Depth::WholeSite) {
        auto depth = std::make_unique<DepthCondition>();
        depth->setAtMost(true);
        depth->setLimit(answers.depth == FilterWizardAnswers::Depth::RootPageOnly ? RootPageDepthLimit
                                                                                  : TopLevelDepthLimit);
        chain(std::move(depth));
    }
    // The size limits are alternatives under the last condition; the other type passes
    // without a size test when only one limit is on.
    if (answers.htmlLimitOn) {
        if (!answers.binaryLimitOn)
            addUnder(*anchor, objectType(false));
        addSizeLimit(*anchor, true, answers.htmlLimitChoice);
    }
    if (answers.binaryLimitOn) {
        if (!answers.htmlLimitOn)
            addUnder(*anchor, objectType(true));
        addSizeLimit(*anchor, false, answers.binaryLimitChoice);
    }
}

bool finishFilterWizard(FilterTree& tree, SavedFilterStore& store, const FilterWizardAnswers& answers)
{
    // The tree is replaced even when the store then refuses the name.
    buildWizardFilter(tree, answers);
    return store.writeText(SavedFiltersSection, answers.name, tree.writeTreeText());
}

} // namespace vorrabine
