#pragma once

class QDateEdit;
class QLineEdit;
class QWidget;

namespace vantrel {

// What screen readers see of every one-line text field (QLineEdit) and date field (QDateEdit):
// the field's text, caret and selection, its label as its name and its placeholder as its
// description, read by characters, words, sentences and lines as every text of ours is
// (TextUnits), and edited from the bus as if typed. A field that hides what is typed offers one
// mask character for each of its characters, never its text. A date field's text is its line
// edit's. Offsets are counted in code points, as the accessibility bus counts them.
class LineEditAccessible
{
public:
    LineEditAccessible() = delete;
    // Idempotent; needs the application object (Qt's own answer for line edits comes first
    // otherwise), and goes before the first field a reader may ask about.
    static void installFactory();
    // A line edit read this way: every view makes its text fields here.
    static QLineEdit *newLineEdit(QWidget *parent = nullptr);
    // A date field read this way.
    static QDateEdit *newDateEdit(QWidget *parent = nullptr);
};

} // namespace vantrel
