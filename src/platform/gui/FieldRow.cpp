// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldRow.h"

#include <algorithm>

FieldRow::FieldRow(QWidget* parent) : QWidget(parent), m_content(new QWidget(this)) {}

// The content is never narrower than its own minimum, so a narrow row cuts its last fields off
// instead of squeezing them.
void FieldRow::fit() { m_content->setGeometry(0, 0, std::max(width(), m_content->minimumSizeHint().width()), height()); }

QSize FieldRow::minimumSizeHint() const { return {0, 0}; }

void FieldRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}
