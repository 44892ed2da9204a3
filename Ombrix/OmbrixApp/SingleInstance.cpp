/*
 * Settles which process is the instance and carries requests to it. start alternates between
 * trying the lock and calling handOff until one of them decides. On the serving side,
 * serveConnection wires up each connection, and answerWhenComplete waits for a whole frame,
 * replies and calls receiver_. The sender blocks in its socket calls, while the instance works
 * from signals of the event loop. The receiver should be set before that loop runs, since a
 * well-formed request is answered as accepted even without one.
 */
#include "SingleInstance.h"

#include "PathText.h"
#include "PrivateTemp.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A message is a 4-byte big-endian length and the encoded request; the answer is one byte.
constexpr qsizetype headerSize = 4;
constexpr quint32 maximumMessageSize = 16 * 1024 * 1024;
constexpr char accepted = 'A';
constexpr char refused = 'R';
// A sender has this long to deliver its whole message; the instance never waits on a slow one.
constexpr auto receiveTimeout = 5s;
constexpr int connectTimeoutMs = 1000;
constexpr int answerTimeoutMs = 5000;
constexpr unsigned long retryIntervalMs = 50;

// lstat does not follow links, so a symbolic link to a folder is turned down, as are a null and a
// relative path. Any permission for group or others fails the test: mode 0700 passes, 0750 does
// not.
bool isPrivateFolderOfUser(const char* path) {
    struct stat info {};
    return path && *path == '/' && ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// A request without files encodes to 11 bytes, so its frame is the header 00 00 00 0B and those
// bytes, 15 in all.
QByteArray framed(const QByteArray& message) {
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(message.size()), frame.data());
    return frame + message;
}

// write may only fill the socket's buffer, and no event loop empties it here, so the loop waits
// until nothing is left. The timeout applies to each wait, not to the whole transfer.
bool writeAll(QLocalSocket& socket, const QByteArray& bytes) {
    if (socket.write(bytes) != bytes.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(answerTimeoutMs))
            return false;
    }
    return true;
}

// Answers and drops the connection once its whole message is there; nothing while it is incomplete.
void answerWhenComplete(QLocalSocket* socket, const std::function<void(ExternalRequest)>& receiver) {
    if (socket->bytesAvailable() < headerSize)
        return;
    // Peeking leaves the header in the buffer, so a later call for an incomplete message starts
    // from the same place.
    const QByteArray header = socket->peek(headerSize);
    const quint32 size = qFromBigEndian<quint32>(header.constData());
    // Four bytes can claim almost 4 GiB; an excessive claim ends the connection before its body is
    // waited for.
    if (size > maximumMessageSize) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < headerSize + static_cast<qint64>(size))
        return;
    // One message per connection: whatever follows it is never read.
    QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
    socket->skip(headerSize);
    const auto request = decodeRequest(socket->read(size));
    // The answer says whether the message decoded, not whether the receiver could act on it.
    socket->write(request ? &accepted : &refused, 1);
    // Unlike abort, this lets the pending answer byte go out before the connection closes.
    socket->disconnectFromServer();
    if (request && receiver)
        receiver(*request);
}

} // namespace

fs::path instanceFolder() {
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    if (isPrivateFolderOfUser(runtime))
        return fs::path(runtime);
    return ArchiveEngine::systemTempFolder();
}

SingleInstance::SingleInstance(const fs::path& folder, QObject* parent)
    : QObject(parent), socketPath_(Platform::pathText(folder / "org.ombrix.Ombrix.socket")),
      lock_(Platform::pathText(folder / "org.ombrix.Ombrix.lock")) {
    // The option takes effect when listening begins, so it has to be set before start calls
    // listen.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
}

SingleInstance::~SingleInstance() {
    // Listening ends first. Members are then destroyed in reverse order, so lock_ is released
    // after server_ is gone.
    server_.close();
}

SingleInstance::Outcome SingleInstance::start(const ExternalRequest& request,
                                              std::chrono::milliseconds patience) {
    const QDeadlineTimer deadline(patience);
    for (;;) {
        // Trying the lock first in each round lets this process take over when the earlier
        // instance ends while it waits.
        if (lock_.tryLock(0)) {
            // The lock's holder is the one instance, so a socket file still there is a crashed one's.
            QLocalServer::removeServer(socketPath_);
            return server_.listen(socketPath_) ? Outcome::serving : Outcome::failed;
        }
        if (lock_.error() == QLockFile::PermissionError)
            return Outcome::failed;
        switch (handOff(request)) {
        case HandOff::delivered:
            return Outcome::handedOff;
        // A connection was made here, so the request may already have arrived; trying again could
        // deliver it twice.
        case HandOff::refused:
            return Outcome::failed;
        case HandOff::noListener:
            break;
        }
        // Tested after the attempt, so even a patience of zero gives one try at the lock and one
        // at the socket.
        if (deadline.hasExpired())
            return Outcome::failed;
        QThread::msleep(retryIntervalMs);
    }
}

void SingleInstance::stopListening() {
    server_.close();
    receiver_ = nullptr; // a connection still open hands nothing on any more
}

void SingleInstance::release() {
    // The order matters: once the lock is free, a new instance may create its socket at the same
    // path, and closing this server afterwards could remove it.
    stopListening();
    lock_.unlock();
}

SingleInstance::HandOff SingleInstance::handOff(const ExternalRequest& request) const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    // Every failure to connect counts as no listener, the one result that start retries.
    if (!socket.waitForConnected(connectTimeoutMs))
        return HandOff::noListener;
    if (!writeAll(socket, framed(encodeRequest(request))))
        return HandOff::refused;
    if (!socket.waitForReadyRead(answerTimeoutMs))
        return HandOff::refused;
    char answer = 0;
    return socket.getChar(&answer) && answer == accepted ? HandOff::delivered : HandOff::refused;
}

void SingleInstance::serveConnection() {
    // Takes all waiting connections, as several may have queued up by the time this runs.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket] { answerWhenComplete(socket, receiver_); });
        // The time runs from acceptance and is not extended by arriving bytes. With the socket as
        // context, the timer lapses if the socket is deleted sooner.
        QTimer::singleShot(receiveTimeout, socket, [socket] { socket->abort(); });
        // The message may have arrived before readyRead was connected; without this call it could
        // wait for a signal that never comes.
        answerWhenComplete(socket, receiver_);
    }
}
