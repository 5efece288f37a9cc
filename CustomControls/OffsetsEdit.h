#pragma once
// A collapsible group box "Offsets" with three labelled number fields (x, y, z) for offsets and
// mounting angles, loaded from and read back as an OffsetsEditConfig. Unchecking the box folds
// the fields away. It can announce a positive z. GUI thread only.

#include "CustomControls/OffsetsEditConfig.h"

#include <QGroupBox>

#include <memory>

namespace Ui {
class OffsetsEdit;
}

class OffsetsEdit : public QGroupBox {
    Q_OBJECT
public:
    explicit OffsetsEdit(QWidget* parent = nullptr);
    ~OffsetsEdit() override;

    OffsetsEditConfig GetOffsets() const;
    // Ranges first, then the values, so a value is held to the new limits.
    void SetOffsets(const OffsetsEditConfig& config);
    void EnablePositiveZCheck(bool enable);

signals:
    void PositiveZ();

private slots:
    void _CheckPositiveZ(double z);

private:
    std::unique_ptr<Ui::OffsetsEdit> ui;
    bool contentEnabled = true;
};
