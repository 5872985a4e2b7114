#pragma once

#include "ui/design/Symbol.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vantrel {

class MessageText;
class TokenLabel;

// One block of the result window's transcript: a role row (a small coloured symbol and who
// speaks) above a rounded bubble. The bubble holds the text (MessageText: read-only, selectable,
// always plain, a stop of the window's Tab order), or the turning ring of an answer still being
// written.
// Errors have a bubble of their own colour, so a failure never reads as an answer.
class TranscriptEntry : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Answer, User, Error, Generating };
    Q_ENUM(Kind)

    // role: the label of the role row ("AI Response", "You", "AI", "Error").
    TranscriptEntry(Kind kind, const QString &role, const QString &text, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString role() const;
    QString text() const;
    // Shows our own notice (the update-required text) with its formatting and its link; the
    // link opens in the browser. Never used for a text that came from elsewhere.
    void setNoticeMarkdown(const QString &markdown);
    // The message's text; null for an answer still being written.
    MessageText *textView() const { return m_text; }

    static constexpr int bubbleRadius = 8;
    static constexpr int bubblePadding = 12;
    static constexpr int symbolSize = 14;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Symbol symbol() const;
    QColor symbolColor() const;
    void paintSymbol();

    Kind m_kind;
    QLabel *m_symbol;
    TokenLabel *m_role;
    QWidget *m_bubble;
    MessageText *m_text = nullptr;
};

} // namespace vantrel
