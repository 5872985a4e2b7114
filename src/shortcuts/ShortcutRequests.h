#pragma once

#include "shortcuts/ShortcutV2.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vantrel {

// Bodies the shortcuts client sends. Reached as ShortcutsClientV2::<name>.

// POST "/v2/shortcuts": every key always written.
struct CreateShortcutRequest {
    QString name;
    QString keyCombo;
    QString promptTemplate;
    QString model;
    OutputAction outputAction = OutputAction::Popup;
    bool isActive = true;
    bool shareWithCommunity = false;

    QJsonObject toJson() const;
    static CreateShortcutRequest fromJson(const QJsonObject &object);
    // Everything the record holds that a creation sends.
    static CreateShortcutRequest from(const ShortcutV2 &record);
};

// PUT "/v2/shortcuts/<id>": a partial update sends only the keys present.
struct UpdateShortcutRequest {
    std::optional<QString> name;
    std::optional<QString> keyCombo;
    std::optional<QString> promptTemplate;
    std::optional<QString> model;
    std::optional<OutputAction> outputAction;
    std::optional<bool> isActive;
    std::optional<bool> shareWithCommunity;

    QJsonObject toJson() const;
    static UpdateShortcutRequest fromJson(const QJsonObject &object);
    // A full update: every field the record holds.
    static UpdateShortcutRequest from(const ShortcutV2 &record);
};

// One shortcut an older version kept only on the machine, as the migration sends it.
struct MigrationShortcut {
    QString id;
    QString name;
    QString keyCombo;
    QString promptTemplate;
    QString model;
    OutputAction outputAction = OutputAction::Popup;
    bool isActive = true;
    std::optional<bool> shareWithCommunity;
    QString localUpdatedAt; // text formed by the sender, not a date field

    QJsonObject toJson() const;
    static MigrationShortcut fromJson(const QJsonObject &object);
};

// POST "/v2/shortcuts/migrate".
struct MigrationRequest {
    QList<MigrationShortcut> shortcuts;

    QJsonObject toJson() const;
    static MigrationRequest fromJson(const QJsonObject &object);
};

} // namespace vantrel
