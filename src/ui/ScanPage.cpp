/*
 * Stacks the Method, Process and Result views in one QStackedWidget and switches among them by
 * SubPage. Each SubPage value is used directly as the stack index, and the index is cast straight
 * back to a SubPage.
 */
#include "ui/ScanPage.h"

#include "ui/ScanMethodView.h"
#include "ui/ScanProcessView.h"
#include "ui/ScanResultView.h"

#include <QBoxLayout>
#include <QStackedWidget>

namespace veridon::ui {

ScanPage::ScanPage(ResultsTableModel& results, QWidget* parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_method(new ScanMethodView),
      m_process(new ScanProcessView), m_result(new ScanResultView(results))
{
    setObjectName(QStringLiteral("Page_Scan"));
    m_stack->setObjectName(QStringLiteral("PageControl_Scan"));
    // Insertion order is the sub-page index.
    m_stack->addWidget(m_method);
    m_stack->addWidget(m_process);
    m_stack->addWidget(m_result);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
}

ScanPage::SubPage ScanPage::subPage() const
{
    // The cast relies on the three pages added in the constructor, so the index is 0, 1 or 2 here.
    return SubPage(m_stack->currentIndex());
}

void ScanPage::showSubPage(SubPage page)
{
    m_stack->setCurrentIndex(page);
}

} // namespace veridon::ui
