#pragma once

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vorrabine::test {

// Runs the action on the modal dialog of the given type as soon as it shows. A dialog
// still open afterwards (a failed check) is cancelled, so the test never hangs.
template <typename Dialog>
void whenModal(std::function<void(Dialog&)> action)
{
    QTimer::singleShot(0, [action] {
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<Dialog*>(QApplication::activeModalWidget()) != nullptr; }));
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        action(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

inline QStringList listTexts(const QListWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts.append(list.item(row)->text());
    return texts;
}

} // namespace vorrabine::test
