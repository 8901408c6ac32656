#pragma once

#include <QDialog>

class QLabel;

namespace vorrabine {

// "Please Wait" while the favourites are read: a line of progress and "Cancel". Modeless;
// the reader asks cancelled() between entries.
class CLoadingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int TextControl = 100;

    explicit CLoadingDlg(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    bool cancelled() const { return m_cancelled; }

protected:
    void reject() override;

private:
    QLabel* m_text = nullptr;
    bool m_cancelled = false;
};

} // namespace vorrabine
