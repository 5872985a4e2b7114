#pragma once

class QLineEdit;

namespace vantrel {

// A form's text field that keeps everything typed or pasted into it. QLineEdit cuts its text
// to 32,767 characters without a word; a form's rules, not the field, decide what length is
// too long, and say so while the text stays as the user gave it.
class WholeTextField
{
public:
    static void apply(QLineEdit *edit);
};

} // namespace vantrel
