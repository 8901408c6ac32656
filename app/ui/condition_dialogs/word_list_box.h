#pragma once

#include <QListWidget>

namespace vorrabine {

// The list of a word list dialog. Text, files and shortcuts dragged onto it from another
// window are offered as the URL they name (dropped_url.h).
class WordListBox : public QListWidget {
    Q_OBJECT
public:
    explicit WordListBox(QWidget* parent = nullptr);

signals:
    void urlDropped(const QString& url);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool take(QDropEvent* event) const;
};

} // namespace vorrabine
