#pragma once

#include "app/ui/condition_dialogs/condition_dialog.h"

#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vorrabine {

class WordListBox;

// 151 and 159: the words of a "File Extensions" or a "URLs or parts of URLS" condition
// in a sorted list, with "&Add" (the default button) and "&Remove", and whether records
// holding them are excluded. OK is available while the list holds a word.
class CWordListFilterDialog : public CConditionDialog {
    Q_OBJECT
public:
    enum class Kind {
        Extensions, // 151: "gif" is added as ".gif"
        Urls,       // 159: words are added as typed
    };

    CWordListFilterDialog(Kind kind, const QStringList& words, bool exclude, QWidget* parent);
    QStringList words() const { return m_words; }
    bool exclude() const { return m_exclude; }

    // The words in list order.
    QStringList shownWords() const;
    // Adds the edit's text (after the extension rules for 151) unless it is empty or
    // already listed; true when it was added.
    bool addTyped();
    // Adds a dropped URL as it stands, unless already listed.
    bool addWord(const QString& word);
    void removeSelected();

protected:
    bool takeValues() override;

private:
    void updateOk();

    Kind m_kind;
    QLineEdit* m_edit;
    QPushButton* m_add;
    QPushButton* m_remove;
    WordListBox* m_list;
    QCheckBox* m_excludeBox;
    QStringList m_words;
    bool m_exclude;
};

} // namespace vorrabine
