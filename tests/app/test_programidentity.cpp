// The program icon in the program's resources: every size rendered from the SVG (the PNGs that
// are also installed into the icon theme) must be there, or the desktop scales a wrong one.
#include <QDir>
#include <QImageReader>
#include <QtTest>

#include "app/ProgramIdentity.h"

class ProgramIdentityTest : public QObject {
    Q_OBJECT
private slots:
    void iconHasEveryRenderedSize()
    {
        const QString folder = QFINDTESTDATA("../../app/icons/qenads.svg").section(QLatin1Char('/'), 0, -2);
        QVERIFY2(!folder.isEmpty(), "app/icons not found beside the tests");
        const QStringList rendered = QDir(folder).entryList({QStringLiteral("qenads-*.png")});
        QVERIFY(rendered.size() >= 6);

        const QList<QSize> available = programIcon().availableSizes();
        for (const QString& name : rendered) {
            const QSize size = QImageReader(folder + QLatin1Char('/') + name).size();
            QVERIFY2(available.contains(size), qPrintable(name + QStringLiteral(" is not in the resources")));
        }
        QCOMPARE(available.size(), rendered.size());
    }
};

QTEST_MAIN(ProgramIdentityTest)
#include "test_programidentity.moc"
