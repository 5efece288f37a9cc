/*
 * Holds named pointers to the wizard's widgets, so that the code driving the wizard can fill,
 * read, show or hide them without searching by object name. The members are empty until setupUi
 * has run on a wizard, and afterwards they refer to widgets which that wizard owns. The struct
 * keeps no settings of its own: the values live in the widgets. The table of bit numbers after the
 * struct ties each NMEA check box to its place in a mask.
 */
#pragma once
// The four pages of the INS setup wizard.

#include <QString>

#include <array>

class DropDownGroupBox;
class OffsetsEdit;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class QWizard;
class QWizardPage;

namespace zelk_gui_facade {

// Destroying this struct deletes no widget, and destroying the wizard leaves these pointers
// dangling, so neither outliving the other may be taken for granted.
struct ApplanixSetupWizardUi {
    // In display order, counted from 0: pages[1] is the antenna page.
    QWizardPage* pages[4] = {};

    // Page 1.
    QLabel* systemLabel = nullptr;
    QComboBox* systemComboBox = nullptr;
    OffsetsEdit* imuLeverArmEdit = nullptr;
    OffsetsEdit* imuMountingAnglesEdit = nullptr;

    // Page 2.
    QComboBox* antennaComboBox = nullptr;
    // Enabled and disabled together with the spin box below; both start disabled.
    QLabel* antennaHeightLabel = nullptr;
    QDoubleSpinBox* antennaHeightSpinBox = nullptr;
    QComboBox* measurePointComboBox = nullptr;
    // The titles of this editor and the next form a chain: sonar reference point to measure point,
    // then measure point to antenna bottom. The antenna height continues it to the phase center.
    OffsetsEdit* measurePointEdit = nullptr;
    OffsetsEdit* antennaBottomEdit = nullptr;
    QComboBox* headingThresholdComboBox = nullptr;
    // Degrees from -90 to 90, with one decimal.
    QDoubleSpinBox* headingThresholdSpinBox = nullptr;
    QComboBox* headingAlignmentComboBox = nullptr;
    OffsetsEdit* baselineEdit = nullptr;
    QPushButton* planViewButton = nullptr;
    QPushButton* profileViewButton = nullptr;
    DropDownGroupBox* corGroup = nullptr;
    // The widget inside corGroup, found by its object name; the three fields below are its
    // children.
    QWidget* corContent = nullptr;
    QPlainTextEdit* corCaution = nullptr;
    QCheckBox* useCorCheckBox = nullptr;
    OffsetsEdit* corEdit = nullptr;

    // Page 3.
    QComboBox* sbasComboBox = nullptr;
    QComboBox* marineStarComboBox = nullptr;
    QGroupBox* marineStarGroup = nullptr;
    // Checked at the start, as the first button of its row.
    QRadioButton* satelliteAutoRadio = nullptr;
    QRadioButton* satelliteCustomRadio = nullptr;
    QLabel* frequencyLabel = nullptr;
    // In MHz, limited to 1500 to 1600, and 1500 until a value is set.
    QDoubleSpinBox* frequencySpinBox = nullptr;
    QLabel* bitRateLabel = nullptr;
    QComboBox* bitRateComboBox = nullptr;
    QLabel* serialNumberValueLabel = nullptr;

    // Page 4: inputs and outputs.
    QRadioButton* rtkOffRadio = nullptr;
    QRadioButton* rtkComPortRadio = nullptr;
    QRadioButton* rtkEthernetRadio = nullptr;
    QRadioButton* auxOffRadio = nullptr;
    QRadioButton* auxComPortRadio = nullptr;
    QRadioButton* nmeaOffRadio = nullptr;
    QRadioButton* nmeaComPortRadio = nullptr;

    // "SIU COM Port".
    DropDownGroupBox* siuGroup = nullptr;
    QLabel* inputValueLabel = nullptr;
    QLabel* outputValueLabel = nullptr;
    QComboBox* baudRateComboBox = nullptr;
    QRadioButton* parityNoneRadio = nullptr;
    // The starting choice for parity, set explicitly over None.
    QRadioButton* parityEvenRadio = nullptr;
    QRadioButton* parityOddRadio = nullptr;
    QRadioButton* data7Radio = nullptr;
    // The starting choice for data bits, set explicitly over 7 bits.
    QRadioButton* data8Radio = nullptr;
    QRadioButton* stop1Radio = nullptr;
    QRadioButton* stop2Radio = nullptr;

    // "RTK/DGNSS".
    DropDownGroupBox* rtkGroup = nullptr;
    QPushButton* ntripClientButton = nullptr;
    QPushButton* quickConnectButton = nullptr;
    QLabel* ntripStatusLabel = nullptr;
    QLabel* comInputTypeLabel = nullptr;
    QComboBox* comInputTypeComboBox = nullptr;
    QLabel* ethernetInputTypeLabel = nullptr;
    QLabel* ethernetInputTypeValueLabel = nullptr;
    QLabel* lineLabel = nullptr;
    // The container of the two radio buttons below; hiding it hides both.
    QWidget* lineButtons = nullptr;
    QRadioButton* lineSerialRadio = nullptr;
    QRadioButton* lineModemRadio = nullptr;
    // Nested in the content of rtkGroup, so it is visible only while that group is open.
    DropDownGroupBox* modemGroup = nullptr;
    // Its checkedId() is 0 for Auto, 1 for Manual and 2 for Command.
    QButtonGroup* modemModeGroup = nullptr;
    QRadioButton* modeAutoRadio = nullptr;
    QRadioButton* modeManualRadio = nullptr;
    QRadioButton* modeCommandRadio = nullptr;
    QLabel* actionLabel = nullptr;
    QWidget* actionButtons = nullptr;
    QRadioButton* actionConnectRadio = nullptr;
    QRadioButton* actionHangUpRadio = nullptr;
    QLabel* phoneLabel = nullptr;
    QLineEdit* phoneLineEdit = nullptr;
    QLabel* redialLabel = nullptr;
    QSpinBox* redialSpinBox = nullptr;
    QLabel* timeoutLabel = nullptr;
    QSpinBox* timeoutSpinBox = nullptr;
    QLabel* commandLabel = nullptr;
    QLineEdit* commandLineEdit = nullptr;

    // "Auxiliary GNSS".
    DropDownGroupBox* auxGroup = nullptr;
    QComboBox* gnssInputComboBox = nullptr;
    OffsetsEdit* auxAntennaEdit = nullptr;

    // "NMEA".
    DropDownGroupBox* nmeaGroup = nullptr;
    // Entry i belongs to bit kNmeaBits[i], not to bit i: box 4 stands for bit 6, which is 64 in a
    // mask. Code that builds or reads a mask has to go through that table.
    std::array<QCheckBox*, 16> nmeaCheckBoxes = {};
    QComboBox* updateRateComboBox = nullptr;
    // Its checkedId() is 0 for IN and 1 for GP; GP is checked at the start.
    QButtonGroup* talkerGroup = nullptr;
    QLabel* talkerLabel = nullptr;
    QWidget* talkerButtons = nullptr;
    QRadioButton* talkerInRadio = nullptr;
    QRadioButton* talkerGpRadio = nullptr;
    QLabel* rollLabel = nullptr;
    QWidget* rollButtons = nullptr;
    QRadioButton* rollPortUpRadio = nullptr;
    QRadioButton* rollStbdUpRadio = nullptr;
    QLabel* pitchLabel = nullptr;
    QWidget* pitchButtons = nullptr;
    QRadioButton* pitchBowUpRadio = nullptr;
    QRadioButton* pitchSternUpRadio = nullptr;
    QLabel* heaveLabel = nullptr;
    QWidget* heaveButtons = nullptr;
    QRadioButton* heaveUpRadio = nullptr;
    QRadioButton* heaveDownRadio = nullptr;

    // Call it once, with a non-null wizard, before using any member.
    void setupUi(QWizard* wizard);
};

// The NMEA check boxes' bits in the formula mask, in the boxes' order.
constexpr std::array<int, 16> kNmeaBits = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 14, 16, 21, 22, 23};

}  // namespace zelk_gui_facade
