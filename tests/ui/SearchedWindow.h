// The main window on a folder, its search run and the window active, as a user starts it; the
// search command run to its end; and waits for the work that the window hands to its jobs.
#pragma once

#include <QtTest>

#include <memory>

#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/streams/StreamPane.h"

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

// Waits until the work the window waits for (an action, an export) has ended, with its notices
// answered. False when it did not end in time.
inline bool workToTheEnd(TfrmQuarvent& w)
{
    return QTest::qWaitFor([&] { return !w.working(); }, 60000);
}

// Waits until the stream pane has read the stream it shows. False when it did not in time.
inline bool paneRead(TfrmQuarvent& w)
{
    auto* pane = qobject_cast<StreamPane*>(w.lowerPane());
    return pane && QTest::qWaitFor([&] { return !pane->reading(); }, 10000);
}
