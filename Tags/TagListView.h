#pragma once
// The "Tags" panel's table: the tags of the played recording with the context menu "Edit",
// "Export to File" and "Delete"; a double click edits, a click on a row seeks to the tag.
// A failure is shown in a message box. GUI thread.

#include "RecordedSession/TagInfo.h"

#include <QPointer>
#include <QTableView>

class QAction;
class QMenu;
class TagListModel;

namespace zelk_gui_facade {
class FrameTagDialog;
}

class TagListView : public QTableView {
    Q_OBJECT
public:
    // Takes ownership of the model.
    explicit TagListView(TagListModel* model, QWidget* parent = nullptr);
    ~TagListView() override;

    TagListModel* GetModel() const { return m_model; }
    QMenu* GetMenu() const { return m_menu; }
    // The context menu's action with that text; null when there is none.
    QAction* GetAction(const QString& text) const;
    zelk_gui_facade::FrameTagDialog* GetDialog() const { return m_dialog; }

public slots:
    void _OnRightClickItem(QPoint aPosition);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void _OpenEditDialog(TAG_INFO tag);
    void _Edit();
    void _Delete();
    void _Export();

    TagListModel* m_model;
    QMenu* m_menu;
    QPointer<zelk_gui_facade::FrameTagDialog> m_dialog;
};
