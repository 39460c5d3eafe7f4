#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

// Keeps Kavvo to one process per user. The first process listens on a local socket private to
// the user; a later one sends its request there (one JSON line, {"cmd":…,"args":[…]}), reads
// the answer ({"ok":…,"error":…}) and exits. GUI thread only.
//
// Whatever connects, the channel keeps answering and its socket file stays: at most
// `maxClients` are served at once, and while that many are connected the others wait in the
// socket's listen queue and are taken in turn as places free. A client silent for the client
// time-out or sending an overlong line is dropped; while others wait, one that has sent nothing
// for `crowdedSilence` gives its place up. A client that sent its request is never pushed out,
// and neither times out while its request is handled.
// A failed accept (no descriptors left, say) only pauses accepting for a moment. Each answer is
// written the moment the handler returns.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString cmd; // "reopen", "open", "url" or "service" (and "share", "share-text" on the client)
        QStringList args;

        bool operator==(const Request &) const = default;
    };
    struct Reply
    {
        bool ok = true;
        QString error;
    };
    using Handler = std::function<Reply(const Request &)>;

    // The longest request line a client may send.
    static constexpr qsizetype maxRequestBytes = 1 << 20;
    // The clients served at once.
    static constexpr qsizetype maxClients = 16;
    // How long a client may stay silent before it is dropped.
    static constexpr std::chrono::milliseconds defaultClientTimeout = std::chrono::seconds(5);
    // How long a client may stay silent while others wait for its place.
    static constexpr std::chrono::milliseconds crowdedSilence = std::chrono::milliseconds(500);

    explicit InstanceChannel(QString socketPath, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // Applies to clients that connect from now on.
    void setClientTimeout(std::chrono::milliseconds timeout) { m_clientTimeout = timeout; }
    // The clients connected now.
    qsizetype clientCount() const { return m_clients.size(); }

    // $XDG_RUNTIME_DIR/kavvo/instance.sock.
    static QString defaultSocketPath();

    // What `kavvo ARGS…` asks of the running instance: a plain reopen ("reopen"), a lone kavvo:
    // URL ("url"), files and URLs to open ("open"; relative paths made absolute against
    // `workingDir`, files as fully encoded file URLs), the desktop's selection (`--add-selection`: "service"), or what
    // to put in the share spool first (`--share ITEM…`: "share" with entries like "open"'s;
    // `--share-text TEXT`: "share-text" with the text, "-" for standard input).
    static Request requestFor(const QStringList &arguments, const QString &workingDir);

    // How long a client waits, at most, for its turn and the answer: a burst of hand-overs is
    // served one after another, each as long as its handling takes.
    static constexpr std::chrono::milliseconds defaultSendTimeout = std::chrono::seconds(30);

    // Sends `request` to the instance listening on `socketPath`; nothing when none listens there.
    // An instance that takes the request but doesn't answer within `timeout` gives a failed reply.
    static std::optional<Reply> sendToRunning(const QString &socketPath, const Request &request,
                                              std::chrono::milliseconds timeout = defaultSendTimeout);

    // Becomes the instance: listens on the socket (replacing a stale one) in a folder only the
    // user can enter, and hands each request to `handler`. False when it cannot, or when
    // another instance started meanwhile and listens there (its socket is left alone).
    bool listen(Handler handler);
    bool isListening() const;

private:
    bool bindSocket();
    void acceptPending();
    // Accepting waits while the channel serves all it may, or after a failed accept.
    void followCapacity();
    // Drops the longest-connected client that has sent nothing for `crowdedSilence`, when a
    // connection waits for its place. False when none may go.
    bool makeRoom();
    void admit(int descriptor);
    void drop(QLocalSocket *socket);
    void readRequest(QLocalSocket *socket);

    QString m_socketPath;
    int m_listener = -1;
    // The socket file made by this channel, removed when the channel goes only if still there.
    std::optional<std::pair<quint64, quint64>> m_socketFile; // device and inode
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_acceptRetry = nullptr;
    QTimer *m_crowdCheck = nullptr;             // runs while the channel is full
    bool m_acceptStalled = false;               // logged once until an accept succeeds again
    QList<QLocalSocket *> m_clients;            // longest-connected first
    QHash<QLocalSocket *, qint64> m_admittedAt; // on m_age
    QSet<QLocalSocket *> m_answering;           // their request read, their answer to come
    QElapsedTimer m_age;
    std::chrono::milliseconds m_clientTimeout = defaultClientTimeout;
    Handler m_handler;
};
