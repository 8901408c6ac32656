/*
 * Checks the help pages in the ":/help" resource and ExtractHelpPages, which copies them into a
 * folder and returns that folder's path, or an empty string when it fails. init() deletes the
 * cache location before each test, so each case starts without an extracted folder. The tests
 * check how HelpTopicPage maps topic numbers to pages and that every local href or src points to a
 * shipped file. They also check what a second extraction does: it rewrites a page when ".version"
 * differs, restores a deleted page, and keeps a page edited under the current version.
 */
#include "resources/art/art_paths.h"
#include "resources/art/help_pages.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace vorrabine;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array instead of failing the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file was truncated and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList helpFiles()
{
    // Gives bare file names, without folders, so they can be joined to either the resource path or
    // the extracted folder.
    return QDir(QStringLiteral(":/help")).entryList(QDir::Files);
}

} // namespace

class HelpPagesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() { QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively(); }

    void topicPage_data()
    {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QString>("page");
        QTest::newRow("default") << 0 << ":/help/index.html";
        // Topics outside 1 to 10, here 0, -1 and 11, fall back to the index page.
        QTest::newRow("negative") << -1 << ":/help/index.html";
        QTest::newRow("past the last") << 11 << ":/help/index.html";
        for (int topic = 1; topic <= 10; ++topic)
            QTest::newRow(qPrintable(QString::number(topic)))
                << topic << QStringLiteral(":/help/topic-%1.html").arg(topic);
    }

    void topicPage()
    {
        QFETCH(int, topic);
        QFETCH(QString, page);
        QCOMPARE(HelpTopicPage(topic), page);
        QVERIFY2(QFile::exists(page), qPrintable(page));
    }

    // A page that links to a file which is not shipped leaves the reader at a dead end.
    void everyLocalLinkResolves()
    {
        // Group 1 captures the attribute value up to any '#'. For example, "topic-2.html#a" checks
        // "topic-2.html", and "#top" gives an empty target.
        const QRegularExpression reference(QStringLiteral(R"((?:href|src)="([^"#]*)(?:#[^"]*)?")"));
        const QStringList files = helpFiles();
        QVERIFY(files.contains(QStringLiteral("help.css")));
        for (const QString& file : files) {
            if (!file.endsWith(QStringLiteral(".html")))
                continue;
            const QString text = QString::fromUtf8(contents(QStringLiteral(":/help/") + file));
            // Each HTML page must link the stylesheet with exactly this attribute text.
            QVERIFY2(text.contains(QStringLiteral("href=\"help.css\"")), qPrintable(file));
            for (const QRegularExpressionMatch& match : reference.globalMatch(text)) {
                const QString target = match.captured(1);
                // Empty targets point within the same page. Targets with a colon, such as http: or
                // mailto:, are not local files.
                if (target.isEmpty() || target.contains(QLatin1Char(':')))
                    continue;
                QVERIFY2(files.contains(target), qPrintable(file + QStringLiteral(" -> ") + target));
            }
        }
    }

    void extractsEveryFile()
    {
        const QString folder = ExtractHelpPages();
        QVERIFY(!folder.isEmpty());
        for (const QString& file : helpFiles())
            QCOMPARE(contents(folder + QLatin1Char('/') + file), contents(QStringLiteral(":/help/") + file));
    }

    void refreshesPagesOfAnotherVersion()
    {
        const QString folder = ExtractHelpPages();
        QVERIFY(!folder.isEmpty());
        QVERIFY(overwrite(folder + QStringLiteral("/index.html"), "old page"));
        // A ".version" that differs from the program's own version must make the next extraction
        // rewrite index.html.
        QVERIFY(overwrite(folder + QStringLiteral("/.version"), "0.0.1"));
        // Each call must return the same folder path.
        QCOMPARE(ExtractHelpPages(), folder);
        QCOMPARE(contents(folder + QStringLiteral("/index.html")), contents(QStringLiteral(":/help/index.html")));
    }

    void restoresAMissingPage()
    {
        const QString folder = ExtractHelpPages();
        QVERIFY(QFile::remove(folder + QStringLiteral("/topic-4.html")));
        QCOMPARE(ExtractHelpPages(), folder);
        QCOMPARE(contents(folder + QStringLiteral("/topic-4.html")), contents(QStringLiteral(":/help/topic-4.html")));
    }

    void keepsPagesOfThisVersion()
    {
        const QString folder = ExtractHelpPages();
        // With ".version" left alone, the edited page must survive the next extraction.
        QVERIFY(overwrite(folder + QStringLiteral("/index.html"), "read by the browser"));
        QCOMPARE(ExtractHelpPages(), folder);
        QCOMPARE(contents(folder + QStringLiteral("/index.html")), QByteArray("read by the browser"));
    }

    void folderThatCannotBeMadeGivesNothing()
    {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(cache));
        // A file where the folder should be.
        QVERIFY(overwrite(cache + QStringLiteral("/help"), "in the way"));
        QVERIFY(ExtractHelpPages().isEmpty());
    }
};

QTEST_MAIN(HelpPagesTest)
#include "help_pages_test.moc"
