/*
 * Returns the build-set desktop file id as a QString.
 */
#include "desktop/DesktopFileId.h"

QString desktopFileId() { return QStringLiteral(QEN_DESKTOP_FILE_ID); }
