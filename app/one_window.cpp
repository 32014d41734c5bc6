/*
 * Makes one process the window of the session and carries later starts' files to it. Claim takes
 * the bus name, or a socket when there is no session bus; HandOver makes the same choice, so both
 * sides meet in the same place. Either way the request ends in the handed signal. The fields
 * travel as files, type, token, an order that Open, HandOver and ReadHandover must share.
 */
#include "app/one_window.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace varnix {

namespace {

constexpr char kPath[] = "/org/varnix/client/Window";
// Must equal the interface named in the class's Q_CLASSINFO, or the call in HandOver finds no
// method.
constexpr char kInterface[] = "org.varnix.client.Window";
constexpr int kSocketWaitMs = 5000;

QString ServiceName() { return QStringLiteral(VARNIX_APP_ID); }

// A handover read whole from a socket, or nothing.
bool ReadHandover(QLocalSocket& socket, Handover& handover) {
    QDataStream in(&socket);
    for (;;) {
        // A handover may arrive in pieces. When the data runs short, commitTransaction rewinds the
        // stream, and the next round reads all three fields again from the start.
        in.startTransaction();
        in >> handover.files >> handover.type >> handover.token;
        if (in.commitTransaction()) return true;
        if (!socket.waitForReadyRead(kSocketWaitMs)) return false;
    }
}

}  // namespace

// Both sides compute this path. With XDG_RUNTIME_DIR=/run/user/1000 and user 1000 it is
// /run/user/1000/, the application id, then "-1000.window". The user number keeps users apart in a
// shared temporary folder.
QString OneWindowSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QStringLiteral("/%1-%2.window").arg(ServiceName()).arg(::getuid());
}

OneWindow::OneWindow(QObject* parent) : QObject(parent) {}

// A failed claim leaves onBus_ false, so nothing held by another process is given up here.
OneWindow::~OneWindow() {
    if (onBus_) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(kPath));
        bus.unregisterService(ServiceName());
    }
}

bool OneWindow::Claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return claimed_ = ClaimSocket();
    // The object first, so a start that finds the name can call it at once.
    if (!bus.registerObject(QString::fromLatin1(kPath), this,
                            QDBusConnection::ExportScriptableSlots)) {
        return false;
    }
    // Fails when another process owns the name; the object registered above is then withdrawn
    // again.
    if (!bus.registerService(ServiceName())) {
        bus.unregisterObject(QString::fromLatin1(kPath));
        return false;
    }
    onBus_ = true;
    return claimed_ = true;
}

bool OneWindow::ClaimSocket() {
    socket_ = std::make_unique<QLocalServer>();
    socket_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = OneWindowSocketPath();
    if (!socket_->listen(path)) {
        // Left by a window that ended without closing it: nobody answers there.
        QLocalSocket probe;
        probe.connectToServer(path);
        // An answer means a live window owns the socket, so its file must not be removed.
        if (probe.waitForConnected(kSocketWaitMs)) return false;
        QLocalServer::removeServer(path);
        if (!socket_->listen(path)) return false;
    }
    // The answer is sent before handed is emitted, so the later start need not wait while the
    // files are taken. An incomplete handover gets no "1", and its sender's HandOver returns
    // false.
    connect(socket_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = socket_->nextPendingConnection()) {
            Handover handover;
            const bool read = ReadHandover(*peer, handover);
            if (read) peer->write("1");
            peer->flush();
            peer->disconnectFromServer();
            peer->deleteLater();
            if (read) emit handed(handover);
        }
    });
    return true;
}

void OneWindow::Open(const QStringList& files, const QString& type, const QString& token) {
    emit handed(Handover{files, type, token});
}

bool OneWindow::HandOver(const Handover& handover) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(ServiceName(), QString::fromLatin1(kPath),
                                           QString::fromLatin1(kInterface), QStringLiteral("Open"));
        call << handover.files << handover.type << handover.token;
        // No window on the bus starts none: this start becomes the window.
        call.setAutoStartService(false);
        // An error reply, such as no owner of the name, gives false.
        return bus.call(call).type() == QDBusMessage::ReplyMessage;
    }
    QLocalSocket socket;
    socket.connectToServer(OneWindowSocketPath());
    if (!socket.waitForConnected(kSocketWaitMs)) return false;
    QDataStream out(&socket);
    out << handover.files << handover.type << handover.token;
    if (!socket.waitForBytesWritten(kSocketWaitMs)) return false;
    // Success needs the window's "1"; having written the bytes is not enough.
    return socket.waitForReadyRead(kSocketWaitMs) && socket.read(1) == "1";
}

}  // namespace varnix
