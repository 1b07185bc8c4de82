// The single-instance guard: the first start of the program holds a name that every later start
// finds; a later start hands its folder (if any) to the first one, asks it to bring its window
// to the front, and ends. An instance that is closing lets go of the name first, so that a start
// meanwhile opens a window of its own rather than hand over to one that is ending.
//
// Linux and other POSIX systems: a local socket in the user's runtime folder ($XDG_RUNTIME_DIR,
// or a folder in the temporary folder that only this user owns and may enter), so that only this
// user's processes reach it; the first instance answers each request. Windows: the named mutex
// and guard window of platform::InstanceGuard; the folder arrives as a message to that window,
// whose activation brings the main window forward.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QWidget;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* DefaultName = "qen ADS";

    // Name: the guard's name; tests give their own so they never meet a running program.
    explicit SingleInstance(const QString& Name = QString::fromLatin1(DefaultName),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance runs: it has been handed `Folder` (an absolute path; empty for
    // none) and asked to come to the front. Also true when the guard could neither be taken nor
    // an instance be reached, so that a broken guard never opens a second window. An instance
    // that ends before it has taken the request does not count. False: this process is the first
    // instance and holds the guard until it is released or destroyed (POSIX: or there is no
    // folder of the user's own to keep the guard in, and this start runs unguarded).
    bool AlreadyRunning(const QString& Folder = QString());

    // The first instance lets go of the guard: later starts no longer reach it.
    void release();

signals:
    // A later start asked this (first) instance to bring its main window to the front and, when
    // `folder` is not empty, to show that folder.
    void raiseRequested(const QString& folder);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Brings a main window to the front: restored when minimized (a maximized window stays
// maximized), raised and activated.
void bringToFront(QWidget* window);
