/*
 * Walks a window's object tree and replaces each named control's visible text with the entry the
 * language file holds for it, keeping the current text when no entry exists. translateWindow
 * builds one Translation bound to the window's section, sets the title, then hands the tree to
 * visit. visit goes depth-first, calls Translation::control on every child and skips QDialog
 * subtrees. translateAll does this for each named top-level widget that is not a QMenu, then sends
 * it a LanguageChange event. A Translation keeps only a reference to the TLanguage, so the
 * language must outlive each call.
 */
#include "ui/WindowTranslator.h"

#include "tools/TLanguage.h"
#include "ui/ImageNote.h"
#include "ui/LabelNote.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

namespace veridon::ui {
namespace {

class Translation
{
public:
    Translation(const TLanguage& language, const QString& section)
        : m_language(language), m_section(section)
    {
    }

    // The control's current text is passed as the default, so a key absent from the section
    // returns that text and a second pass changes nothing.
    QString text(const QString& key, const QString& current) const
    {
        return m_language.ReadString(m_section, key, current);
    }

    void control(QObject& object) const
    {
        const QString name = object.objectName();
        // Only this object is skipped: visit still recurses into its children, so named controls
        // inside an unnamed container are reached.
        if (name.isEmpty())
            return;
        const QString caption = name + QStringLiteral(".Caption");
        // The first matching branch wins, so a type tested here takes precedence over any base
        // class tested further down.
        if (auto* image = qobject_cast<ImageNote*>(&object)) {
            image->setToolTip(text(name + QStringLiteral(".Hint"), image->toolTip()));
        } else if (auto* note = dynamic_cast<LabelNote*>(&object)) {
            // Each item gets its own key, e.g. item 2 of a note named "box" is looked up as
            // "box.Items[2].Caption".
            for (int i = 0; i < note->items().size(); ++i)
                note->setItem(i, text(itemKey(name, i), note->items()[i]));
        } else if (auto* label = qobject_cast<QLabel*>(&object)) {
            label->setText(text(caption, label->text()));
        } else if (auto* button = qobject_cast<QAbstractButton*>(&object)) {
            button->setText(text(caption, button->text()));
        } else if (auto* group = qobject_cast<QGroupBox*>(&object)) {
            group->setTitle(text(caption, group->title()));
        } else if (auto* action = qobject_cast<QAction*>(&object)) {
            // Separators show no text, so they are not looked up.
            if (!action->isSeparator())
                action->setText(text(caption, action->text()));
        } else if (auto* combo = qobject_cast<QComboBox*>(&object)) {
            for (int i = 0; i < combo->count(); ++i)
                combo->setItemText(i, text(itemKey(name, i), combo->itemText(i)));
        } else if (auto* tabs = qobject_cast<QTabWidget*>(&object)) {
            // Tab captions are keyed by the page widget's object name, not the tab widget's; a tab
            // whose page is unnamed keeps its text.
            for (int i = 0; i < tabs->count(); ++i)
                if (!tabs->widget(i)->objectName().isEmpty())
                    tabs->setTabText(
                        i, text(tabs->widget(i)->objectName() + QStringLiteral(".Caption"),
                                tabs->tabText(i)));
        } else if (auto* tree = qobject_cast<QTreeWidget*>(&object)) {
            // One counter is shared across the whole tree, so numbering is preorder. Two top-level
            // items with one child each get indices 0 (first parent), 1 (its child), 2 (second
            // parent) and 3 (its child).
            int flat = 0;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                treeItem(*tree->topLevelItem(i), name, flat);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(&object)) {
            columns(*view, name);
        }
    }

private:
    static QString itemKey(const QString& name, int i)
    {
        return name + QStringLiteral(".Items[%1].Caption").arg(i);
    }

    // Nodes in flat order: a parent before its children.
    void treeItem(QTreeWidgetItem& item, const QString& name, int& flat) const
    {
        // Only column 0 of each node is translated.
        item.setText(0, text(itemKey(name, flat++), item.text(0)));
        for (int i = 0; i < item.childCount(); ++i)
            treeItem(*item.child(i), name, flat);
    }

    void columns(QAbstractItemView& view, const QString& name) const
    {
        QAbstractItemModel* model = view.model();
        // A view without a model has no headers to set.
        if (!model)
            return;
        for (int i = 0; i < model->columnCount(); ++i) {
            const QString current = model->headerData(i, Qt::Horizontal).toString();
            // QAbstractItemModel's base setHeaderData does nothing and returns false, so headers
            // of models that don't override it stay as they were.
            model->setHeaderData(
                i, Qt::Horizontal,
                text(name + QStringLiteral(".Columns[%1].Caption").arg(i), current));
        }
    }

    const TLanguage& m_language;
    QString m_section;
};

void visit(QObject& parent, const Translation& translation)
{
    for (QObject* child : parent.children()) {
        // A dialog owned by the window has a section of its own.
        if (qobject_cast<QDialog*>(child))
            continue;
        translation.control(*child);
        // Recursion happens after the child's own translation and covers unnamed children too.
        visit(*child, translation);
    }
}

} // namespace

void translateWindow(QWidget& window, const TLanguage& language)
{
    const QString name = window.objectName();
    // An unnamed window has no section, so even its title is left alone.
    if (name.isEmpty())
        return;
    // The section is the prefix, an underscore and the window name; e.g. prefix "en" and window
    // "MainForm" give "en_MainForm".
    const Translation translation(language, language.prefix() + QLatin1Char('_') + name);
    window.setWindowTitle(
        translation.text(name + QStringLiteral(".Caption"), window.windowTitle()));
    visit(window, translation);
}

void translateAll(const TLanguage& language)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName().isEmpty() || qobject_cast<QMenu*>(window))
            continue;
        translateWindow(*window, language);
        // The event is sent only after the controls are translated, so the window's handler sees
        // the new texts when it rebuilds its own.
        QEvent changed(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &changed);
    }
}

} // namespace veridon::ui
