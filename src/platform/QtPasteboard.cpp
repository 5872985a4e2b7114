/*
 * Wraps the application's QClipboard for one clipboard mode and counts each change Qt reports for
 * that mode. Without a QGuiApplication, m_clipboard stays null: every read returns nothing and
 * every write is dropped. Subclasses can override onQtChange to filter changes before countChange
 * raises the counter and emits changeCountChanged.
 */
#include "platform/QtPasteboard.h"

#include <QGuiApplication>
#include <QMimeData>

namespace vantrel::platform {

QtPasteboard::QtPasteboard(QObject *parent)
    : QtPasteboard(QClipboard::Clipboard, parent)
{
}

QtPasteboard::QtPasteboard(QClipboard::Mode mode, QObject *parent)
    : Pasteboard(parent)
    , m_mode(mode)
{
    // QGuiApplication::clipboard needs a GUI application, and a plain QCoreApplication has none.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    m_clipboard = QGuiApplication::clipboard();
    // Changes to other modes, such as the mouse selection while this watches the clipboard, are
    // ignored.
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode changed) {
        if (changed == m_mode)
            onQtChange();
    });
}

void QtPasteboard::onQtChange()
{
    countChange();
}

void QtPasteboard::countChange()
{
    ++m_changeCount;
    Q_EMIT changeCountChanged();
}

std::optional<QString> QtPasteboard::text() const
{
    const QMimeData *data = m_clipboard ? m_clipboard->mimeData(m_mode) : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtPasteboard::setText(const QString &text)
{
    if (m_clipboard)
        m_clipboard->setText(text, m_mode);
}

PasteboardContents QtPasteboard::contents() const
{
    PasteboardContents contents;
    const QMimeData *data = m_clipboard ? m_clipboard->mimeData(m_mode) : nullptr;
    if (!data)
        return contents;
    // The clipboard's data belongs to Qt and changes under us: copy every format's bytes now.
    for (const QString &format : data->formats())
        contents.formats.append({format, data->data(format)});
    return contents;
}

void QtPasteboard::setContents(const PasteboardContents &contents)
{
    if (!m_clipboard)
        return;
    // Empty contents clear the mode rather than setting empty mime data.
    if (contents.isEmpty()) {
        m_clipboard->clear(m_mode);
        return;
    }
    auto *data = new QMimeData;
    for (const auto &[format, bytes] : contents.formats)
        data->setData(format, bytes);
    // QClipboard takes ownership of data.
    m_clipboard->setMimeData(data, m_mode);
}

} // namespace vantrel::platform
