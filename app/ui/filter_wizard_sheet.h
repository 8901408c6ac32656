#pragma once

#include "app/ui/message_box_prompt.h"
#include "filters/filter_wizard.h"

#include <QWizard>

namespace vorrabine {

class KnownFileTypes;

// "Wizard": nine pages of questions whose answers describe a common filter. The sheet
// only collects the answers; on Finish the caller builds the tree from them.
class CFilterWizardSheet : public QWizard {
    Q_OBJECT
public:
    // The pages in their order.
    enum Page { Name, Directories, Servers, SkipWords, Modification, FileTypes, Depth, SizeLimits, Finished };

    // The page of file types starts from saveFileTypes. Without a prompt the range
    // message of the days is a message box over the sheet.
    CFilterWizardSheet(KnownFileTypes& types, const QString& saveFileTypes, MessagePrompt* prompt = nullptr,
                       QWidget* parent = nullptr);

    // The answers of the pages left forwards so far.
    const FilterWizardAnswers& answers() const { return m_answers; }

private:
    FilterWizardAnswers m_answers;
    MessageBoxPrompt m_ownPrompt;
};

} // namespace vorrabine
