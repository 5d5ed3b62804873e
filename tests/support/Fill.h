#pragma once

// The ways a text comes into a line edit with no key pressed: as an assistive tool puts it there over the
// accessibility bus (the field's whole text replaced through its editable text, as "set text contents" does; the
// text inserted; the field's value set), or set by the application itself. Each replaces what the field held.

#include <QAccessible>
#include <QLineEdit>

#include <string>

namespace quorvanta::test {

enum class Fill { replaceText, insertText, setValue, setText };

inline constexpr Fill allFills[] = {Fill::replaceText, Fill::insertText, Fill::setValue, Fill::setText};

inline std::string fillName(Fill how)
{
    switch (how) {
    case Fill::replaceText:
        return "ReplacedOverTheBus";
    case Fill::insertText:
        return "InsertedOverTheBus";
    case Fill::setValue:
        return "ValueSetOverTheBus";
    case Fill::setText:
        return "SetByTheApplication";
    }
    return {};
}

// False when the field offers the bus no way to do it.
[[nodiscard]] inline bool fill(QLineEdit *field, const QString &text, Fill how)
{
    if (!field)
        return false;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
    switch (how) {
    case Fill::replaceText:
        if (!iface || !iface->editableTextInterface() || !iface->textInterface())
            return false;
        iface->editableTextInterface()->replaceText(0, iface->textInterface()->characterCount(), text);
        break;
    case Fill::insertText:
        if (!iface || !iface->editableTextInterface() || !iface->textInterface())
            return false;
        iface->editableTextInterface()->deleteText(0, iface->textInterface()->characterCount());
        iface->editableTextInterface()->insertText(0, text);
        break;
    case Fill::setValue:
        if (!iface)
            return false;
        iface->setText(QAccessible::Value, text);
        break;
    case Fill::setText:
        field->setText(text);
        break;
    }
    return field->text() == text;
}

} // namespace quorvanta::test
