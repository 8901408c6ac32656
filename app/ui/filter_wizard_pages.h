#pragma once

#include "filters/filter_tree.h"
#include "filters/filter_wizard.h"

#include <QWizardPage>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vorrabine {

class FileTypeCheckList;
class FilterTreeWidget;
class KnownFileTypes;
class MessagePrompt;

// The pages of the filter wizard. Each shows the answers it keeps when it is made and
// writes them back when it is left forwards (validatePage). They add no signals or slots
// of their own.

// "Create Filter": the name; Next only with one.
class CFilterWizardPage1 : public QWizardPage {
public:
    explicit CFilterWizardPage1(FilterWizardAnswers& answers);
    bool isComplete() const override;
    bool validatePage() override;

private:
    FilterWizardAnswers& m_answers;
    QLineEdit* m_name;
};

// "Crawl Depth" of directories; with sub-directories only the servers page is skipped.
class CFilterWizardPage2 : public QWizardPage {
public:
    explicit CFilterWizardPage2(FilterWizardAnswers& answers);
    int nextId() const override;
    bool validatePage() override;

private:
    FilterWizardAnswers& m_answers;
    QRadioButton* m_subDirectories;
    QRadioButton* m_anyDirectory;
};

// "Target Servers".
class CFilterWizardPage3 : public QWizardPage {
public:
    explicit CFilterWizardPage3(FilterWizardAnswers& answers);
    bool validatePage() override;

private:
    FilterWizardAnswers& m_answers;
    QRadioButton* m_rootServer;
    QRadioButton* m_anyServer;
};

// "URL Restrictions": the words that keep a URL from being downloaded. A phrase joins
// the list unless an item already begins with it; Enter in the phrase adds it and stays
// on the page.
class CFilterWizardPage4 : public QWizardPage {
public:
    explicit CFilterWizardPage4(FilterWizardAnswers& answers);
    bool validatePage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addPhrase();
    void deleteSelected();
    void showWords();
    void followState();

    FilterWizardAnswers& m_answers;
    std::vector<std::string> m_words;
    QLineEdit* m_phrase;
    QPushButton* m_add;
    QPushButton* m_delete;
    QListWidget* m_list;
};

// "Last Modification": any date, since a date, or within a number of days (1 to 365,
// checked when the page is left).
class CFilterWizardPage5 : public QWizardPage {
public:
    CFilterWizardPage5(FilterWizardAnswers& answers, MessagePrompt& prompt);
    bool validatePage() override;

private:
    void followChoice();

    FilterWizardAnswers& m_answers;
    MessagePrompt& m_prompt;
    QRadioButton* m_any;
    QRadioButton* m_since;
    QRadioButton* m_lastDays;
    QDateEdit* m_date;
    QLineEdit* m_days;
};

// "File Types": all types, or the ones checked in the list of known types.
class CFilterWizardPage6 : public QWizardPage {
public:
    CFilterWizardPage6(FilterWizardAnswers& answers, KnownFileTypes& types, const QString& saveFileTypes);
    void initializePage() override;
    bool validatePage() override;

private:
    FilterWizardAnswers& m_answers;
    QString m_saveFileTypes;
    QRadioButton* m_allTypes;
    QRadioButton* m_selectedTypes;
    FileTypeCheckList* m_list;
};

// "Crawl Depth" in pages.
class CFilterWizardPage7 : public QWizardPage {
public:
    explicit CFilterWizardPage7(FilterWizardAnswers& answers);
    bool validatePage() override;

private:
    FilterWizardAnswers& m_answers;
    QRadioButton* m_rootPageOnly;
    QRadioButton* m_topLevelPages;
    QRadioButton* m_wholeSite;
};

// "HTML/Binary Limits": the largest HTML page and binary object to download.
class CFilterWizardPage8 : public QWizardPage {
public:
    explicit CFilterWizardPage8(FilterWizardAnswers& answers);
    bool validatePage() override;

private:
    FilterWizardAnswers& m_answers;
    QCheckBox* m_htmlLimit;
    QComboBox* m_htmlSize;
    QCheckBox* m_binaryLimit;
    QComboBox* m_binarySize;
};

// "Finished!": Back or Finish, over the tree that Finish will make the current filter.
class CFilterWizardPage9 : public QWizardPage {
public:
    explicit CFilterWizardPage9(const FilterWizardAnswers& answers);
    void initializePage() override;

private:
    const FilterWizardAnswers& m_answers;
    FilterTree m_preview;
    FilterTreeWidget* m_tree;
};

} // namespace vorrabine
