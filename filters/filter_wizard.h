#pragma once

#include "filters/date_value.h"
#include "filters/saved_filter_store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

class FilterTree;

// The answers of the filter wizard's pages, with the pages' defaults.
struct FilterWizardAnswers {
    enum class Modification { Any = 0, Since = 1, LastDays = 2 };
    // Page 7, in the order the crawl depth choices are kept.
    enum class Depth { WholeSite = 0, RootPageOnly = 1, TopLevelPages = 2 };

    static constexpr std::int32_t MinDays = 1;
    static constexpr std::int32_t MaxDays = 365;
    // The positions of the size lists: 5K, 50K, 100K, 500K.
    static constexpr int SizeChoiceCount = 4;

    std::string name;                              // page 1
    bool subDirectoriesOnly = false;               // page 2
    bool rootServerOnly = true;                    // page 3, not asked with sub-directories only
    std::vector<std::string> skipWords;            // page 4, in list order
    Modification modification = Modification::Any; // page 5
    DateValue since = currentLocalDate();          // page 5, the moment the wizard opened
    std::int32_t days = 7;                         // page 5, MinDays to MaxDays
    bool allTypes = true;                          // page 6
    std::string typeSelection;                     // page 6, ";"-separated lower-case MIME types
    Depth depth = Depth::TopLevelPages;            // page 7
    bool htmlLimitOn = false;                      // page 8
    int htmlLimitChoice = 0;
    bool binaryLimitOn = false;
    int binaryLimitChoice = 0;
};

// The byte limit of a size list position; an unknown position counts as the first (5K).
std::uint32_t wizardSizeLimit(int choice);

// Page 4's Add: the phrase joins the list (kept in the list's order, ignoring case) unless
// it is empty or an item already begins with it, ignoring case. True when added.
bool addWizardSkipWord(std::vector<std::string>& words, std::string_view phrase);

// Replaces the tree's conditions with the chain the answers describe: servers or root
// directory, skipped words, modification date, MIME types and depth, each narrowing the
// one before, with the size limits hanging as alternatives under the last.
void buildWizardFilter(FilterTree& tree, const FilterWizardAnswers& answers);

// Finish: builds the tree and stores its text under the answers' name, replacing any
// saved filter of that name. False when the store refuses the name (the tree is built).
[[nodiscard]] bool finishFilterWizard(FilterTree& tree, SavedFilterStore& store, const FilterWizardAnswers& answers);

} // namespace vorrabine
