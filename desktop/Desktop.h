// The desktop's services that the window's actions use: the trash (the recycle bin on Windows),
// the program that opens a file, the file manager (a file's properties, a file shown in its
// folder), and the folder-menu entry through which the file manager starts this program on a
// folder. One implementation per platform, chosen by the build: Linux through Qt and the
// freedesktop services, Windows through the calls of platform/Shell.h and platform/Trash.h.
//
// Paths are the engine's text and name a file or folder without a trailing separator (a root
// keeps its own), as TFileObject::ObjectPath gives them; they are handed on as they are and never
// through a shell.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObjectBeneath.h"

class QWidget;

class Desktop {
public:
    struct TrashResult {
        bool complete = false;  // none of the paths exists any more
        QString error;  // why files could not be moved, in the system's words; empty when none failed
    };

    virtual ~Desktop() = default;

    // Moves files and folders to the trash, where the user can restore them: each named as
    // TFileObject::Object gives it, so that on Linux nothing below the scan's start folder is
    // reached through a link. Runs on any thread (the window's jobs call it): it touches no widget,
    // and on Windows the shell's progress window has no owner. On Linux it stops before the next
    // object once `stopped` says so (what is left is then not complete); the shell on Windows
    // moves them in one operation, which its own progress window can stop.
    virtual TrashResult moveToTrash(const std::vector<platform::ObjectBeneath>& objects,
                                    const QString& progressTitle, const std::function<bool()>& stopped) = 0;

    // The program that opens a file of this name, for the user to read; empty when none is set up.
    virtual QString associatedProgram(const std::string& path) = 0;
    // Opens the file with that very program. False when it could not be started.
    virtual bool openWithAssociatedProgram(const std::string& path) = 0;
    // Opens a web address in the user's browser. False, with the reason in `error`, when it
    // could not be opened.
    virtual bool openWebAddress(const QString& address, QString& error) = 0;

    // Told, in the user's words, why nothing showed what the file manager was asked for.
    using Failed = std::function<void(const QString& reason)>;
    // The file manager's properties of a file or folder, or at least its folder opened (Linux,
    // where no file manager answers). The answer may come later: `failed` runs when nothing
    // showed either, unless `owner` is gone by then.
    virtual void showProperties(const std::string& path, QWidget* owner, Failed failed) = 0;
    // The file manager with the file or folder selected, or at least its folder opened; `failed`
    // as above.
    virtual void reveal(const std::string& path, QWidget* owner, Failed failed) = 0;

    // Whether the file manager offers `programPath` for folders (an offer of another program file
    // does not count).
    virtual bool folderMenuEntryExists(const std::string& programPath) = 0;
    // Adds or removes that offer for `programPath`. False, with the reason in `error`, when it
    // could not be changed.
    virtual bool setFolderMenuEntry(bool present, const std::string& programPath, QString& error) = 0;
    // Why other users could put another program in place of `programPath`, which the offer would
    // then start for this user: the folder or file and what lets them, in the user's words.
    // Empty when only this user and the system's administrators can.
    virtual QString programReplaceableByOthers(const std::string& programPath) = 0;
};

std::unique_ptr<Desktop> makeDesktop();
