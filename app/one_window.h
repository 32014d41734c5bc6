#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;

namespace varnix {

// What a second start hands to the window already open: its files, the job
// type it asked for ("", "data", "audio", "image", or "job" for a job file to
// open) and the desktop's activation token, so the window may come to the front.
struct Handover {
    QStringList files;
    QString type;
    QString token;
};

// The one window of a desktop session. The first start claims a name on the
// session bus (the desktop's way for single-instance programs), or, with no
// session bus, a socket in the user's runtime folder; a later start finds it
// and hands its files over instead of opening a window of its own.
class OneWindow : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.varnix.client.Window")
  public:
    explicit OneWindow(QObject* parent = nullptr);
    ~OneWindow() override;

    // True when this process is now the window of the session; false when
    // another one is, or nothing could be claimed (then this one still runs).
    bool Claim();
    bool Claimed() const { return claimed_; }

    // The second start's side: true once the window of the session took it.
    static bool HandOver(const Handover& handover);

  public slots:
    // What the bus calls; the socket's requests arrive the same way.
    Q_SCRIPTABLE void Open(const QStringList& files, const QString& type, const QString& token);

  signals:
    void handed(const varnix::Handover& handover);

  private:
    bool ClaimSocket();
    bool claimed_ = false;
    bool onBus_ = false;
    std::unique_ptr<QLocalServer> socket_;
};

// The socket's path when there is no session bus.
QString OneWindowSocketPath();

}  // namespace varnix
