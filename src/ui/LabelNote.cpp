/*
 * Keeps a list of texts and shows the one at the current index as wrapped label text; indices out
 * of range are ignored.
 */
#include "ui/LabelNote.h"

namespace veridon::ui {

LabelNote::LabelNote(const QString& name, QStringList items, QWidget* parent)
    : QLabel(parent), m_items(std::move(items))
{
    setObjectName(name);
    setWordWrap(true);
    setIndex(0);
}

void LabelNote::setItem(int index, const QString& text)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index] = text;
    // Only a change to the item being shown alters the visible text.
    if (index == m_index)
        setText(text);
}

void LabelNote::setIndex(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_index = index;
    setText(m_items[index]);
}

} // namespace veridon::ui
