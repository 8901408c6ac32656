#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace vorrabine::test {

// Runs the action on the modal dialog of the given type as soon as it shows, also when it
// shows inside another event loop (a timer looks for it, so nothing here blocks). A dialog
// still open afterwards (a failed check) is cancelled, so the test never hangs; one that
// never shows within the timeout fails the test.
template <typename Dialog>
void whenModal(std::function<void(Dialog&)> action, int timeoutMs = 10000)
{
    auto* poll = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, action, timeoutMs] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog && waited->elapsed() < timeoutMs)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        QVERIFY2(dialog, "the dialog did not show");
        action(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start(10);
}

inline QStringList listTexts(const QListWidget& list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts.append(list.item(row)->text());
    return texts;
}

} // namespace vorrabine::test
