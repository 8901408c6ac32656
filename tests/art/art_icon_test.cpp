/*
 * Checks the icon art the program ships. For each named picture, the file at ArtIconPath must load
 * at the listed square size. ArtIcon must give a non-null icon that draws at least one pixel that
 * is not fully transparent. With the desktop theme cleared, a themed name must draw exactly like
 * the program's own file, and unknown or empty names must give a null icon.
 */
#include "resources/art/art_icon.h"
#include "resources/art/art_paths.h"

#include <QImage>
#include <QtTest>

using namespace vorrabine;

// Every picture the windows ask for, with the size its drawing is made for.
class ArtIconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Makes standard paths point at test locations instead of the user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        // No desktop theme: the themed actions must fall back to the program's own icons.
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QString());
    }

    void drawingIsReadable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        for (const char* name :
             {"go", "stop", "options", "open-profile", "save-profile", "filter-wizard", "filter-add", "filter-load",
              "filter-save", "exclude", "help", "tray-0", "tray-1", "tray-2", "tray-3", "tray-4", "tray-5"})
            QTest::newRow(name) << QString::fromLatin1(name) << 24;
        // The overlay pictures are drawn at 10 px.
        for (const char* name : {"overlay-complete", "overlay-failed", "overlay-skipped"})
            QTest::newRow(name) << QString::fromLatin1(name) << 10;
        // The program icon is drawn at 64 px.
        QTest::newRow("vorrabine") << QStringLiteral("vorrabine") << 64;
    }

    void drawingIsReadable()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        // The art functions take a const char*, so the Latin-1 bytes are kept alive in latin for
        // both calls.
        const QByteArray latin = name.toLatin1();
        const QImage image(ArtIconPath(latin.constData()));
        QVERIFY2(!image.isNull(), qPrintable(ArtIconPath(latin.constData())));
        QCOMPARE(image.size(), QSize(size, size));

        const QIcon icon = ArtIcon(latin.constData());
        QVERIFY(!icon.isNull());
        // Asks for a 24 px pixmap whatever the drawing's own size, then checks it for any visible
        // pixel.
        const QImage drawn = icon.pixmap(24).toImage();
        QVERIFY(!drawn.isNull());
        QVERIFY2(hasOpaquePixels(drawn), "the icon draws nothing");
    }

    void themedActionFallsBackToOwnIcon()
    {
        // Builds the expected pixels directly from the "stop" file. Without a theme,
        // ArtIcon("stop") must match them exactly.
        const QImage own = QIcon(ArtIconPath("stop")).pixmap(24).toImage();
        QCOMPARE(ArtIcon("stop").pixmap(24).toImage(), own);
    }

    void unknownNameGivesNullIcon()
    {
        QVERIFY(ArtIcon("no-such-icon").isNull());
        QVERIFY(ArtIcon("").isNull());
    }

private:
    // Stops at the first pixel with alpha above zero. An empty or fully transparent image gives
    // false.
    static bool hasOpaquePixels(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
        return false;
    }
};

QTEST_MAIN(ArtIconTest)
#include "art_icon_test.moc"
