#pragma once

class QDateEdit;
class QLineEdit;
class QWidget;

namespace vantrel {

// What screen readers see of every one-line text field (QLineEdit): Qt's own account of it (its
// text, placeholder, password state, caret, selection and editing), read by words and sentences
// where Qt 6.4's own would never answer at the text's end (TextUnitOffset), and its text in one
// run of attributes, where Qt's runs leave the last character out of what a reader says. A
// password field offers none of its text, as Qt's does. A date field (QDateEdit) is read the same
// way: its text is its line edit's.
class LineEditAccessible
{
public:
    LineEditAccessible() = delete;
    // Idempotent; needs the application object (Qt's own answer for line edits comes first
    // otherwise), and goes before the first line edit a reader may ask about.
    static void installFactory();
    // A line edit read this way: every view makes its text fields here.
    static QLineEdit *newLineEdit(QWidget *parent = nullptr);
    // A date field read this way.
    static QDateEdit *newDateEdit(QWidget *parent = nullptr);
};

} // namespace vantrel
