/*
 * Moves an OffsetsEditConfig into the three rows and back, limits and units included, so what
 * GetOffsets returns can be loaded again by SetOffsets. The box's check state stands for expanded.
 * The wanted enabled state is held apart from the widgets in contentEnabled, because a checkable
 * group box enables and disables its children by itself.
 */
#include "CustomControls/OffsetsEdit.h"

#include "ui_OffsetsEdit.h"

namespace {

void Load(QLabel* label, QDoubleSpinBox* box, const QString& text, const OffsetsEditConfig::Limits& limits,
          double value)
{
    label->setText(text);
    box->setSuffix(limits.suffix);
    // Decimals go before the limits and the value: the spin box rounds each of those to the
    // decimals in force when it is set.
    box->setDecimals(int(limits.decimals));
    box->setMinimum(limits.minimum);
    box->setMaximum(limits.maximum);
    box->setSingleStep(limits.step);
    box->setValue(value);
}

OffsetsEditConfig::Limits Read(const QDoubleSpinBox* box)
{
    OffsetsEditConfig::Limits limits;
    limits.minimum = box->minimum();
    limits.maximum = box->maximum();
    limits.step = box->singleStep();
    limits.decimals = double(box->decimals());
    limits.suffix = box->suffix();
    return limits;
}

}  // namespace

OffsetsEdit::OffsetsEdit(QWidget* parent) : QGroupBox(parent), ui(std::make_unique<Ui::OffsetsEdit>())
{
    ui->setupUi(this);
    setStyleSheet(styleSheet() + QStringLiteral("QGroupBox:unchecked { border: 0; }"));
    connect(this, &QGroupBox::toggled, this, [this](bool checked) {
        // QGroupBox has just enabled or disabled its children to match the check; this puts the
        // configured state back.
        ui->content->setEnabled(contentEnabled);
        ui->content->setVisible(checked);
    });
}

OffsetsEdit::~OffsetsEdit() = default;

OffsetsEditConfig OffsetsEdit::GetOffsets() const
{
    OffsetsEditConfig config;
    config.xLabel = ui->xLabel->text();
    config.yLabel = ui->yLabel->text();
    config.zLabel = ui->zLabel->text();
    config.x = ui->xValue->value();
    config.y = ui->yValue->value();
    config.z = ui->zValue->value();
    config.expanded = isChecked();
    config.xLimits = Read(ui->xValue);
    config.yLimits = Read(ui->yValue);
    config.zLimits = Read(ui->zValue);
    config.enabled = contentEnabled;
    return config;
}

void OffsetsEdit::SetOffsets(const OffsetsEditConfig& config)
{
    contentEnabled = config.enabled;
    Load(ui->xLabel, ui->xValue, config.xLabel, config.xLimits, config.x);
    Load(ui->yLabel, ui->yValue, config.yLabel, config.yLimits, config.y);
    Load(ui->zLabel, ui->zValue, config.zLabel, config.zLimits, config.z);
    setChecked(config.expanded);
    // toggled stays silent when the check state does not change, so the enabled state is applied
    // here too.
    ui->content->setEnabled(contentEnabled);
}

void OffsetsEdit::EnablePositiveZCheck(bool enable)
{
    // UniqueConnection keeps a repeated enable from announcing one change twice.
    if (enable)
        connect(ui->zValue, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &OffsetsEdit::_CheckPositiveZ, Qt::UniqueConnection);
    else
        disconnect(ui->zValue, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                   &OffsetsEdit::_CheckPositiveZ);
}

void OffsetsEdit::_CheckPositiveZ(double z)
{
    if (z > 0.0)
        emit PositiveZ();
}

#include "moc_OffsetsEdit.cpp"
