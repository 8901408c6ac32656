#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

namespace vorrabine {

// The lines of a one-column bar (log, thread status). Lines are only appended, replaced
// in place or all cleared, each change as one model update, so that a view of 100,000
// lines stays responsive.
class TextLineModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TextLineModel(QString columnTitle, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QString& line(int row) const { return m_lines.at(static_cast<std::size_t>(row)); }

    // Adds the lines after the current last line.
    void append(std::vector<QString> lines);
    // Line i becomes lines[i]; lines past the current end are appended. Lines beyond
    // lines.size() keep their text.
    void assignLeading(std::vector<QString> lines);
    void clear();

private:
    QString m_columnTitle;
    std::vector<QString> m_lines;
};

} // namespace vorrabine
