#pragma once

#include "history/PromptHistoryRecord.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class QToolButton;
class QTimer;

namespace vantrel {

class CopyConfirmationToast;
class ReadingArea;
class IconButton;
class MessageText;
class TechnicalRow;

namespace platform {
class Pasteboard;
}

// Everything the window holds about one run: shortcut, status, model and tokens, the whole
// input and output (each with a Copy button), identifiers, error and time. It shows the record
// it was given and changes nothing; its one effect is writing text to the pasteboard.
class PromptHistoryDetailView : public QWidget
{
    Q_OBJECT
public:
    PromptHistoryDetailView(const PromptHistoryRecord &record, platform::Pasteboard *pasteboard,
                            std::chrono::milliseconds revealDelay, std::chrono::milliseconds confirmationTime,
                            QWidget *parent = nullptr);

    const PromptHistoryRecord &record() const { return m_record; }
    // The sections replace the loading note a moment after the panel first shows.
    bool isContentReady() const { return m_contentReady; }
    bool isShowingCopyConfirmation() const;
    CopyConfirmationToast *copyConfirmation() const { return m_toast; }
    QToolButton *copyInputButton() const { return m_copyInput; }
    QToolButton *copyOutputButton() const { return m_copyOutput; }
    MessageText *inputText() const { return m_inputText; }
    MessageText *outputText() const { return m_outputText; }
    IconButton *closeButton() const { return m_close; }
    QList<TechnicalRow *> technicalRows() const;

    static constexpr int preferredWidth = 900;
    static constexpr int preferredHeight = 700;
    static constexpr int cornerRadius = 12;

Q_SIGNALS:
    void closeRequested();

protected:
    // While the details lie over the table, Tab goes round their controls only; Escape (or
    // their close button) takes them away and gives the table the focus back.
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildSections();
    QWidget *buildTextSection(const QString &heading, const QString &text, const QString &placeholder, QToolButton **copy,
                              MessageText **shown);
    QWidget *buildTechnicalSection();
    void copyToClipboard(const QString &text);
    void placeToast();

    PromptHistoryRecord m_record;
    QPointer<platform::Pasteboard> m_pasteboard;
    std::chrono::milliseconds m_revealDelay;
    std::chrono::milliseconds m_confirmationTime;
    bool m_contentReady = false;
    bool m_revealArmed = false;
    ReadingArea *m_content = nullptr;
    QWidget *m_sections = nullptr;
    QToolButton *m_copyInput = nullptr;
    QToolButton *m_copyOutput = nullptr;
    MessageText *m_inputText = nullptr;
    MessageText *m_outputText = nullptr;
    IconButton *m_close = nullptr;
    CopyConfirmationToast *m_toast = nullptr;
};

} // namespace vantrel
