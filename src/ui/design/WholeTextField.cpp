/*
 * Raises the line edit's length limit to the largest int, so its default limit no longer cuts
 * typed or pasted text.
 */
#include "ui/design/WholeTextField.h"

#include <QLineEdit>

#include <limits>

namespace vantrel {

void WholeTextField::apply(QLineEdit *edit)
{
    edit->setMaxLength(std::numeric_limits<int>::max());
}

} // namespace vantrel
