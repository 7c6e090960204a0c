#pragma once
// Keeping a video in the local service's store (the movie's own server, where the kept video
// then plays): asking it to keep one (POST /keep/<ID>, under
// the picture's cap and with the caption track in use) and how far it has got (GET
// /keep/<ID>), both read from the keep header; and what each state means, in Japanese. Blocking
// calls for a worker (Background::Run); no widget here.
#include <QByteArray>
#include <QString>

#include "platform/Background.h"

struct KeepState {
    enum Kind {
        Unknown,      // not asked yet, or an answer that is not a keep's
        None,         // not kept
        Waiting,      // behind other keeps
        Keeping,      // downloading: percent
        Kept,
        Full,         // the store's disk is full; what it has is kept for later
        Failed,       // reason (the service's words), problem (a failed resolve's class)
        Refused,      // a live stream
        Damaged,      // found damaged at play: to be kept again
        NotHere,      // the service keeps nothing (catalog mode, or a bridge without a store)
        Unreachable,  // the service did not answer
    };
    Kind kind = Unknown;
    int percent = 0;
    QString reason;
    QByteArray problem;
    bool operator==(const KeepState &) const = default;
};

// The keep header's value, "<state> <percent>[ <reason>]"; Unknown when it is not one.
KeepState ReadKeepHeader(const QByteArray &header);
// Starts keeping id: cap the picture's lines (0: the service's own), caption the track number
// of the movie's captions header in use (-1: none). What the service says it does now.
KeepState StartKeep(const QString &id, int cap, int caption, const StopFlag &stop);
// How the keep of id stands.
KeepState AskKeep(const QString &id, const StopFlag &stop);

// Still under way: worth asking again.
bool KeepGoesOn(const KeepState &s);
// 保存 may be asked for (again): not kept, or stopped for a reason that may pass.
bool KeepOffered(const KeepState &s);
// What the Player's menu and the history row show: 保存中 42%, 保存済み, or why it stopped;
// empty when there is nothing to tell (not kept, not asked).
QString KeepStateText(const KeepState &s);
