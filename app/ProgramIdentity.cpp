#include "app/ProgramIdentity.h"

#include <QApplication>
#include <QDir>

#include "desktop/DesktopFileId.h"
#include "tools/qenTools.h"

QIcon programIcon()
{
    // The resources hold every size rendered from the SVG, as qenads-SIZE.png. They live in this
    // static library, which registers them only when asked to.
    Q_INIT_RESOURCE(program);
    QIcon icon;
    const QDir icons(QStringLiteral(":/program"), QStringLiteral("qenads-*.png"));
    for (const QString& name : icons.entryList())
        icon.addFile(icons.filePath(name));
    return icon;
}

void applyProgramIdentity()
{
    // The name is also the X11 window class, which the menu entry's StartupWMClass names.
    QApplication::setApplicationName(QStringLiteral("qenADS"));
    QApplication::setApplicationVersion(QString::fromStdString(GetFileVersionText(3)));
    QGuiApplication::setDesktopFileName(desktopFileId());
    QApplication::setWindowIcon(programIcon());
}
