#pragma once
// The editable combo box of transmit frequencies: lists the frequencies a sonar supports, shown
// with the unit "kHz", and takes a typed frequency within the sonar's limits, adding a new one to
// the list (kept ascending by value). The model keeps plain numbers; the validator checks a typed
// text against the limits. GUI thread only.

#include <QComboBox>
#include <QDoubleValidator>
#include <QStringListModel>

#include <vector>

// "300 kHz" for "300".
QString FormatFrequency(const QString& number);
// The text without any "kHz" and without surrounding white space.
QString StripFrequencyUnit(const QString& text);
// The number of a text with or without the unit; ',' counts as the decimal point.
double ParseFrequency(const QString& text, bool* ok);

// Rows hold the frequency as plain number text; the display and edit roles add the unit, the
// user role gives the number text.
class FrequencyModel : public QStringListModel {
    Q_OBJECT
public:
    explicit FrequencyModel(const QStringList& numbers, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Stores the parsed number of the value (0 when it does not parse), never the unit.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sorts by numeric value; rows move, so persistent indexes (the current entry) follow.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
};

// Bottom and top are the frequency limits (kHz), with 1 decimal.
class FrequencyValidator : public QDoubleValidator {
    Q_OBJECT
public:
    FrequencyValidator(double bottom, double top, QObject* parent = nullptr);

    // Reformats the text first (fixup); then: no number or below the bottom but not negative
    // Intermediate, above the top or negative Invalid, else Acceptable.
    State validate(QString& input, int& pos) const override;
    // A text with a decimal separator becomes its first word, cut after the decimals, with the unit.
    void fixup(QString& input) const override;
};

class FrequencyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit FrequencyComboBox(QWidget* parent = nullptr);

    // Frequencies in kHz, limits (lower, upper) in kHz. Logs and changes nothing unless there is a
    // frequency and exactly two limits; keeps the model when list and limits are unchanged.
    void SetFrequencies(const std::vector<int>& frequencies, const std::vector<int>& limits);

protected:
    // Commits a typed frequency: an acceptable one becomes (or adds) the current entry, any other
    // text gives way to the current entry.
    void focusOutEvent(QFocusEvent* event) override;

private slots:
    // Entries inserted by the combo box itself (Enter) go to their place by value.
    void _SortByValue();
};
