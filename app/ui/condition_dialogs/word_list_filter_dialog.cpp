/*
 * Edits the word list of an extension condition or a URL condition. While the dialog is open the
 * words live only in the list widget. They are added from the edit or from a drop through addWord,
 * and removed one at a time. updateOk runs after each change. takeValues copies the list and the
 * check box into m_words and m_exclude.
 */
#include "app/ui/condition_dialogs/word_list_filter_dialog.h"

#include "app/ui/condition_dialogs/word_list_box.h"
#include "app/ui/condition_dialogs/word_list_entry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace vorrabine {
namespace {

QString captionOf(CWordListFilterDialog::Kind kind)
{
    return kind == CWordListFilterDialog::Kind::Extensions ? QStringLiteral("File Extension Filter Configuration")
                                                           : QStringLiteral("URL Filter Configuration");
}

QString excludeTextOf(CWordListFilterDialog::Kind kind)
{
    return kind == CWordListFilterDialog::Kind::Extensions ? QStringLiteral("Exclude files with these extensions")
                                                           : QStringLiteral("Exclude URLs containing these words");
}

} // namespace

CWordListFilterDialog::CWordListFilterDialog(Kind kind, const QStringList& words, bool exclude, QWidget* parent)
    : CConditionDialog(kind == Kind::Extensions ? 151 : 159, captionOf(kind), parent),
      m_kind(kind),
      m_edit(named(new QLineEdit(body()), "edit", 1081)),
      m_add(named(new QPushButton(QStringLiteral("&Add"), body()), "button", 1002)),
      m_remove(named(new QPushButton(QStringLiteral("&Remove"), body()), "button", 1024)),
      m_list(named(new WordListBox(body()), "list", 1035)),
      m_excludeBox(named(new QCheckBox(excludeTextOf(kind), body()), "check", 1034)),
      m_words(words),
      m_exclude(exclude)
{
    // Enter in the edit adds the word; OK is pressed on purpose.
    for (QPushButton* button : {okButton(), cancelButton(), m_remove})
        button->setAutoDefault(false);
    m_add->setDefault(true);
    // Each word is placed with SortedPlace against the words already shown, so an unsorted list
    // arrives sorted. No duplicate test is made here, unlike in addWord.
    for (const QString& word : words)
        m_list->insertItem(SortedPlace(shownWords(), word), word);
    m_excludeBox->setChecked(exclude);

    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_edit, 0, 0);
    grid->addWidget(m_add, 0, 1);
    grid->addWidget(m_list, 1, 0);
    grid->addWidget(m_remove, 1, 1, Qt::AlignTop);
    grid->addWidget(m_excludeBox, 2, 0, 1, 2);

    connect(m_add, &QPushButton::clicked, this, [this] { (void)addTyped(); });
    connect(m_remove, &QPushButton::clicked, this, &CWordListFilterDialog::removeSelected);
    // Selecting a row copies its text into the edit. When the current item goes away the text is
    // empty, and the edit is left alone.
    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            m_edit->setText(text);
    });
    // A dropped URL bypasses the extension rules, even in an extension list.
    connect(m_list, &WordListBox::urlDropped, this, [this](const QString& url) { (void)addWord(url); });
    updateOk();
    // Typing goes to the word, not to a button.
    m_edit->setFocus();
}

QStringList CWordListFilterDialog::shownWords() const
{
    QStringList shown;
    for (int row = 0; row < m_list->count(); ++row)
        shown.append(m_list->item(row)->text());
    return shown;
}

bool CWordListFilterDialog::addTyped()
{
    const QString typed = m_edit->text().trimmed();
    // For extensions a lone "." counts as empty, because ExtensionWord would keep it as ".".
    const bool empty = typed.isEmpty() || (m_kind == Kind::Extensions && typed == QStringLiteral("."));
    if (empty || !addWord(m_kind == Kind::Extensions ? ExtensionWord(typed) : typed)) {
        // Refused: the text stays, selected, to be typed over.
        m_edit->selectAll();
        m_edit->setFocus();
        return false;
    }
    // The next word starts in an empty field.
    m_edit->clear();
    m_edit->setFocus();
    return true;
}

bool CWordListFilterDialog::addWord(const QString& word)
{
    const QStringList shown = shownWords();
    // HoldsWord ignores case, so in a URL list "Foo" is refused when "foo" is already listed.
    if (word.isEmpty() || HoldsWord(shown, word))
        return false;
    m_list->insertItem(SortedPlace(shown, word), word);
    updateOk();
    return true;
}

void CWordListFilterDialog::removeSelected()
{
    const int row = m_list->currentRow();
    // Nothing is removed unless the current row is also selected. A current row whose selection
    // was cleared stays in the list.
    if (row < 0 || !m_list->item(row)->isSelected())
        return;
    // takeItem hands ownership of the item to the caller, so it is deleted here.
    delete m_list->takeItem(row);
    updateOk();
}

void CWordListFilterDialog::updateOk()
{
    okButton()->setEnabled(m_list->count() > 0);
}

bool CWordListFilterDialog::takeValues()
{
    // An empty list is refused here as well as by the disabled OK button.
    if (m_list->count() == 0)
        return false;
    // The words are read from the widget, so the stored order is the sorted order shown.
    m_words = shownWords();
    m_exclude = m_excludeBox->isChecked();
    return true;
}

} // namespace vorrabine
