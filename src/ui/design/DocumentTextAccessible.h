#pragma once

class QPlainTextEdit;
class QWidget;

namespace vantrel {

// What screen readers see of every text of several lines: a message's text (MessageText, read
// only), the prompt field and the follow-up field (QPlainTextEdit, editable). Each offers its
// characters, its caret and its selection, and answers by characters, words, sentences and
// paragraphs as every text of ours does (TextUnits); its lines are the ones drawn, wrapped at its
// width, so a reader's "next line" is the next line on screen. Where a reader moves the caret,
// the text shows it. An editable one is edited from the bus as if typed; a message's text cannot
// be changed from the bus. Offsets are counted in code points, as the accessibility bus counts them.
class DocumentTextAccessible
{
public:
    DocumentTextAccessible() = delete;
    // Idempotent; needs the application object, and goes before the first such text a reader
    // may ask about.
    static void installFactory();
    // An editable text of several lines read this way.
    static QPlainTextEdit *newPlainTextEdit(QWidget *parent = nullptr);
};

} // namespace vantrel
