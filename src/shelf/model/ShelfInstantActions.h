#pragma once

#include "shelf/model/InstantAction.h"
#include "shelf/model/ItemProvider.h"
#include "shelf/model/ShelfItem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <functional>

class ShelfExportSession;
class ShelfNotice;

// The actions a drop onto one of a shelf's action tiles runs at once: add, e-mail, zip, copy
// text, save. They add the items through the shelf (so its rules for duplicates and its cap
// hold), export through its export session and tell the outcome in its notice. Lives on the
// GUI thread.
class ShelfInstantActions : public QObject
{
    Q_OBJECT

public:
    using AddItems = std::function<void(const QList<ShelfItem> &)>;

    ShelfInstantActions(ShelfExportSession &session, ShelfNotice &notice, AddItems add, QObject *parent = nullptr);

    // The items of the providers, one at most per provider, in their order.
    static QList<ShelfItem> read(const QList<ItemProvider> &providers);

    // Reads the dropped providers and runs the action on what they hold; returns at once.
    // Nothing readable shows "Couldn’t read what was dropped".
    void run(InstantAction action, const QList<ItemProvider> &providers);
    // Runs the action on items already read.
    QCoro::Task<> run(InstantAction action, QList<ShelfItem> items);

private:
    QCoro::Task<> runAfterDrop(InstantAction action, QList<ItemProvider> providers);

    ShelfExportSession &m_session;
    ShelfNotice &m_notice;
    const AddItems m_add;
};
