#include "ui/ProgramIdentity.h"

#include <QApplication>
#include <QDir>

#include "tools/qenTools.h"

QString desktopFileId() { return QStringLiteral(QEN_DESKTOP_FILE_ID); }

QIcon programIcon()
{
    // The resources hold every size rendered from the SVG, as qenads-SIZE.png. They live in this
    // static library, which registers them only when asked to; the window may not exist yet.
    Q_INIT_RESOURCE(resources);
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"), QStringLiteral("qenads-*.png"));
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
