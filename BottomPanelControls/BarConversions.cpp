/*
 * Turns the numbers the sonar facades work with into what the control bars show, and back again.
 * Brightness and playback speed are plain arithmetic pairs, while the two read-out builders
 * measure in metres through Vector2D and change to feet just before the text is put together. The
 * manual opener keeps no state of its own: it finds an earlier message box again by object name
 * among the window's children.
 */
#include "BottomPanelControls/BarConversions.h"

#include "model/Geometry.h"
#include "model/Units.h"
#include "services/FilePath.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <QUrl>

#include <cmath>

namespace zelk_gui_facade {
namespace bars {

// A step of 20 dB is a factor of ten: 20 dB gives 10, 0 dB gives 1 and -20 dB gives 0.1.
double DecibelToFactor(double decibel) { return std::pow(10.0, decibel / 20.0); }

double FactorToDecibel(double factor) { return 20.0 * std::log10(factor); }

// The fraction of a slider position is dropped first, so 2.9 counts as 2 and gives 4 * 0.25 = 1.
double SpeedForPosition(double position) { return std::pow(2.0, std::trunc(position)) * 0.25; }

int PositionForSpeed(double speed)
{
    // Written as a negated comparison so that a NaN, which fails any comparison, also ends here.
    if (!(speed > 0.0))
        return 0;
    // Truncation picks the step at or below the speed: 3 gives log2(12) = 3.58, so position 3,
    // which SpeedForPosition turns back into 2.
    const double position = std::trunc(std::log(4.0 * speed) / std::log(2.0));
    if (!(position > 0.0))
        return 0;
    // The upper limit is tested before the cast, so an infinite speed gives 4 and never reaches
    // the conversion to int.
    return position > 4.0 ? 4 : int(position);
}

QString SpeedLabel(double speed) { return QStringLiteral("x%1").arg(speed, 0, 'f', 2); }

// A pointer at x = 3, y = 4 in metric units reads depth 4.00, offset -3.00 and range 5.00.
QString BathyPointerText(double xMeters, double yMeters, bool metric)
{
    const Vector2D point(xMeters, yMeters);
    double depth = yMeters;
    double offset = 0.0 - xMeters;  // a pointer straight below reads 0.00, not -0.00
    double range = point.Length();
    const double angle = point.GetAngle().Plus(-90.0).NormalizedBelow(180.0).Degrees();
    QString unit = QStringLiteral("m");
    if (!metric) {
        depth = MetersToFeet(depth);
        offset = MetersToFeet(offset);
        range = MetersToFeet(range);
        unit = QStringLiteral("ft");
    }
    // Successive arg calls fill the lowest marker number left, so their order must follow the
    // numbers; the one call for %6 fills the unit in three places.
    return QStringLiteral("Depth: %1%6,   Offset: %2%6 \nRange: %3%6,   Angle: %4deg %5")
        .arg(depth, 5, 'f', 2)
        .arg(offset, 5, 'f', 2)
        .arg(range, 5, 'f', 2)
        .arg(angle, 5, 'f', 1)
        .arg(QStringLiteral("\n"))
        .arg(unit);
}

QString RangeAngleBeamText(double xMeters, double yMeters, double angle, int beam, bool metric)
{
    const Vector2D point(xMeters, yMeters);
    const double direction = point.GetAngle().Degrees();
    // The negated range test turns away a NaN direction as well.
    if (!(direction >= 0.0 && direction < 361.0))
        return QString();
    // Without a beam the second line holds a single space, so the text keeps its two lines.
    const QString tail = beam >= 0 ? QStringLiteral("\nBeam: %1").arg(beam) : QStringLiteral("\n ");
    double range = point.Length();
    QString unit = QStringLiteral("m");
    if (!metric) {
        range = MetersToFeet(range);
        unit = QStringLiteral("ft");
    }
    return QStringLiteral("Range: %1%4,   Angle: %2deg %3")
        .arg(range, 5, 'f', 2)
        .arg(angle, 5, 'f', 1)
        .arg(tail)
        .arg(unit);
}

QMessageBox* OpenUserManual(QWidget* parent)
{
    const QString path = QDir::toNativeSeparators(QFileInfo(GetUserManualPath()).absoluteFilePath());
    QMessageBox::Icon icon = QMessageBox::Information;
    QString text;
    if (!QFileInfo(path).isFile()) {
        icon = QMessageBox::Warning;
        text = QObject::tr("The user manual is missing:\n%1").arg(path);
    } else if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        text = QObject::tr("The user manual opens in the PDF viewer:\n%1").arg(path);
    } else {
        text = QObject::tr("The user manual is\n%1\nNo program to show PDF files was found: open the file with a "
                           "PDF viewer.")
                   .arg(path);
    }
    QWidget* window = parent ? parent->window() : nullptr;
    // Without a window there is nowhere to search, so such a call makes a new box.
    QMessageBox* box = window ? window->findChild<QMessageBox*>(QStringLiteral("UserManualMessage")) : nullptr;
    if (!box) {
        box = new QMessageBox(window);
        box->setObjectName(QStringLiteral("UserManualMessage"));
        box->setWindowTitle(QObject::tr("User Manual"));
        box->setStandardButtons(QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Closing deletes the box, so a caller must not keep the returned pointer for long; the
        // next call then finds none and builds another.
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The window stays usable while the message stands.
        box->setWindowModality(Qt::NonModal);
    }
    // Set for a reused box too, since the outcome may differ from the last call's.
    box->setIcon(icon);
    box->setText(text);
    box->show();
    box->raise();
    return box;
}

}  // namespace bars
}  // namespace zelk_gui_facade
