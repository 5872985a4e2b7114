#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

namespace vantrel::platform {

// A deep copy of everything the pasteboard held: each format with its bytes.
struct PasteboardContents {
    QList<std::pair<QString, QByteArray>> formats;
    bool isEmpty() const { return formats.isEmpty(); }
    friend bool operator==(const PasteboardContents &, const PasteboardContents &) = default;
};

// The general pasteboard (the CLIPBOARD selection).
class Pasteboard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Grows by at least one whenever anyone changes the contents.
    virtual qint64 changeCount() const = 0;
    // Plain text; none when the pasteboard holds no text (empty text is text).
    virtual std::optional<QString> text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual PasteboardContents contents() const = 0;
    // Puts the contents back; empty contents empty the pasteboard.
    virtual void setContents(const PasteboardContents &contents) = 0;
};

} // namespace vantrel::platform
