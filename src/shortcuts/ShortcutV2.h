#pragma once

#include "shortcuts/Shortcut.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vantrel {

class JsonReader;

// The backend's form of a shortcut: the key combination only as its label text, the owner as
// an e-mail address, real dates and a revision number. Reached as ShortcutsClientV2::ShortcutV2.
struct ShortcutV2 {
    QString id;
    QString userEmail;
    QString name;
    QString keyCombo;
    QString promptTemplate;
    QString model;
    OutputAction outputAction = OutputAction::Popup;
    bool isActive = true;
    std::optional<bool> shareWithCommunity;
    QDateTime createdAt;
    QDateTime updatedAt;
    qint64 version = 1;

    // Throws JsonDecodeError. Dates must be in the backend's form (three fraction digits, "Z").
    static ShortcutV2 fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // Dates compare as instants.
    bool operator==(const ShortcutV2 &other) const;

    Shortcut toLegacyShortcut() const;
    // Whether this record holds what the local shortcut holds (name, keys, prompt, model,
    // output): a local shortcut counts as taken over by such a record.
    bool hasSameContentAs(const Shortcut &local) const;

    // The numeric combination (key code, modifier mask) of a key label text. For a sequence
    // it is the combination of its first step.
    static std::pair<qint64, qint64> parseKeyComboString(const QString &text);
};

// The record of the signed-in user's shortcut (empty address: nobody signed in), stamped with
// the environment's clock: call it on the main thread.
// Both stamps of a converted record are `now`.
ShortcutV2 toShortcutV2(const Shortcut &shortcut, const QString &userEmail, const QDateTime &now);
QList<ShortcutV2> toShortcutV2s(const QList<Shortcut> &shortcuts, const QString &userEmail, const QDateTime &now);
QList<Shortcut> toLegacyShortcuts(const QList<ShortcutV2> &records);

// A time stamp as text: ISO 8601 in UTC with three fraction digits and "Z".
QString toISOString(const QDateTime &date);

// The backend's date form "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'", read as UTC whatever the
// system's locale and calendar.
namespace BackendDate {
std::optional<QDateTime> parse(const QString &text);
QDateTime read(const JsonReader &reader, const QString &key);  // throws JsonDecodeError
std::optional<QDateTime> readOptional(const JsonReader &reader, const QString &key);
}

} // namespace vantrel
