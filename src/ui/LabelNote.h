#pragma once

#include <QLabel>
#include <QStringList>

namespace veridon::ui {

// A caption-list label: holds several texts and shows the one chosen by index.
// Translation replaces the texts one by one.
class LabelNote : public QLabel
{
public:
    LabelNote(const QString& name, QStringList items, QWidget* parent = nullptr);

    const QStringList& items() const { return m_items; }
    void setItem(int index, const QString& text);
    void setIndex(int index);
    int index() const { return m_index; }

private:
    QStringList m_items;
    int m_index = 0;
};

} // namespace veridon::ui
