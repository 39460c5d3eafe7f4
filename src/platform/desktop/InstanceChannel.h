#pragma once

#include <QList>
#include <QObject>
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
// `maxClients` are served at once (a newcomer over the cap pushes out the longest-connected
// one), a client silent for the client time-out or sending an overlong line is dropped, and a
// failed accept (no descriptors left, say) only pauses accepting for a moment.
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

    // Sends `request` to the instance listening on `socketPath`; nothing when none answers.
    static std::optional<Reply> sendToRunning(const QString &socketPath, const Request &request,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Becomes the instance: listens on the socket (replacing a stale one) in a folder only the
    // user can enter, and hands each request to `handler`. False when it cannot, or when
    // another instance started meanwhile and listens there (its socket is left alone).
    bool listen(Handler handler);
    bool isListening() const;

private:
    bool bindSocket();
    void acceptPending();
    void admit(int descriptor);
    void drop(QLocalSocket *socket);
    void readRequest(QLocalSocket *socket);

    QString m_socketPath;
    int m_listener = -1;
    // The socket file made by this channel, removed when the channel goes only if still there.
    std::optional<std::pair<quint64, quint64>> m_socketFile; // device and inode
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_acceptRetry = nullptr;
    bool m_acceptStalled = false;    // logged once until an accept succeeds again
    QList<QLocalSocket *> m_clients; // longest-connected first
    std::chrono::milliseconds m_clientTimeout = defaultClientTimeout;
    Handler m_handler;
};
