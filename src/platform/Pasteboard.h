#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <utility>

namespace vantrel::platform {

// A deep copy of everything the pasteboard held: each format with its bytes.
struct PasteboardContents {
    QList<std::pair<QString, QByteArray>> formats;
    // The declared type of a format whose bytes were handed over under another name (an X11
    // owner may answer "TEXT" with "UTF8_STRING" bytes); absent means the format's own name.
    QHash<QString, QString> types;

    bool isEmpty() const { return formats.isEmpty(); }
    // The plain text among the formats, whichever text format the owner offered; none when
    // there is no text format (empty text is text).
    std::optional<QString> text() const
    {
        // UTF-8 forms first; "STRING" is Latin-1 by definition.
        for (const char *wanted : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
            for (const auto &[format, bytes] : formats) {
                if (format.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                    return QString::fromUtf8(bytes);
            }
        }
        for (const auto &[format, bytes] : formats) {
            if (format == QLatin1String("STRING"))
                return QString::fromLatin1(bytes);
        }
        return std::nullopt;
    }
    friend bool operator==(const PasteboardContents &, const PasteboardContents &) = default;
};

// A selection of the desktop: the general pasteboard (the CLIPBOARD selection), or the
// selection that follows the mouse (PRIMARY).
class Pasteboard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Grows by at least one whenever anyone changes the contents; changeCountChanged() tells.
    virtual qint64 changeCount() const = 0;
    // Plain text; none when the pasteboard holds no text (empty text is text).
    virtual std::optional<QString> text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual PasteboardContents contents() const = 0;
    // Puts the contents back byte for byte, in the form contents() and readContents() gave
    // them; empty contents empty the pasteboard.
    virtual void setContents(const PasteboardContents &contents) = 0;

    // Everything the pasteboard holds, read without blocking the event loop. None when its
    // owner did not hand over every format before the deadline (an application that hangs).
    virtual QCoro::Task<std::optional<PasteboardContents>> readContents(std::chrono::milliseconds)
    {
        co_return contents();
    }

Q_SIGNALS:
    void changeCountChanged();
};

} // namespace vantrel::platform
