// The main window's settings: read from the settings file when it is made, written when it closes.
#include "ui/Unit1.h"

#include <QSplitter>
#include <QTimer>

#include "desktop/Desktop.h"
#include "dialogs/Dialog.h"
#include "ui/ShellTree.h"
#include "ui/settings/WindowSettings.h"

void TfrmQuarvent::FormCreate(const QStringList& arguments)
{
    WindowSettings defaults;
    defaults.Left = x();
    defaults.Top = y();
    defaults.Width = width();
    defaults.Height = height();
    defaults.ShellTreeWidth = 198;
    defaults.Pnl2 = 200;

    // The settings file never keeps the window from opening: an unreadable one gives these defaults
    // (the size and place the layout gave the window, the tree 198 and the lower pane 200 pixels).
    WindowSettings settings = defaults;
    bool notRegularFile = false;
    try {
        settings = loadWindowSettings(settingsFilePath(), defaults, availableScreenAreas(), &notRegularFile);
    } catch (const std::exception&) {}
    if (notRegularFile)
        // Once the window shows; the file is not written at closing either.
        QTimer::singleShot(0, this, [] {
            ShowCountdownMessage(tr("Die Einstellungsdatei ist keine gewöhnliche Datei:\n%1\n"
                                    "Das Fenster beginnt mit den Voreinstellungen und speichert seine "
                                    "Einstellungen nicht.")
                                     .arg(settingsFilePath()),
                                 10);
        });

    if (settings.WindowState == WindowSettings::Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setGeometry(settings.bounds());

    QString rejected;
    const QString folder = startFolder(arguments, settings.Path, &rejected);
    if (!folder.isEmpty())
        JamShellTree1->SetSelectedFolder(folder);
    if (!rejected.isEmpty())
        QTimer::singleShot(0, this, [rejected, folder] {
            QString notice =
                tr("Der Ordner aus der Befehlszeile ist nicht vorhanden oder kein Ordner:\n%1").arg(rejected);
            if (!folder.isEmpty())
                notice += tr("\nGewählt ist der zuletzt benutzte Ordner:\n%1").arg(folder);
            ShowCountdownMessage(notice, 10);
        });
    JamShellTree1->SetExpandOnSelected(settings.ShellTreeExpand);
    JamShellTree1->SetShowFiles(settings.ShellTreeFiles);
    iExpand->setChecked(JamShellTree1->ExpandOnSelected());
    iShowFiles->setChecked(JamShellTree1->ShowFiles());
    iExplorer->setChecked(desktop_->folderMenuEntryExists(folderMenuProgram_));
    iShowHint->setChecked(settings.ShowHint);
    iSidecars->setChecked(settings.Sidecars);
    pnl1->setHidden(!settings.F2);

    const int treeWidth = std::max(settings.ShellTreeWidth, pnl1->minimumWidth());
    const int paneHeight = std::max(settings.Pnl2, 0);
    pnl1->resize(treeWidth, pnl1->height());
    pnl2->resize(pnl2->width(), paneHeight);
    Splitter1->setSizes({treeWidth, std::max(1, width() - treeWidth - Splitter1->handleWidth())});
    Splitter2->setSizes({std::max(1, height() - paneHeight), paneHeight});
}

void TfrmQuarvent::saveSettings()
{
    WindowSettings settings;
    const QRect bounds = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    settings.Left = bounds.x();
    settings.Top = bounds.y();
    settings.Width = bounds.width();
    settings.Height = bounds.height();
    settings.WindowState = isMaximized()   ? WindowSettings::Maximized
                           : isMinimized() ? WindowSettings::Minimized
                                           : WindowSettings::Normal;
    settings.Path = JamShellTree1->SelectedFolder();
    settings.ShellTreeExpand = JamShellTree1->ExpandOnSelected();
    settings.ShellTreeFiles = JamShellTree1->ShowFiles();
    settings.ShowHint = iShowHint->isChecked();
    settings.F2 = !pnl1->isHidden();
    settings.ShellTreeWidth = pnl1->width();
    settings.Pnl2 = pnl2->height();
    settings.Sidecars = iSidecars->isChecked();
    // Neither may a settings file that cannot be written keep the window from closing.
    try {
        saveWindowSettings(settingsFilePath(), settings);
    } catch (const std::exception&) {}
}
