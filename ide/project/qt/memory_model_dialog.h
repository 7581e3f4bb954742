// The memory model of a Velk project: small (stack and data inside) or large.
#pragma once
#include <QDialog>

class QRadioButton;

namespace nwb::qt {

class NrSelectMemoryModel : public QDialog {
public:
    explicit NrSelectMemoryModel(QWidget* parent = nullptr);
    // 1 after a click on the small model, 0 after one on the large model.
    int SmallModel() const { return smallModel_; }

private:
    int smallModel_ = 1;
};

}  // namespace nwb::qt
