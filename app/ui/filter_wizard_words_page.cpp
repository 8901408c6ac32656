/*
 * Builds the URL restrictions page, where the user keeps a list of phrases that exclude URLs. The
 * page edits its own copy of the answers' skip words. showWords rebuilds the list widget from that
 * copy after every change. The copy goes back into the answers only when the page is left forwards
 * in validatePage.
 */
#include "app/ui/filter_wizard_pages.h"
#include "views/view_text.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vorrabine {

CFilterWizardPage4::CFilterWizardPage4(FilterWizardAnswers& answers)
    : m_answers(answers),
      m_words(answers.skipWords),
      m_phrase(new QLineEdit(this)),
      m_add(new QPushButton(QStringLiteral("&Add"), this)),
      m_delete(new QPushButton(QStringLiteral("&Delete"), this)),
      m_list(new QListWidget(this))
{
    setTitle(QStringLiteral("URL Restrictions"));
    m_phrase->setObjectName(QStringLiteral("phrase"));
    m_add->setObjectName(QStringLiteral("add"));
    m_delete->setObjectName(QStringLiteral("delete"));
    m_list->setObjectName(QStringLiteral("words"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* explanation = new QLabel(QStringLiteral("A URL that contains any of these phrases is not downloaded "
                                                  "(for example cgi-bin, or ? for pages made by a query). "
                                                  "Type a phrase and press Add or Enter."),
                                   this);
    explanation->setObjectName(QStringLiteral("explanation"));
    explanation->setWordWrap(true);
    auto* label = new QLabel(QStringLiteral("&Phrase:"), this);
    label->setBuddy(m_phrase);
    auto* layout = new QGridLayout(this);
    layout->addWidget(explanation, 0, 0, 1, 3);
    layout->addWidget(label, 1, 0);
    layout->addWidget(m_phrase, 1, 1);
    layout->addWidget(m_add, 1, 2);
    layout->addWidget(m_list, 2, 0, 2, 2);
    layout->addWidget(m_delete, 2, 2);
    layout->setRowStretch(3, 1);
    // Add follows the phrase text and Delete follows the selection; both signals land in
    // followState.
    connect(m_phrase, &QLineEdit::textChanged, this, &CFilterWizardPage4::followState);
    m_phrase->installEventFilter(this);
    connect(m_add, &QPushButton::clicked, this, &CFilterWizardPage4::addPhrase);
    connect(m_delete, &QPushButton::clicked, this, &CFilterWizardPage4::deleteSelected);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CFilterWizardPage4::followState);
    showWords();
}

// The phrase is cleared once it is in the list, ready for the next one; a phrase that an
// item already begins with stays for the user to change.
void CFilterWizardPage4::addPhrase()
{
    // addWizardSkipWord decides whether the phrase is taken; on false, both the list and the typed
    // phrase are left as they were.
    if (addWizardSkipWord(m_words, m_phrase->text().toStdString())) {
        showWords();
        m_phrase->clear();
    }
    m_phrase->setFocus();
}

// The line edit lets Enter go on to the sheet, whose default button would turn the page:
// in the phrase, Enter only adds.
bool CFilterWizardPage4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_phrase && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addPhrase();
            return true;
        }
    }
    return QWizardPage::eventFilter(watched, event);
}

void CFilterWizardPage4::deleteSelected()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // Single selection means at most one item is selected, and list rows line up with m_words
    // positions because showWords fills the list in vector order.
    m_words.erase(m_words.begin() + m_list->row(selected.first()));
    showWords();
}

void CFilterWizardPage4::showWords()
{
    // The whole list is rebuilt from m_words, which keeps row i equal to m_words[i] after every
    // add or delete.
    m_list->clear();
    for (const std::string& word : m_words)
        m_list->addItem(ViewText(word));
    // The clear drops any selection, so the button states are recomputed after the refill.
    followState();
}

void CFilterWizardPage4::followState()
{
    // Add is disabled for an empty phrase, but Enter reaches addPhrase regardless, so the empty
    // case is left to addWizardSkipWord.
    m_add->setEnabled(!m_phrase->text().isEmpty());
    m_delete->setEnabled(!m_list->selectedItems().isEmpty());
}

bool CFilterWizardPage4::validatePage()
{
    m_answers.skipWords = m_words;
    return true;
}

} // namespace vorrabine
