#pragma once

#include <QDialog>

class QDialogButtonBox;
class QPushButton;

namespace vorrabine {

// The frame of every condition dialog: a caption, the dialog's own controls, OK and
// Cancel. OK closes the dialog only when the controls hold acceptable values.
class CConditionDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog's resource number names it ("dialog155"), so that it can be found.
    CConditionDialog(int dialogId, const QString& caption, QWidget* parent);

    QPushButton* okButton() const;
    QPushButton* cancelButton() const;
    void accept() override;

protected:
    // Where the controls go; OK and Cancel follow below.
    QWidget* body() const { return m_body; }
    // Reads the controls into the dialog's values; false keeps the dialog open (the
    // reason has been shown).
    virtual bool takeValues() = 0;

private:
    QWidget* m_body;
    QDialogButtonBox* m_buttons;
};

// Names a control after its resource number ("edit1041"), so that tests and the
// accessibility tree can find it.
template <typename Widget>
Widget* named(Widget* widget, const char* kind, int id)
{
    widget->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id));
    return widget;
}

} // namespace vorrabine
