#pragma once

#include <QFuture>
#include <QString>
#include <memory>
#include <optional>
#include <thread>

struct sqlite3;

// Reads every page of a store file on a read-only connection and a thread of its own, so that
// opening a large store does not wait for it (the quick check reads every page of every tree;
// it leaves out only the comparison of index entries with table rows, and stops at the first
// damage it finds).
//
// Until its verdict, the store must not be written: guardWrites() makes every statement that
// would write on the writing connection wait for the verdict when it is prepared, and fail
// ("not authorized") once damage has been found. Destroying the check interrupts it (a check
// still held back waits for what it was to start after).
class StorePageCheck
{
public:
    // Starts checking the store at `path`, once `startAfter` has finished when it is given (a
    // test holds the check back to see what the library does meanwhile).
    explicit StorePageCheck(const QString &path, QFuture<void> startAfter = {});
    ~StorePageCheck();
    StorePageCheck(const StorePageCheck &) = delete;
    StorePageCheck &operator=(const StorePageCheck &) = delete;

    // Waits for the verdict: what the check found wrong, or nothing when every page is sound. A
    // check that could not read the file, or was interrupted, counts as damage.
    std::optional<QString> damage() const;
    // Finishes with the check, for awaiting it without blocking.
    QFuture<void> finished() const;
    // True once the check has ended and found every page sound.
    bool passed() const;

    // Makes statements prepared on `writer` that write wait for the verdict, and refuses them
    // once damage has been found. The check must outlive the connection's use.
    void guardWrites(sqlite3 *writer);

private:
    struct State;
    static int authorize(void *state, int action, const char *, const char *, const char *, const char *);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
