#pragma once

#include "shortcuts/OutputAction.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantrel {

// One user shortcut as the application keeps it: name, keys, prompt, model and where the
// answer goes. A plain value; the list of them is what the store publishes.
//
// Key combinations come in two forms: the numeric one (virtual key code and modifier mask:
// command 256, shift 512, option 2048, control 4096) and the label text in keySequence
// ("⌘+⇧+K", "⌥+Space", steps of a sequence separated by ","). The backend keeps only the text.
struct Shortcut {
    QString id;
    std::optional<QString> userId;
    QString name;
    qint64 keyCode = 0;
    qint64 modifiers = 0;
    QString scope = QStringLiteral("global");
    std::optional<QStringList> scopedBundles;
    QString promptTemplate;
    QString llmModel;
    double temperature = 0.7;
    qint64 maxTokens = 8192;
    OutputAction action = OutputAction::Popup;
    QString outputFormat = QStringLiteral("text");
    QString createdAt;
    QString updatedAt;
    std::optional<QString> keySequence;
    bool shareWithCommunity = false;

    // Throws JsonDecodeError: fourteen fields are required, the three optional ones may be
    // missing or null. An action other than the exact raw values is refused, never guessed.
    static Shortcut fromJson(const QJsonObject &object);
    // Leaves absent optional fields out; never writes null.
    QJsonObject toJson() const;

    bool operator==(const Shortcut &other) const = default;
};

// Whole lists, as the settings keep them. Decoding fails as a whole when one element does.
namespace ShortcutList {
QByteArray encode(const QList<Shortcut> &shortcuts);
QList<Shortcut> decode(const QByteArray &data); // throws JsonDecodeError
}

} // namespace vantrel

Q_DECLARE_METATYPE(vantrel::Shortcut)
