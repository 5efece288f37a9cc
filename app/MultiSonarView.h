#pragma once
// The upper part of the main window: one frame per sonar source the facade holds (connected
// sonar, head pair, opened recording), side by side in a horizontal splitter in the facade's
// order. The frame of the source in focus has a white border, the others a black one. A frame
// can be popped out into a window of its own and back; the protege's popped-out flag decides
// where it stands. Each frame sees the facade through a display facade of its own.
// GUI thread only.

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QSplitter;

namespace zelk_gui_facade {

class DisplayVeduru;
class ImageAndInfoView;
class Veduru;
struct GUIProtege;

// Owns its window until it is removed, then schedules it for deletion.
class PoppedOutSonarItem;
struct PoppedOutEntry {
    explicit PoppedOutEntry(PoppedOutSonarItem* window = nullptr) : window(window) {}
    PoppedOutEntry(const PoppedOutEntry&) = delete;
    PoppedOutEntry& operator=(const PoppedOutEntry&) = delete;
    ~PoppedOutEntry();
    QPointer<PoppedOutSonarItem> window;
};

class SonarLayoutItem : public QWidget {
    Q_OBJECT
public:
    explicit SonarLayoutItem(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~SonarLayoutItem() override;

    void SetDisplayVeduru(const std::shared_ptr<DisplayVeduru>& display);
    int GetProtegeId() const;
    void SetHighlighted(bool on);
    void SetPoppedOut(bool poppedOut);

    ImageAndInfoView* GetView() const;
    QFrame* GetLayoutFrame() const { return m_layoutFrame; }
    QLabel* GetRecordingLabel() const { return m_recordingLabel; }
    QLabel* GetFileLabel() const { return m_fileLabel; }
    std::shared_ptr<DisplayVeduru> GetDisplayVeduru() const { return m_display; }
    // No narrower than its text overlay needs, so that none of the overlay's lines is cut.
    QSize minimumSizeHint() const override;

signals:
    void ItemSelected(int protegeId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void _BuildLayout(bool showLabels, const std::shared_ptr<DisplayVeduru>& display);
    void _CreateRecordingLabels(QGridLayout* grid);
    void _UpdateRecordingLabel(bool recording, const QString& text);

    std::shared_ptr<DisplayVeduru> m_display;
    QPointer<ImageAndInfoView> m_view;
    QPointer<QFrame> m_layoutFrame;
    QPointer<QLabel> m_recordingLabel;
    QPointer<QLabel> m_fileLabel;
};

class PoppedOutSonarItem : public QWidget {
    Q_OBJECT
public:
    PoppedOutSonarItem(SonarLayoutItem* item, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PoppedOutSonarItem() override;

    SonarLayoutItem* GetItem() const { return m_item; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<SonarLayoutItem> m_item;
};

class MultiSonarView : public QWidget {
    Q_OBJECT
public:
    explicit MultiSonarView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MultiSonarView() override;

    void SetVeduru(const std::shared_ptr<Veduru>& veduru);

    QSplitter* GetSplitter() const { return m_splitter; }
    // The popped-out window of the protege, or null.
    PoppedOutSonarItem* GetPoppedOut(int protegeId) const;

private:
    void _UpdateLayout();
    std::map<int, SonarLayoutItem*> _CollectItems() const;
    void _AddSonarItem(const GUIProtege& protege);
    SonarLayoutItem* _FindItemInSplitter(int protegeId) const;
    void _SetPoppedOut(int protegeId, bool poppedOut);
    // The views of the splitter take the shares last set by hand for as many views, or equal ones.
    void _ShareOut();

    QSplitter* m_splitter;
    // Per number of views beside each other, the shares of the width the user last gave them.
    std::map<int, std::vector<double>> m_lastShares;
    std::weak_ptr<Veduru> m_veduru;
    std::map<int, std::unique_ptr<PoppedOutEntry>> m_poppedOut;
};

}  // namespace zelk_gui_facade
