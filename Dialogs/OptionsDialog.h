#pragma once
// The options of the sonar in focus: display preferences (handed to the options part at once),
// timing source, NTP server and trigger edge, recording folder and GNSS/INS logging (held back
// until the tab's Apply or Close). Talks only to the options part of a facade, held weakly.
// Created without parent, bound by SetVeduru, run modally. GUI thread only.

#include "model/SystemStateRecords.h"

#include <QDialog>
#include <QString>

#include <memory>

class QAbstractButton;
class QColor;

namespace Ui {
class OptionsDialog;
}

namespace zelk_gui_facade {

class OptionsVeduru;

class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget* parent = nullptr);
    ~OptionsDialog() override;

    // Binds the dialog, reads the options and shows the dialog.
    void SetVeduru(const std::shared_ptr<OptionsVeduru>& veduru);

    // The colours of a point-colour preset (1 "Blue/red", 2 "Green/pink", any other "Default"),
    // ARGB in the order good, low SNR, flyer, bad, multidetect.
    static BathyPointsColor PresetColors(int preset);

private slots:
    void _OnClose();
    void _OnApplyPreference();
    void _OnTimingChanged();
    void _OnNTPServerChanged(int index);
    void _OnNTPEditChanged(const QString& text);
    void _OnTriggerChanged();
    void _OnBottomPointSize(int value);
    void _OnDisplayTextSize(int value);
    void _OnRollRotation(int index);
    void _OnWCQualityChanged();
    void _OnUnitsChanged();
    void _OnBathyButtonColorChanged(QAbstractButton* button);
    void _OnBathyPresetColorsChanged();
    void _OnColorMapChanged(int index);
    void _OnGammaCorrectionChanged(double value);
    void _OnUnappliedPaths();
    void _OnApplyPaths();
    void _OnInsLoggingChanged(bool checked);

private:
    void _ReadOptions();
    void _ShowPreferences();
    void _LoadTimingPage();
    void _LoadTriggerEdge();
    void _SetTabsEnabled(bool enabled);
    // One of the sources that take an NTP server is checked.
    bool _ServerSourceChecked() const;
    void _ApplyTiming();
    // The source the page's checked button stands for.
    int _PickedTimingSource() const;
    // A source or server the user picked differs from the head's.
    bool _TimingSourcePending() const;
    void _ApplyPaths();
    void _AddCustomPreset();
    // Opens the colour dialog on the button's colour; true when another colour was chosen.
    bool _PickColor(QAbstractButton* button);
    void _SetButtonColor(QAbstractButton* button, const QColor& color);

    Ui::OptionsDialog* ui;
    std::weak_ptr<OptionsVeduru> m_veduru;
    int m_timingMode = 0;
    QString m_timingServer;
    int m_otherTimingSource = -1;  // the last source beyond the page's buttons the head ran, -1 for none
    int m_heldEntrySource = -1;    // the source radioButtonHeldSource stands for
    bool m_timingPicked = false;  // the user changed the source or server since the page loaded
    bool m_fallingEdge = false;
    QString m_primaryAddress;
    BathyPointsColor m_customColors;
};

}  // namespace zelk_gui_facade
