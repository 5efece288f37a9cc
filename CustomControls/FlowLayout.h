#pragma once
// The layout of the bottom bar's two halves: side by side in one 40-pixel row when both size
// hints fit the width (the spare width shared between them), else one under the other (rows at
// 0 and 44). The row count shows in heightForWidth, so the bar grows to two rows as it narrows.
// Meant for exactly two items; while fewer exist it lays out what is there.

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout
{
public:
    // margin: the contents margin on all four sides; a negative spacing takes the parent's.
    explicit FlowLayout(int margin = 0, int horizontalSpacing = -1, int verticalSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    int HorizontalSpacing() const;

private:
    // Places the items in rect (unless only measuring) and returns the height they need.
    int Place(const QRect& rect, bool measureOnly) const;

    QList<QLayoutItem*> items;
    int horizontalSpacing;
    int verticalSpacing;  // kept; the placement does not use it
};
