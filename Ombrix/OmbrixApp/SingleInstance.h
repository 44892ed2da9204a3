#pragma once

#include "ExternalRequest.h"

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>

// One running application per user. The first start holds a lock file and listens on a local socket;
// a later start hands its request to it over that socket and exits. Both live in a folder that only
// the user can reach, and the socket itself is made reachable by the user only.
//
// The running instance hands on only well-formed requests; which of their files to act on is the
// receiver's choice (withExistingFilesOnly). Main thread only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        serving,   // this process is the instance: it holds the lock and listens
        handedOff, // the running instance took the request: this process should exit
        failed,    // neither: the running instance did not answer, or the socket could not be made
    };

    // Socket and lock file in `folder` (see instanceFolder).
    explicit SingleInstance(const std::filesystem::path& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the instance, or hands `request` to the one that runs. An instance that holds the lock
    // but does not listen yet (it is starting) or no longer (it is quitting) is waited for up to
    // `patience`. Blocks; called once, before the application does anything else.
    Outcome start(const ExternalRequest& request,
                  std::chrono::milliseconds patience = std::chrono::seconds(10));

    // Called on the main thread with every well-formed request that a later start hands over.
    void setReceiver(std::function<void(ExternalRequest)> receiver) { receiver_ = std::move(receiver); }

    // Stops taking requests (when quitting). The lock stays held until this object is destroyed, so
    // that a new start cannot begin (and wipe the temporary root) while this process still ends its work.
    void stopListening();
    // Stops taking requests and lets the lock go at once: for a process that ends without destroying
    // this object.
    void release();

    const QString& socketPath() const { return socketPath_; }

private:
    enum class HandOff { delivered, refused, noListener };

    HandOff handOff(const ExternalRequest& request) const;
    void serveConnection();

    QString socketPath_;
    QLockFile lock_;
    QLocalServer server_;
    std::function<void(ExternalRequest)> receiver_;
};

// The folder for the socket and the lock: $XDG_RUNTIME_DIR when it is a real folder of the user's that
// nobody else may enter, else the user's private temporary folder.
std::filesystem::path instanceFolder();
