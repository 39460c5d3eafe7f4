#pragma once

#include "app/LibraryState.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class FileActions;
class FileRepository;
class SearchIndexService;
class SoundSink;

// Moving files to the Trash with undo: the files are moved, play their drop, leave every list,
// the selection, the full-text index and the store, and a notice offers to put them back. It
// works on the state it is given and asks the model for the rest through hooks.
class TrashController : public QObject
{
    Q_OBJECT

public:
    using Records = LibraryState::Records;

    struct Services
    {
        // The store of the moment; none before one is attached.
        std::function<FileRepository *()> repository;
        // Null when the library searches names alone.
        SearchIndexService *searchIndex = nullptr;
        FileActions &fileActions;
        SoundSink &sound;
        // Whether the desktop asks for reduced motion.
        std::function<bool()> reduceMotion;
    };
    struct Hooks
    {
        // The selected files, in display order.
        std::function<Records()> selectedFiles;
        // Reloads everything shown, the slow sections too.
        std::function<QCoro::Task<>()> reload;
        // Rescans every root, then reloads.
        std::function<QCoro::Task<>()> refresh;
    };

    TrashController(LibraryState &state, Clock &clock, Services services, Hooks hooks, QObject *parent = nullptr);
    // An undo waiting for a move resumes, and does nothing more.
    ~TrashController() override;

    // Moves the selected files to the Trash in a task of its own; nothing without a selection.
    void requestTrashSelected();
    // Moves each file that is still the indexed one to the Trash, removes the moved ones from
    // the lists, the index and the store, and shows the notice (none when an undo took the files
    // back meanwhile).
    QCoro::Task<> moveToTrash(QList<QUuid> fileIDs);
    // Puts the files of the last move back and rescans, once every move under way has forgotten
    // its records: a rescan beside a move could find the files put back as the records the move
    // is about to delete.
    QCoro::Task<> undoTrash();
    // How long trashed files play their drop before they leave the lists: shorter when the
    // desktop asks for reduced motion.
    std::chrono::milliseconds trashDropDuration() const;
    static constexpr std::chrono::milliseconds reducedTrashDropDuration{150};

private:
    // A move from the moment its files are in the Trash until it has forgotten their records.
    struct Move;

    // Plays the drop of the trashed records, then takes them out of every list and the selection.
    QCoro::Task<> animateOut(Records records);
    // Takes the records out of every list and the selection.
    void takeOut(const QSet<QUuid> &moved);
    // Deletes the moved records from the store; one that stays is marked missing.
    void forget(const Records &removed);

    LibraryState &m_state;
    Clock &m_clock;
    const Services m_services;
    const Hooks m_hooks;
    // The moves that have not forgotten their records yet, oldest first.
    QList<std::shared_ptr<Move>> m_moves;
    // The move whose files the undo list holds, while it runs.
    std::weak_ptr<Move> m_lastMove;
};
