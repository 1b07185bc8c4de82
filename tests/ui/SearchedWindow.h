// The main window on a folder, its search run and the window active, as a user starts it; and
// the search command run to its end.
#pragma once

#include <QtTest>

#include <memory>

#include "ui/ShellTree.h"
#include "ui/Unit1.h"

// Runs the search command and, when it started a search, waits until that has ended (with its
// notice answered). False when it did not end in time.
inline bool searchToTheEnd(TfrmQuarvent& w)
{
    QSignalSpy finished(&w, &TfrmQuarvent::searchFinished);
    w.Button1Click();
    return !w.Searching() || QTest::qWaitFor([&] { return finished.count() > 0; }, 60000);
}

// Null when the window does not come up, select the folder or become active.
inline std::unique_ptr<TfrmQuarvent> searchedWindow(const QString& folder)
{
    auto w = std::make_unique<TfrmQuarvent>(QStringList{folder});
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())
        || !QTest::qWaitFor([&] { return w->folderTree()->SelectedFolder() == folder; }))
        return nullptr;
    if (!searchToTheEnd(*w))
        return nullptr;
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}
