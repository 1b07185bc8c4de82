// The single-instance guard on Windows: the named mutex and guard window of
// platform::InstanceGuard, whose activation brings the main window forward and which takes the
// folder of a later start.
#include "app/SingleInstance.h"

#include "platform/InstanceGuard.h"

struct SingleInstance::Impl {
    explicit Impl(const QString& name) : guard(name.toStdString()) {}
    platform::InstanceGuard guard;
};

SingleInstance::SingleInstance(const QString& Name, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(Name))
{}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::AlreadyRunning(const QString& Folder)
{
    // The guard calls back from inside the window procedure; the signal leaves it first.
    return d->guard.alreadyRunning(Folder.toStdString(), [this](const std::string& folder) {
        QMetaObject::invokeMethod(
            this, [this, folder] { emit raiseRequested(QString::fromStdString(folder)); },
            Qt::QueuedConnection);
    });
}

void SingleInstance::release() { d->guard.release(); }
