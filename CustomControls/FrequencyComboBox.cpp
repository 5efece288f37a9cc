/*
 * Keeps a list of frequencies as plain numbers and adds the unit only where text is shown or
 * edited. SetFrequencies installs the model and the validator together, and the commit in
 * focusOutEvent relies on both. A typed text is reformatted and checked by the validator, looked
 * up in the model and, if new, appended and sorted into place. Sorting moves rows instead of
 * rewriting them, so the current entry stays the same frequency while its row changes.
 */
#include "CustomControls/FrequencyComboBox.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSignalBlocker>

#include <log4cpp/Category.hh>

namespace {

log4cpp::Category& FrequencyComboBoxLog() { return log4cpp::Category::getInstance("FrequencyComboBox"); }

const QString kUnit = QStringLiteral("kHz");

// The number text an entry stores for a value: general format, 6 significant digits.
QString NumberText(double value) { return QString::number(value, 'g', 6); }

}  // namespace

// The two-argument arg fills both places in one pass, so a percent sign in the number is not taken
// for a place marker.
QString FormatFrequency(const QString& number) { return QStringLiteral("%1 %2").arg(number, kUnit); }

// The match is case-sensitive: "300 khz" keeps its letters and then fails to parse as a number.
QString StripFrequencyUnit(const QString& text)
{
    QString stripped = text;
    stripped.remove(kUnit, Qt::CaseSensitive);
    return stripped.trimmed();
}

double ParseFrequency(const QString& text, bool* ok)
{
    QString number = StripFrequencyUnit(text);
    // With the comma turned into a point, the C locale reads the same text alike on every system:
    // "1,5 kHz" gives 1.5. A comma never groups thousands, so "1,000" gives 1.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    return QLocale::c().toDouble(number, ok);
}

FrequencyModel::FrequencyModel(const QStringList& numbers, QObject* parent) : QStringListModel(numbers, parent) {}

QVariant FrequencyModel::data(const QModelIndex& index, int role) const
{
    switch (role) {
    case Qt::UserRole: return QStringListModel::data(index, Qt::DisplayRole);
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariant stored = QStringListModel::data(index, Qt::DisplayRole);
        // An invalid index has to stay an invalid variant; formatting it would produce a unit
        // without a number.
        return stored.isValid() ? QVariant(FormatFrequency(stored.toString())) : stored;
    }
    default: return QStringListModel::data(index, role);
    }
}

bool FrequencyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    bool ok = false;
    // The combo box's own insertion passes the text with its unit, so "300 kHz" is parsed here and
    // stored as "300".
    double number = ParseFrequency(value.toString(), &ok);
    if (!ok)
        number = 0.0;
    return QStringListModel::setData(index, QVariant(number), role);
}

void FrequencyModel::sort(int column, Qt::SortOrder order)
{
    if (column != 0)
        return;
    // Reads through the base class to get the stored number without the unit; a text that does not
    // parse sorts as 0.
    auto valueAt = [this](int row) {
        bool ok = false;
        const double v = ParseFrequency(QStringListModel::data(index(row), Qt::DisplayRole).toString(), &ok);
        return ok ? v : 0.0;
    };
    // Selection sort by moving rows: a handful of entries, and moves keep persistent indexes.
    const int n = rowCount();
    for (int i = 0; i < n - 1; ++i) {
        int pick = i;
        for (int j = i + 1; j < n; ++j) {
            // The strict comparison picks the first of equal values, so duplicates keep their
            // order. 400, 200, 300 becomes 200, 400, 300 and then 200, 300, 400.
            const bool before = order == Qt::AscendingOrder ? valueAt(j) < valueAt(pick) : valueAt(j) > valueAt(pick);
            if (before)
                pick = j;
        }
        if (pick != i)
            moveRows(QModelIndex(), pick, 1, QModelIndex(), i);
    }
}

FrequencyValidator::FrequencyValidator(double bottom, double top, QObject* parent)
    : QDoubleValidator(bottom, top, 1, parent)
{
}

void FrequencyValidator::fixup(QString& input) const
{
    const QString localePoint = locale().decimalPoint();
    // Whole numbers pass untouched, so a text such as "30" is not rewritten while it is being
    // typed.
    if (!input.contains(QLatin1Char(',')) && !input.contains(QLatin1Char('.')) && !input.contains(localePoint))
        return;
    QString number = input.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number = number.trimmed();
    const int point = number.indexOf(QLatin1Char('.'));
    // Cuts without rounding: "300,25 kHz" has its point at index 3, is cut to 5 characters and
    // becomes "300.2 kHz".
    if (point >= 0)
        number.truncate(decimals() > 0 ? point + 1 + decimals() : point);
    input = FormatFrequency(number);
}

QValidator::State FrequencyValidator::validate(QString& input, int& pos) const
{
    fixup(input);
    // The reformatted text can be shorter than before, so the cursor is brought back inside it.
    pos = qBound(0, pos, int(input.size()));
    bool ok = false;
    const double value = ParseFrequency(input, &ok);
    if (!ok)
        return Intermediate;
    if (value > top())
        return Invalid;
    if (value >= bottom())
        return Acceptable;
    // With limits 200 to 400, 40 must stay possible because another digit can make it 400, whereas
    // 500 is refused as it is typed.
    if (value >= 0.0)
        return Intermediate;
    return Invalid;
}

FrequencyComboBox::FrequencyComboBox(QWidget* parent) : QComboBox(parent)
{
    // Must come before any setValidator call, since the validator belongs to the line edit that
    // only an editable combo box has.
    setEditable(true);
    // After the combo box's own insertion on Enter, which places by text.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &FrequencyComboBox::_SortByValue);
}

void FrequencyComboBox::SetFrequencies(const std::vector<int>& frequencies, const std::vector<int>& limits)
{
    if (frequencies.empty() || limits.size() != 2) {
        FrequencyComboBoxLog().warn("Number of frequencies or limits not valid. Freq: %d Limits: %d", int(frequencies.size()),
                   int(limits.size()));
        return;
    }
    QStringList numbers;
    for (int f : frequencies)
        numbers << QString::number(f);
    auto* frequencyModel = qobject_cast<FrequencyModel*>(model());
    auto* frequencyValidator = qobject_cast<const FrequencyValidator*>(validator());
    // An unchanged setup returns here and keeps the current entry. A frequency added by typing
    // makes the lists differ, so the next call replaces the model and the added entry goes.
    if (frequencyModel && frequencyValidator && frequencyModel->stringList() == numbers &&
        int(frequencyValidator->bottom()) == limits[0] && int(frequencyValidator->top()) == limits[1])
        return;

    // setModel deletes a model the combo box parents; setValidator only replaces the validator.
    QPointer<QAbstractItemModel> oldModel = model();
    setModel(new FrequencyModel(numbers, this));
    // The pointer is null if setModel has already deleted the old model. One with another parent
    // is left to its owner.
    if (oldModel && oldModel->parent() == this)
        oldModel->deleteLater();
    QPointer<QValidator> oldValidator = const_cast<QValidator*>(validator());
    setValidator(new FrequencyValidator(limits[0], limits[1], this));
    if (oldValidator && oldValidator->parent() == this)
        oldValidator->deleteLater();
    setToolTip(QStringLiteral("%1 - %2 %3").arg(limits[0]).arg(limits[1]).arg(kUnit));
}

void FrequencyComboBox::focusOutEvent(QFocusEvent* event)
{
    if (!validator()) {
        FrequencyComboBoxLog().warn("There is now validator");
        QComboBox::focusOutEvent(event);
        return;
    }
    QString text = currentText();
    int pos = text.size();
    // Starting from the current entry makes it the fallback when the text is not acceptable.
    int index = currentIndex();
    if (validator()->validate(text, pos) == QValidator::Acceptable) {
        // validate may have rewritten the text. A bare "300" matches the stored number here, while
        // "300 kHz" matches only the shown text in the next search.
        index = findData(text, Qt::UserRole, Qt::MatchFixedString);
        if (index < 0)
            index = findText(text, Qt::MatchFixedString);
        if (index < 0) {
            bool ok = false;
            const double value = ParseFrequency(text, &ok);
            if (ok) {
                const QString number = NumberText(value);
                // A listed value typed in another form ("300.0") selects its entry, never a twin.
                if (findData(number, Qt::UserRole, Qt::MatchFixedString) < 0) {
                    // Silent: an insertion into a list without a current entry makes the first one
                    // current, which must not be reported as a choice.
                    const QSignalBlocker blocker(this);
                    // Follows the current entry through the sort. With 200, 300, 400 and 300
                    // current, adding 250.5 appends row 3, the sort moves it to row 1, and 300 is
                    // found again at row 2.
                    const QPersistentModelIndex previous(model()->index(currentIndex(), modelColumn()));
                    const int row = model()->rowCount();
                    model()->insertRows(row, 1);
                    model()->setData(model()->index(row, 0), number, Qt::EditRole);
                    model()->sort(0, Qt::AscendingOrder);
                    setCurrentIndex(previous.isValid() ? previous.row() : -1);
                }
                // Searched again by number, because the sort has moved the new row away from the
                // end.
                index = findData(number, Qt::UserRole, Qt::MatchFixedString);
            }
        }
    }
    // Runs after the blocker has gone, so a real change of entry is reported. It also puts the
    // entry's text back over a rejected one when the index stays the same.
    setCurrentIndex(index);
    QComboBox::focusOutEvent(event);
}

void FrequencyComboBox::_SortByValue()
{
    // Before the first successful SetFrequencies the combo box still has its default model, which
    // is left alone. Choosing from a list already in order moves no rows.
    if (qobject_cast<FrequencyModel*>(model()))
        model()->sort(0, Qt::AscendingOrder);
}

#include "moc_FrequencyComboBox.cpp"
