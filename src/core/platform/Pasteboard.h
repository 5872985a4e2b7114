#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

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
        QStringList names;
        for (const auto &[format, bytes] : formats)
            names.append(format);
        const qsizetype index = textFormatIndex(names);
        if (index < 0)
            return std::nullopt;
        const QByteArray &bytes = formats.at(index).second;
        return names.at(index) == QLatin1String("STRING") ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    }
    // Which of these formats the text is taken from; -1 for none.
    static qsizetype textFormatIndex(const QStringList &names)
    {
        // UTF-8 forms first; "STRING" is Latin-1 by definition.
        for (const char *wanted : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}) {
            for (qsizetype i = 0; i < names.size(); ++i) {
                if (names.at(i).compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0)
                    return i;
            }
        }
        return names.indexOf(QLatin1String("STRING"));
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
    // Only the text, read the same way: the format text() takes it from, alone. None when the
    // owner did not hand it over before the deadline.
    virtual QCoro::Task<std::optional<PasteboardContents>> readTextContents(std::chrono::milliseconds deadline)
    {
        co_return co_await readContents(deadline);
    }

Q_SIGNALS:
    void changeCountChanged();
};

} // namespace vantrel::platform
