// The main window on a folder, its search run and the window active, as a user starts it.
#pragma once

#include <QtTest>

#include <memory>

#include "ui/ShellTree.h"
#include "ui/Unit1.h"

// Null when the window does not come up, select the folder or become active.
inline std::unique_ptr<TfrmQuarvent> searchedWindow(const QString& folder)
{
    auto w = std::make_unique<TfrmQuarvent>(QStringList{folder});
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())
        || !QTest::qWaitFor([&] { return w->folderTree()->SelectedFolder() == folder; }))
        return nullptr;
    w->Button1Click();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}
