#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// Keeps Kavvo to one process per user. The first process listens on a local socket private to
// the user; a later one sends its request there (one JSON line, {"cmd":…,"args":[…]}), reads
// the answer ({"ok":…,"error":…}) and exits. GUI thread only.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString cmd; // "reopen", "open" or "url"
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

    explicit InstanceChannel(QString socketPath, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // $XDG_RUNTIME_DIR/kavvo/instance.sock.
    static QString defaultSocketPath();

    // What `kavvo ARGS…` asks of the running instance: a plain reopen, a lone kavvo: URL, or
    // files and URLs to open (relative paths made absolute against `workingDir`).
    static Request requestFor(const QStringList &arguments, const QString &workingDir);

    // Sends `request` to the instance listening on `socketPath`; nothing when none answers.
    static std::optional<Reply> sendToRunning(const QString &socketPath, const Request &request,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Becomes the instance: listens on the socket (replacing a stale one) in a folder only the
    // user can enter, and hands each request to `handler`. False when it cannot; the app then
    // runs without the channel.
    bool listen(Handler handler);
    bool isListening() const;

private:
    void accept();
    void readRequest(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    Handler m_handler;
};
