// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// A row of fields laid out from the left at their own widths, as a status bar is: when
// the row is narrower than its fields, the last ones are cut at its right edge instead
// of every field being squeezed, and the row asks the window for no minimum width. Put
// the fields into content()'s layout (with a stretch after them); call fit() after a
// field changed its width.
class FieldRow : public QWidget {
    Q_OBJECT
public:
    explicit FieldRow(QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    void fit();

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
};
